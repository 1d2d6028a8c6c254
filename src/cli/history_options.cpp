#include "cli/history_options.h"

#include "cli/cli_context.h"
#include "cli/input_checks.h"
#include "core/history/history_query.h"
#include "core/history/history_stream.h"
#include "core/history/result_format.h"
#include "core/support/json_line.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <utility>

#include <unistd.h>

namespace sorvex::cli {
namespace {

TDateTime ReadDate(const std::string& option, const std::string& text) {
    const auto date = TextToDateTime(text);
    if (text.size() != 10 || !date) {
        throw UsageError(option + " must be a date YYYY-MM-DD: " + text);
    }
    // The filter reads day 0 (the file's empty date) as no bound at all.
    if (*date == 0) throw UsageError(option + " must be a date after 1899-12-30: " + text);
    return *date;
}

} // namespace

THistoryFilterBoxes HistoryOptions::Boxes() const {
    // The number boxes are checked by the filter; these texts would be bound as they are.
    RequireUtf8Text(user, "--user");
    RequireUtf8Text(keyword, "--keyword");
    RequireUtf8Text(goods, "--goods");
    RequireUtf8Text(category, "--category");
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
    // A lone date is an open range: from that day on, or up to it.
    if (!from.empty()) boxes.StartDate = ReadDate("--from", from);
    if (!to.empty()) boxes.EndDate = ReadDate("--to", to);
    if (!from.empty() && !to.empty() && !(boxes.StartDate < boxes.EndDate)) {
        // The filter reads such a pair as no date condition at all: every row, which for
        // delete --yes is the whole history. A range that holds no day is a mistake.
        throw UsageError("--from must be before --to (the end date is exclusive): " + from + " " +
                         to);
    }
    return boxes;
}

THistoryFilter HistoryOptions::Filter() const {
    const THistoryFilterBoxes boxes = Boxes();
    try {
        return THistoryFilter(boxes);
    } catch (const HistoryFilterError& e) {
        throw UsageError(e.what());
    }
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

void PrintRows(const std::string& format, const std::vector<std::string>& titles,
               HistoryRowStream& rows) {
    // Whole blocks to a pipe or a file: a line per write call costs more than the rows.
    static char buffer[1 << 16];
    if (isatty(fileno(stdout)) == 0) std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    std::ostream& out = std::cout;
    const bool history = rows.Fields() == HistoryFields();
    if (format != "csv") rows.CountGoodsAhead();
    // The first batch goes out at once: whoever reads the output sees the first rows as
    // soon as they are read, not when the buffer is full.
    auto eachBatch = [&rows, &out](auto write) {
        bool first = true;
        for (ResultTable batch = rows.Next(); batch.RowCount() > 0; batch = rows.Next()) {
            write(batch);
            if (std::exchange(first, false)) out.flush();
        }
    };
    if (format == "csv") {
        out << CsvLine(titles);
        eachBatch([&](const ResultTable& batch) { WriteCsvRows(out, batch); });
    } else if (format == "table") {
        std::vector<size_t> widths = AlignedTitleWidths(titles);
        eachBatch([&](const ResultTable& batch) { WidenAlignedColumns(widths, batch); });
        rows.Rewind();
        WriteAlignedTitles(out, widths, titles);
        eachBatch([&](const ResultTable& batch) { WriteAlignedRows(out, widths, batch); });
        out << "记录数: " << rows.RowsRead() << "  宝贝总数: " << rows.GoodCount() << '\n';
    } else {
        const std::vector<std::string> keys = JsonKeys(rows.Fields());
        std::string lines;
        eachBatch([&](const ResultTable& batch) {
            lines.clear();
            for (size_t r = 0; r < batch.RowCount(); ++r) {
                AppendJsonRow(lines, batch, r, keys);
                lines += '\n';
            }
            out << lines;
        });
        JsonLine counts;
        counts.Add("RecordCount", rows.RowsRead());
        if (history) counts.Add("GoodCount", rows.GoodCount());
        out << counts.Str() << '\n';
    }
    out.flush();
    if (history) {
        const std::string_view status = HistoryStatus(rows.RowsRead());
        if (!status.empty()) std::cerr << status << '\n';
    }
}

} // namespace sorvex::cli
