// sorvex-cli shelf after searches against the fake marketplace: every entry of every page,
// search by search, in each format, and the options it refuses.
#include "cli/cli_runner.h"
#include "support/fake_market.h"
#include "support/market_settings.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace sorvex {
namespace {

using test::Lines;
using test::RunCli;

// Every search and shelf query in this file uses this keyword; the entries are stored under it,
// and a different keyword finds none of them.
constexpr const char* kKeyword = "手卷钢琴";

// 5 goods on 2 pages of 3: an ad first, a goods without a sale count, the seller's goods.
test::FakeScenario Scenario() {
    test::FakeScenario scenario;
    // Three goods a page, so the five goods fill page 1 with 900, 901 and 902 and page 2 with 903
    // and 904; the searches' `--pages 2` reads both.
    auto& k = scenario.AddKeyword(kKeyword, 3);
    auto ad = test::Good("900", "广告店", "广告 钢琴", "99.00", "8人付款");
    // The sponsored entry keeps its shelf position (GoodIdx 1) but takes no organic rank, which is
    // what the "Organic":null and the 1 on 901 check below.
    ad.sponsored = true;
    // 901 has an empty sale count, expected as "Sales":null, and its title carries a quote and a
    // comma to exercise JSON escaping and CSV quoting.
    k.Add(ad)
        .Add(test::Good("901", "别家", "钢琴 \"A\", 新", "12.50", ""))
        .Add(test::Good("902", "琴行", "钢琴 902", "1300.00", "3人付款"))
        .Add(test::Good("903", "别家", "钢琴 903", "7.05", "0人付款"))
        .Add(test::Good("904", "别家", "钢琴 904", "10.00", "1人付款"));
    return scenario;
}

class CliShelf : public ::testing::Test {
protected:
    // Two identical searches give the store two runs of five entries each; the tests rely on them
    // being numbered 1 and 2 in that order.
    void SetUp() override {
        dir.WriteFile("sorvex.ini", test::MarketSettings(market));
        for (int i = 0; i < 2; ++i) {
            const auto searched = RunCli({"--dir", dir.path(), "search", "--user", "琴行",
                                          "--keyword", kKeyword, "--pages", "2"});
            ASSERT_EQ(searched.exitCode, 0) << searched.err;
        }
    }

    // Prepends the directory and the `shelf` command, so callers pass only the shelf options.
    test::CliResult Shelf(std::vector<std::string> options) {
        std::vector<std::string> args = {"--dir", dir.path(), "shelf"};
        args.insert(args.end(), options.begin(), options.end());
        return RunCli(args);
    }

    test::FakeMarket market{Scenario()};
    test::TempDir dir;
};

TEST_F(CliShelf, EveryEntryOfThePagesReadInEachFormat) {
    const auto json = Shelf({"--keyword", kKeyword, "--run", "2"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    auto lines = Lines(json.out);
    ASSERT_EQ(lines.size(), 6u) << json.out; // two pages, then the count
    // Takes the 32 characters from the Time key onward out of the first line, so the expected
    // lines reuse whatever time the run stored instead of depending on the clock.
    const std::string time = lines[0].substr(lines[0].find("\"Time\":"), 32);
    const std::string run = "{\"Run\":2," + time + ",\"Complete\":true,";
    EXPECT_EQ(lines[0], run + R"("PageIdx":1,"GoodIdx":1,"Organic":null,"GoodId":"900","Shop":"广告店","Title":"广告 钢琴","Location":"浙江 杭州","Price":99.00,"Sales":8,"Sponsored":true})");
    EXPECT_EQ(lines[1], run + R"("PageIdx":1,"GoodIdx":2,"Organic":1,"GoodId":"901","Shop":"别家","Title":"钢琴 \"A\", 新","Location":"浙江 杭州","Price":12.50,"Sales":null,"Sponsored":false})");
    EXPECT_EQ(lines[2], run + R"("PageIdx":1,"GoodIdx":3,"Organic":2,"GoodId":"902","Shop":"琴行","Title":"钢琴 902","Location":"浙江 杭州","Price":1300.00,"Sales":3,"Sponsored":false})");
    // GoodIdx keeps counting across pages (4 on page 2, not 1), and Organic continues from page
    // 1's two organic goods.
    EXPECT_EQ(lines[3], run + R"("PageIdx":2,"GoodIdx":4,"Organic":3,"GoodId":"903","Shop":"别家","Title":"钢琴 903","Location":"浙江 杭州","Price":7.05,"Sales":0,"Sponsored":false})");
    EXPECT_EQ(lines[4], run + R"("PageIdx":2,"GoodIdx":5,"Organic":4,"GoodId":"904","Shop":"别家","Title":"钢琴 904","Location":"浙江 杭州","Price":10.00,"Sales":1,"Sponsored":false})");
    EXPECT_EQ(lines[5], R"({"RecordCount":5})");

    // Without --run: both searches, oldest first.
    const auto both = Shelf({"--keyword", kKeyword});
    ASSERT_EQ(both.exitCode, 0) << both.err;
    lines = Lines(both.out);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0].substr(0, 9), "{\"Run\":1,");
    EXPECT_EQ(lines[5].substr(0, 9), "{\"Run\":2,");
    EXPECT_EQ(lines[10], R"({"RecordCount":10})");

