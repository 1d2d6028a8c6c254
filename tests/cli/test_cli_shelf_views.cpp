// sorvex-cli competitors, explain and the shares of `runs`, over a store file filled with
// scenario rows of the shelf tables.
#include "cli/cli_runner.h"
#include "core/store/rank_store.h"
#include "support/shelf_rows.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <simdjson.h>

namespace sorvex {
namespace {

using test::Lines;
using test::RunCli;

// Goods "a.." are ShopA's, the seller's; "x.." ShopX's, "y.." ShopY's; pages of three.
std::vector<test::ShelfRow> Shelf(const std::vector<std::string>& goods) {
    // Builds one run's shelf in list order; position i lands on page i/3+1, so the fourth good,
    // index 3, is the first on page 2.
    std::vector<test::ShelfRow> rows;
    for (std::size_t i = 0; i < goods.size(); ++i) {
        test::ShelfRow row;
        row.GoodId = goods[i];
        // The shop comes from the good's first letter moved to upper case: "y1" gives ShopY and
        // "a0" gives ShopA.
        row.Shop = std::string("Shop") + static_cast<char>(goods[i][0] - 'a' + 'A');
        row.Page = static_cast<std::int32_t>(i / 3) + 1;
        rows.push_back(row);
    }
    return rows;
}

class CliShelfViews : public ::testing::Test {
protected:
    void SetUp() override {
        // No command here searches; the market still points at this machine only.
        dir.WriteFile("sorvex.ini", "[Market]\nSearchHost=127.0.0.1:9\nHomeUrl=http://127.0.0.1:9/\n"
                                    "ItemHost=127.0.0.1:9\n[Alerts]\nRankDrop=2\nConfirm=0\n");
        RankStore store(dir.path());
        ASSERT_TRUE(store.OpenRankStore()) << store.OpenError();
        auto& db = store.Recording();
        const TDateTime day = EncodeDate(2026, 3, 1);
        // a0 stands second in the first run and fourth in the second, after y1 and y2 moved ahead
        // of it; the runs' start times are one day apart.
        for (const auto& [start, goods] : std::vector<std::pair<TDateTime, std::vector<std::string>>>{
                 {day + 0.5, {"x1", "a0", "y1", "y2", "x2"}},
                 {day + 1.5, {"x1", "y1", "y2", "a0", "x2"}}}) {
            const auto run = test::AddShelfRun(db, start, "ShopA", "钢琴");
            test::AddShelfRows(db, run, Shelf(goods), "钢琴", start, "ShopA");
            // The run ids are kept in insertion order, so runs[0] is the older run and runs[1] the
            // newer one.
            runs.push_back(run);
        }
    }
    // Puts the directory ahead of the command, checks the exit code, and returns stdout split into
    // lines.
    std::vector<std::string> Run(std::vector<std::string> args, int exitCode = 0) {
        args.insert(args.begin(), {"--dir", dir.path()});
        const auto result = RunCli(args);
        EXPECT_EQ(result.exitCode, exitCode) << result.err;
        return Lines(result.out);
    }

