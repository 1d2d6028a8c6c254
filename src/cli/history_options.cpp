#include "cli/history_options.h"

#include "cli/cli_context.h"
#include "core/history/history_query.h"
#include "core/history/result_format.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace sorvex::cli {
namespace {

TDateTime ReadDate(const std::string& option, const std::string& text) {
    const auto date = TextToDateTime(text);
    if (text.size() != 10 || !date) {
        throw UsageError(option + " must be a date YYYY-MM-DD: " + text);
    }
    return *date;
}

} // namespace

THistoryFilterBoxes HistoryOptions::Boxes() const {
    THistoryFilterBoxes boxes;
    boxes.UserName = user;
    boxes.KeyWord = keyword;
    boxes.GoodId = goods;
    boxes.PageIdx = page;
    boxes.GoodIdx = position;
    boxes.BucketId = bucketId;
    boxes.BucketCell = bucketCell;
    boxes.Category = category;
    boxes.SearchTypeIndex = SearchTypeIndexOf(searchType);
    if (boxes.SearchTypeIndex < 0) {
        throw UsageError("--search-type must be one of 全部, 所有宝贝, 天猫, 二手: " + searchType);
    }
    // Only both dates make a range; a lone date is read (so a typo is still reported)
    // but, like two unordered dates, gives no date condition.
    if (!from.empty()) boxes.StartDate = ReadDate("--from", from);
    if (!to.empty()) boxes.EndDate = ReadDate("--to", to);
    if (from.empty() || to.empty()) boxes.StartDate = boxes.EndDate = 0;
    return boxes;
}

void AddHistoryFilterOptions(CLI::App& cmd, HistoryOptions& options, bool full) {
    cmd.add_option("--user", options.user, "IM-name box (default 全部)");
    if (full) cmd.add_option("--keyword", options.keyword, "Keyword box (default 全部)");
    cmd.add_option("--goods", options.goods, "Goods-id box (default 全部)");
    cmd.add_option("--page", options.page, "Page box (default 全部)");
    if (full) {
        cmd.add_option("--position", options.position, "Position box (default 全部)");
        cmd.add_option("--bucket-id", options.bucketId, "Bucket-id box (default 全部)");
        cmd.add_option("--bucket-cell", options.bucketCell, "Bucket-cell box (default 全部)");
        cmd.add_option("--category", options.category, "Category box (default 全部)");
        cmd.add_option("--search-type", options.searchType,
                       "Search-type box: 全部, 所有宝贝, 天猫 or 二手 (default 全部)");
    }
    cmd.add_option("--from", options.from, "Start date YYYY-MM-DD (inclusive)");
    cmd.add_option("--to", options.to, "End date YYYY-MM-DD (exclusive)");
}

void AddFormatOption(CLI::App& cmd, HistoryOptions& options) {
    cmd.add_option("--format", options.format, "Output: json (default), csv or table")
        ->check(CLI::IsMember({"json", "csv", "table"}));
}

void PrintResult(const std::string& format, const std::vector<std::string>& titles,
                 const THistoryResult& result, const std::string& summaryJson) {
    if (!result.Status.empty()) std::cerr << result.Status << '\n';
    const ResultTable& rows = result.Rows;
    if (format == "csv") {
        WriteCsv(std::cout, titles, rows);
    } else if (format == "table") {
        WriteAlignedTable(std::cout, titles, rows);
        std::cout << "记录数: " << result.RecordCount << "  宝贝总数: " << result.GoodCount
                  << '\n';
    } else {
        std::string line;
        for (size_t r = 0; r < rows.RowCount(); ++r) {
            line = JsonRow(rows, r);
            line += '\n';
            std::cout << line;
        }
        std::cout << summaryJson << '\n';
    }
    std::cout.flush();
}

} // namespace sorvex::cli
