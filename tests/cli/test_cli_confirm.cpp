// A drop-out confirmed before it is alerted, end to end: sorvex-cli search against the fake
// marketplace, whose pages differ between a search and the confirming search right after
// it, with a fake robot as the alert channel; then the run log and the trend's bands.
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

// 8 goods of 4 a page: the own goods 71 and 72 at the given ranks (0: not shown).
std::vector<test::FakeGood> Goods(int rank71, int rank72) {
    std::vector<test::FakeGood> goods;
    for (int rank = 1; goods.size() < 8; ++rank) {
        if (rank == rank71)
            goods.push_back(test::Good("71", kOwn, "钢琴 71"));
        else if (rank == rank72)
            goods.push_back(test::Good("72", kOwn, "钢琴 72"));
        else
            goods.push_back(test::Good(std::to_string(9000 + rank), "别家"));
    }
    return goods;
}

// The search sees `first`, the confirming search (and any later pass) `then`.
test::FakeScenario Passes(std::vector<test::FakeGood> first, std::vector<test::FakeGood> then) {
    test::FakeScenario scenario;
    auto& k = scenario.AddKeyword("手卷钢琴", 4);
    k.goods = std::move(then);
    k.passGoods[1] = std::move(first);
    return scenario;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(CliConfirm, OnlyADropTheSecondSearchSeesAgainRaisesAReminderAndARobotMessage) {
    test::FakeMarket market(Passes(Goods(2, 7), Goods(2, 7)));
    test::FakeMarket robot;
    robot.SetRoute("/hook", test::RobotAnswer(R"({"errcode":0})"));
    test::TempDir dir;
    dir.WriteFile("sorvex.ini", test::MarketSettings(
                                    market, "[Alerts]\nRankDrop=3\n[Alert1]\nKind=webhook\nUrl=" +
                                                robot.Url("/hook") + "\n"));
    const std::vector<std::string> search = {"--dir",     dir.path(), "search",  "--user", kOwn,
                                             "--keyword", "手卷钢琴", "--pages", "2"};
    const auto baseline = RunCli(search);
    ASSERT_EQ(baseline.exitCode, 0) << baseline.err;
    EXPECT_EQ(market.RequestsTo("/search").size(), 2u);

    // 72 is missing from the first look only: not confirmed, nothing raised.
    market.SetScenario(Passes(Goods(2, 0), Goods(2, 7)));
    market.ClearRequests();
    const auto glitch = RunCli(search);
    ASSERT_EQ(glitch.exitCode, 0) << glitch.err;
    EXPECT_EQ(market.RequestsTo("/search").size(), 4u); // both pages twice
    EXPECT_EQ(market.RequestsTo("/").size(), 1u);       // the home page once
    EXPECT_NE(glitch.out.find(R"({"confirmation":{"KeyWord":"手卷钢琴","Checked":["72"],)"
                              R"("Confirmed":[]}})"),
              std::string::npos)
        << glitch.out;
    EXPECT_NE(glitch.out.find(R"({"dropped":[]})"), std::string::npos) << glitch.out;
    EXPECT_EQ(Count(glitch.out, "排名变化提醒"), 0u) << glitch.out;
    EXPECT_TRUE(robot.RequestsTo("/hook").empty());

    // 72 is missing from both looks: one reminder, one robot message.
    market.SetScenario(Passes(Goods(2, 0), Goods(2, 0)));
    const auto drop = RunCli(search);
    ASSERT_EQ(drop.exitCode, 0) << drop.err;
    EXPECT_NE(drop.out.find(R"("Checked":["72"],"Confirmed":["72"])"), std::string::npos)
        << drop.out;
    EXPECT_EQ(Count(drop.out, "排名变化提醒"), 1u) << drop.out;
    EXPECT_NE(drop.out.find("“钢琴 72”掉出前2页（原第7名）"), std::string::npos) << drop.out;
    const auto posts = robot.RequestsTo("/hook");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_NE(posts[0].body.find(R"("kind":"dropped")"), std::string::npos) << posts[0].body;

    // Five runs in the log: each confirming search linked to the run it checked.
    const auto runs = RunCli({"--dir", dir.path(), "runs"});
    ASSERT_EQ(runs.exitCode, 0) << runs.err;
    const auto lines = Lines(runs.out);
    ASSERT_EQ(lines.size(), 5u) << runs.out;
    simdjson::dom::parser parser;
    std::vector<std::int64_t> idx, confirms;
    std::vector<bool> confirmed, unconfirmed;
    for (const auto& line : lines) {
        const auto run = parser.parse(simdjson::padded_string(line));
        idx.push_back(int64_t(run["Idx"]));
        confirms.push_back(int64_t(run["ConfirmsRun"]));
        confirmed.push_back(bool(run["Confirmed"]));
        unconfirmed.push_back(bool(run["Unconfirmed"]));
    }
    EXPECT_EQ(confirms, (std::vector<std::int64_t>{0, 0, idx[1], 0, idx[3]}));
    EXPECT_EQ(confirmed, (std::vector<bool>{false, false, false, false, true}));
    EXPECT_EQ(unconfirmed, (std::vector<bool>{false, true, false, false, false}));

    // The trend skips the unconfirmed look: 72 seen at 7 three times, then not found twice.
    const auto trend = RunCli({"--dir", dir.path(), "trend", "--keyword", "手卷钢琴", "--goods",
                               "72", "--format", "csv"});
    ASSERT_EQ(trend.exitCode, 0) << trend.err;
    const auto points = Lines(trend.out);
    ASSERT_EQ(points.size(), 5u) << trend.out;
    EXPECT_EQ(Count(trend.out, ",72,7,2,seen"), 2u) << trend.out;
    EXPECT_EQ(Count(trend.out, ",72,,,not-found"), 2u) << trend.out;

    const auto bands = RunCli({"--dir", dir.path(), "trend", "--keyword", "手卷钢琴", "--bands"});
    ASSERT_EQ(bands.exitCode, 0) << bands.err;
    EXPECT_EQ(bands.out, R"({"GoodId":"71","GoodName":"钢琴 71","UserName":"琴行","Band":0})"
                         "\n"
                         R"({"GoodId":"72","GoodName":"钢琴 72","UserName":"琴行","Band":0})"
                         "\n");
}

} // namespace
} // namespace sorvex