    test::TempDir dir;
    std::vector<std::int64_t> runs;
    simdjson::dom::parser parser;
};

TEST_F(CliShelfViews, RunsCarryTheShareOfShelf) {
    const auto lines = Run({"runs", "--keyword", "钢琴"});
    ASSERT_EQ(lines.size(), 2u);
    const std::string& line = lines[1];
    // In the newer run page 1 holds x1, y1 and y2, so ShopA has none of its 3 entries; over both
    // pages a0 is 1 of 5, a share of 0.2.
    const std::string shelf =
        R"("Shelf":{"Page1":{"Own":0,"All":3,"Share":0,"OwnOrganic":0,"Organic":3,"OwnSponsored":0,)"
        R"("Sponsored":0},"Pages":{"Own":1,"All":5,"Share":0.2,"OwnOrganic":1,"Organic":5,)"
        R"("OwnSponsored":0,"Sponsored":0}}})";
    ASSERT_GE(line.size(), shelf.size());
    EXPECT_EQ(line.substr(line.size() - shelf.size()), shelf);
}

TEST_F(CliShelfViews, CompetitorsOfTheKeyword) {
    const auto lines = Run({"competitors", "--keyword", "钢琴", "--days", "7", "--to", "2026-03-05"});
    // Three shops, their three series, the goods that passed a0, the newcomer on page 1,
    // and the closing line.
    ASSERT_EQ(lines.size(), 10u);
    // Page1Entries 3 counts y1 on page 1 of the first run plus y1 and y2 on page 1 of the second;
    // out of the six page-1 places of the two runs that gives 0.5.
    EXPECT_EQ(lines[0], R"({"Shop":"ShopY","Own":false,"GoodsShown":2,"BestRank":2,"AverageRank":2.5,)"
                        R"("Runs":2,"Page1Entries":3,"Page1Share":0.5,"PrevPage1Share":null,)"
                        R"("Page1ShareChange":null,"PrevAverageRank":null})");
    // ShopA's best rank in each run, oldest first: a0 at 2, then at 4.
    EXPECT_EQ(lines[5], R"({"Series":{"Shop":"ShopA","Own":true,"BestRank":[2,4]}})");
    // y1 was third behind a0 in the first run and second ahead of it in the second.
    EXPECT_EQ(std::string_view(parser.parse(simdjson::padded_string(lines[6]))["PassedYou"]["GoodId"]), "y1");
    // y2 was fourth, on page 2, in the first run and third, on page 1, in the second.
    EXPECT_EQ(std::string_view(parser.parse(simdjson::padded_string(lines[8]))["NewOnPage1"]["GoodId"]), "y2");
    const auto last = parser.parse(simdjson::padded_string(lines[9]));
    EXPECT_EQ(std::string_view(last["UserName"]), "ShopA"); // the newest run's IM name
    EXPECT_EQ(int64_t(last["Runs"]), 2);
    EXPECT_EQ(int64_t(last["LatestRun"]), runs[1]);
    EXPECT_EQ(int64_t(last["PreviousRun"]), runs[0]);
}

TEST_F(CliShelfViews, ExplainTheReportedFall) {
    const auto lines = Run({"explain", "--keyword", "钢琴"});
    ASSERT_EQ(lines.size(), 2u);
    const auto change = parser.parse(simdjson::padded_string(lines[0]));
    // a0 fell from rank 2 to rank 4 between the two runs.
    EXPECT_EQ(std::string_view(change["Change"]), "fall");
    EXPECT_EQ(int64_t(change["PrevGoodIdx"]), 2);
    EXPECT_EQ(int64_t(change["GoodIdx"]), 4);
    EXPECT_TRUE(bool(change["Shelf"]));
    const auto reasons = simdjson::dom::array(change["Reasons"]);
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_EQ(std::string_view(reasons.at(0)["Kind"]), "passed-by");
    EXPECT_EQ(std::string_view(change["Text"]),
              "可能原因：“宝贝 a0”：被2个宝贝超过：“宝贝 y1”（ShopY）、“宝贝 y2”（ShopY）");
    // The closing line pairs the newest run with the one before it and counts one change.
    EXPECT_EQ(lines[1], R"({"Run":)" + std::to_string(runs[1]) + R"(,"PrevRun":)" +
                            std::to_string(runs[0]) + R"(,"ConfirmingRun":null,"Changes":1})");
    // The same run asked by number; the first run had nothing before it.
    EXPECT_EQ(Run({"explain", "--keyword", "钢琴", "--run", std::to_string(runs[1])}), lines);
    // The oldest run has no earlier run to compare with, so it reports no previous run and zero
    // changes.
    EXPECT_EQ(Run({"explain", "--keyword", "钢琴", "--run", std::to_string(runs[0])}),
              std::vector<std::string>{R"({"Run":)" + std::to_string(runs[0]) +
                                       R"(,"PrevRun":null,"ConfirmingRun":null,"Changes":0})"});
    // No such run of the keyword: refused.
    EXPECT_TRUE(Run({"explain", "--keyword", "钢琴", "--run", "999"}, 2).empty());
    // A real run id asked under a keyword it does not belong to is refused with exit 2, just as an
    // unknown id is.
    EXPECT_TRUE(Run({"explain", "--keyword", "古筝", "--run", std::to_string(runs[1])}, 2).empty());
}

} // namespace
} // namespace sorvex
