// sorvex-cli search, runs and trend over two searches against the fake marketplace: the
// previous ranks on the rows, the dropped goods, the run log and the trend lines.
#include "cli/cli_runner.h"
#include "support/fake_market.h"
#include "support/market_settings.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <simdjson.h>

namespace sorvex {
namespace {

using test::Lines;
using test::RunCli;

constexpr const char* kOwn = "琴行";

// 8 goods of 4 a page; the own goods at the given ranks, ids 70 + rank order.
test::FakeScenario Scenario(const std::vector<std::pair<std::string, int>>& own) {
    test::FakeScenario scenario;
    auto& k = scenario.AddKeyword("手卷钢琴", 4);
    for (int rank = 1; rank <= 8; ++rank) {
        std::string id = std::to_string(9000 + rank), nick = "别家";
        for (const auto& [ownId, ownRank] : own) {
            if (ownRank == rank) id = ownId, nick = kOwn;
        }
        k.Add(test::Good(id, nick, "钢琴 " + id));
    }
    return scenario;
}

TEST(CliRuns, SecondSearchComparesAndTheLogAndTrendShowBoth) {
    test::FakeMarket market(Scenario({{"71", 2}, {"72", 7}}));
    test::TempDir dir;
    // Every change stands at once here; the confirming search has its own tests.
    dir.WriteFile("sorvex.ini", test::MarketSettings(market, "[Alerts]\nRankDrop=3\nConfirm=0\n"));
    const std::vector<std::string> search = {"--dir",     dir.path(), "search",  "--user", kOwn,
                                             "--keyword", "手卷钢琴", "--pages", "2"};
    ASSERT_EQ(RunCli(search).exitCode, 0);
    market.SetScenario(Scenario({{"71", 6}}));
    const auto second = RunCli(search);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const auto lines = Lines(second.out);
    ASSERT_EQ(lines.size(), 5u) << second.out;
    simdjson::dom::parser parser;
    const auto row = parser.parse(simdjson::padded_string(lines[0]))["row"];
    EXPECT_EQ(std::string_view(row["GoodId"]), "71");
    EXPECT_EQ(int64_t(row["PrevGoodIdx"]), 2);
    EXPECT_EQ(lines[3], R"({"dropped":[{"GoodId":"72","PrevGoodIdx":7}]})");
    // The change, then the line of its likely reasons from the two searches' shelves.
    EXPECT_TRUE(lines[4].starts_with(
        R"({"reminder":{"title":"排名变化提醒","text":"亲，搜索“手卷钢琴”：“钢琴 71”从第2名降到第6名；“钢琴 72”掉出前2页（原第7名）。\n可能原因：“钢琴 71”：)"))
        << lines[4];

    const auto runs = RunCli({"--dir", dir.path(), "runs", "--user", "琴行"});
    ASSERT_EQ(runs.exitCode, 0) << runs.err;
    const auto runLines = Lines(runs.out);
    ASSERT_EQ(runLines.size(), 2u);
    const auto last = parser.parse(simdjson::padded_string(runLines[1]));
    EXPECT_EQ(std::string_view(last["KeyWord"]), "手卷钢琴");
    EXPECT_EQ(int64_t(last["PageLimit"]), 2);
    EXPECT_EQ(int64_t(last["PagesRead"]), 2);
    EXPECT_EQ(simdjson::dom::array(last["PagesFailed"]).size(), 0u);
    EXPECT_FALSE(bool(last["Stopped"]));
    EXPECT_EQ(int64_t(last["EntriesRead"]), 8);
    EXPECT_EQ(int64_t(last["OwnCount"]), 1);
    EXPECT_EQ(int64_t(last["BestRank"]), 6);
    EXPECT_EQ(std::string_view(last["StartTime"]).size(), 23u);
    std::string starts[2];
    for (int i = 0; i < 2; ++i) {
        starts[i] = std::string(parser.parse(simdjson::padded_string(runLines[i]))["StartTime"]);
    }

    // Time as the history writes date-times: the stored text in JSON, and in CSV the form
    // spreadsheets read (the stored text without its milliseconds).
    const auto trend =
        RunCli({"--dir", dir.path(), "trend", "--keyword", "手卷钢琴", "--format", "csv"});
    ASSERT_EQ(trend.exitCode, 0) << trend.err;
    const auto csv = Lines(trend.out);
    ASSERT_EQ(csv.size(), 5u) << trend.out;
    EXPECT_EQ(csv[0], "Time,GoodId,GoodIdx,PageIdx,State\r");
    const std::string firstTime = starts[0].substr(0, 19), secondTime = starts[1].substr(0, 19);
    EXPECT_EQ(csv[1], firstTime + ",71,2,1,seen\r");
    EXPECT_EQ(csv[2], firstTime + ",72,7,2,seen\r");
    EXPECT_EQ(csv[3], secondTime + ",71,6,2,seen\r");
    EXPECT_EQ(csv[4], secondTime + ",72,,,not-found\r");
    const auto json = RunCli({"--dir", dir.path(), "trend", "--keyword", "手卷钢琴"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const auto jsonLines = Lines(json.out);
    ASSERT_EQ(jsonLines.size(), 4u) << json.out;
    EXPECT_EQ(std::string(parser.parse(simdjson::padded_string(jsonLines[3]))["Time"]), starts[1]);

    // The keyword is taken as the boxes save it (trimmed, ASCII letters lower-cased).
    const auto spaced =
        RunCli({"--dir", dir.path(), "trend", "--keyword", " 手卷钢琴 ", "--format", "csv"});
    EXPECT_EQ(spaced.out, trend.out);

    const auto bad =
        RunCli({"--dir", dir.path(), "trend", "--keyword", "x", "--from", "2026-13-01"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.out.empty());
}

} // namespace
} // namespace sorvex