    const auto csv = Shelf({"--keyword", kKeyword, "--run", "1", "--format", "csv"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    lines = Lines(csv.out);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Run,Time,Complete,PageIdx,GoodIdx,Organic,GoodId,Shop,Title,Location,"
                        "Price,Sales,Sponsored\r");
    EXPECT_EQ(lines[1].substr(0, 2), "1,");
    // substr(21) skips the Run value and the time, comparing from the Complete column on; booleans
    // print as 1 and 0, a null Organic as an empty field, and each line ends in CR before the
    // newline.
    EXPECT_EQ(lines[1].substr(21), ",1,1,1,,900,广告店,广告 钢琴,浙江 杭州,99.00,8,1\r");
    // The title is wrapped in quotes and its inner quotes doubled because it holds both a quote
    // and a comma; the missing sale count is an empty field.
    EXPECT_EQ(lines[2].substr(21), ",1,1,2,1,901,别家,\"钢琴 \"\"A\"\", 新\",浙江 杭州,12.50,,0\r");

    const auto table = Shelf({"--keyword", kKeyword, "--run", "1", "--format", "table"});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    lines = Lines(table.out);
    // Seven lines: the header, five rows and the record-count line.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0].substr(0, 9), "Run  Time");
    EXPECT_NE(lines[1].find("广告店  广告 钢琴"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[6], "记录数: 5");
}

TEST_F(CliShelf, RangesSelectSearchesAndBadOptionsAreRefused) {
    // An upper bound before any run selects nothing, yet still exits 0 and prints the zero count.
    const auto none = Shelf({"--keyword", kKeyword, "--to", "2000-01-01"});
    ASSERT_EQ(none.exitCode, 0) << none.err;
    EXPECT_EQ(none.out, "{\"RecordCount\":0}\n");
    const auto other = Shelf({"--keyword", "别的词"});
    ASSERT_EQ(other.exitCode, 0) << other.err;
    EXPECT_EQ(other.out, "{\"RecordCount\":0}\n");
    // Blanks around the keyword are trimmed, and an early --from takes in both runs: 10 entries
    // plus the count line.
    const auto today = Shelf({"--keyword", " 手卷钢琴 ", "--from", "2000-01-01"});
    EXPECT_EQ(Lines(today.out).size(), 11u);

    // Each set must exit 2 with an empty stdout: --run with a date, run 0, month 13, a --from
    // after --to, a blank keyword, an unknown format, and no keyword at all.
    const std::vector<std::vector<std::string>> refused = {
        {"--keyword", kKeyword, "--run", "1", "--from", "2026-01-01"},
        {"--keyword", kKeyword, "--run", "0"},
        {"--keyword", kKeyword, "--from", "2026-13-01"},
        {"--keyword", kKeyword, "--from", "2026-02-01", "--to", "2026-01-01"},
        {"--keyword", "  "},
        {"--keyword", kKeyword, "--format", "xml"},
        {"--run", "1"},
    };
    for (const auto& options : refused) {
        const auto result = Shelf(options);
        // The last option of each set is printed to tell the failing case apart.
        EXPECT_EQ(result.exitCode, 2) << options[options.size() - 1];
        EXPECT_TRUE(result.out.empty()) << result.out;
        EXPECT_FALSE(result.err.empty());
    }
}

} // namespace
} // namespace sorvex
