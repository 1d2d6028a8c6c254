// history and never-shown print their rows as they read them. What they print must be what
// they printed when every row was loaded into one table first: the same bytes in every
// format, the same counts, the same status message.
#include "cli/cli_runner.h"
#include "core/history/history_query.h"
#include "core/history/result_format.h"
#include "core/store/rank_store.h"
#include "core/store/sqlite_db.h"
#include "core/support/date_time.h"
#include "support/history_db_generator.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace sorvex {
namespace {

using test::RunCli;
using test::TempDir;

// The output of the whole-table writers over the loaded result.
std::string WholeTableOutput(RankStore& store, bool neverShown, const THistoryFilterBoxes& boxes,
                             const std::string& format) {
    const THistoryResult result =
        neverShown ? QueryNeverShown(store, boxes) : QueryHistory(store, boxes);
    const auto& titles = neverShown ? NeverShownTitles() : HistoryTitles();
    std::ostringstream out;
    if (format == "csv") {
        WriteCsv(out, titles, result.Rows);
    } else if (format == "table") {
        WriteAlignedTable(out, titles, result.Rows);
        out << "记录数: " << result.RecordCount << "  宝贝总数: " << result.GoodCount << '\n';
    } else {
        for (size_t r = 0; r < result.Rows.RowCount(); ++r)
            out << JsonRow(result.Rows, r) << '\n';
        out << "{\"RecordCount\":" << result.RecordCount;
        if (!neverShown) out << ",\"GoodCount\":" << result.GoodCount;
        out << "}\n";
    }
    return out.str();
}

TEST(HistoryStreaming, OutputIsTheWholeTablesByteForByte) {
    TempDir dir;
    test::THistoryDbOptions options;
    options.Rows = 3000; // many batches
    const auto contents = test::GenerateHistoryDb(dir.path(), options);
    {
        // The widest title, escapes and a text that cannot be decoded sit in the oldest rows,
        // printed last: the table's columns must still be measured over every row.
        SqliteDb db;
        db.Open(dir.file(RankStore::kFileName));
        db.Exec("update topinfo set GoodName = 'a \"quoted\", very very very very very very "
                "very long' || char(9) || 'title\\' || char(27) where idx = (select min(idx) "
                "from topinfo)");
        db.Exec("update topinfo set KeyWord = cast(x'd6d0ff' as text), price = 1e300 * 10 "
                "where idx = (select min(idx) + 1 from topinfo)");
    }
    RankStore store(dir.path());
    ASSERT_TRUE(store.OpenRankStore()) << store.OpenError();

    struct Case {
        const char* label;
        bool neverShown;
        THistoryFilterBoxes boxes;
        std::vector<std::string> args;
    };
    std::vector<Case> cases(5);
    cases[0] = {"every row", false, {}, {"history"}};
    cases[1] = {"one IM name, one search type, a month", false, {}, {}};
    cases[1].boxes.UserName = contents.UserNames[0];
    cases[1].boxes.SearchTypeIndex = 1;
    cases[1].boxes.StartDate = TodayDate() - 30;
    cases[1].boxes.EndDate = TodayDate() + 1;
    cases[1].args = {"history",       "--user", contents.UserNames[0], "--search-type",
                     "所有宝贝",      "--from", DateToText(TodayDate() - 30),
                     "--to",          DateToText(TodayDate() + 1)};
    cases[2] = {"one keyword", false, {}, {"history", "--keyword", contents.KeyWords[1]}};
    cases[2].boxes.KeyWord = contents.KeyWords[1];
    cases[3] = {"nothing matches", false, {}, {"history", "--goods", "none"}};
    cases[3].boxes.GoodId = "none";
    cases[4] = {"never shown", true, {}, {"never-shown", "--user", contents.UserNames[1], "--page",
                                          "1"}};
    cases[4].boxes.UserName = contents.UserNames[1];
    cases[4].boxes.PageIdx = "1";

    for (const Case& c : cases) {
        const THistoryResult loaded =
            c.neverShown ? QueryNeverShown(store, c.boxes) : QueryHistory(store, c.boxes);
        if (std::string(c.label) != "nothing matches") {
            EXPECT_GT(loaded.RecordCount, 0) << c.label;
        }
        for (const std::string format : {"json", "csv", "table"}) {
            std::vector<std::string> args = {"--dir", dir.path()};
            args.insert(args.end(), c.args.begin(), c.args.end());
            args.insert(args.end(), {"--format", format});
            const auto run = RunCli(args);
            ASSERT_EQ(run.exitCode, 0) << c.label << " " << format << ": " << run.err;
            // Compared whole, not with EXPECT_EQ: a mismatch in megabytes of text would
            // flood the log; the first differing byte says where.
            const std::string expected = WholeTableOutput(store, c.neverShown, c.boxes, format);
            const auto diff = std::mismatch(run.out.begin(), run.out.end(), expected.begin(),
                                            expected.end());
            EXPECT_TRUE(diff.first == run.out.end() && diff.second == expected.end())
                << c.label << " " << format << ": differs at byte "
                << (diff.first - run.out.begin()) << " of " << run.out.size() << "/"
                << expected.size();
            EXPECT_EQ(run.err, loaded.Status.empty() ? "" : loaded.Status + "\n")
                << c.label << " " << format;
        }
    }
}

} // namespace
} // namespace sorvex
