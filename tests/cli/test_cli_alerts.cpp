// sorvex-cli alerts test and the alerts of sorvex-cli search, against a fake robot: exit
// codes, one line per channel, failures on stderr, and never the address or the secret.
#include "cli/cli_runner.h"
#include "support/fake_market.h"
#include "support/market_settings.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace sorvex {
namespace {

using test::Lines;
using test::RunCli;

class CliAlerts : public ::testing::Test {
protected:
    void SetUp() override {
        robot.SetRoute("/ok", test::RobotAnswer(R"({"errcode":0,"errmsg":"ok"})"));
        robot.SetRoute("/bad",
                       test::RobotAnswer(R"({"errcode":93000,"errmsg":"invalid webhook url"})"));
    }
    void Configure(const std::string& alerts) {
        dir.WriteFile("sorvex.ini", test::MarketSettings(market, alerts));
    }
    std::string Channel(int n, const std::string& kind, const std::string& path) {
        return "[Alert" + std::to_string(n) + "]\nKind=" + kind + "\nUrl=" + robot.Url(path) +
               "?access_token=TOKEN42\nSecret=SECRET42\n";
    }
    static void ExpectNothingSecret(const test::CliResult& r) {
        for (const char* hidden : {"TOKEN42", "SECRET42", "/ok", "/bad"}) {
            EXPECT_EQ(r.out.find(hidden), std::string::npos) << hidden;
            EXPECT_EQ(r.err.find(hidden), std::string::npos) << hidden;
        }
    }

    test::FakeMarket market;
    test::FakeMarket robot;
    test::TempDir dir;
};

TEST_F(CliAlerts, TestSendsToEachChannelAndExitsByTheAnswers) {
    Configure(Channel(1, "dingtalk", "/ok") + Channel(2, "wecom", "/bad"));
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::size_t lines;
        std::size_t posts;
    };
    const Case cases[] = {
        {{}, 1, 2, 1 + 2}, // the failing robot is tried twice
        {{"--channel", "1"}, 0, 1, 1},
        {{"--channel", "2"}, 1, 1, 2},
        {{"--channel", "3"}, 2, 0, 0},
        {{"--channel", "x"}, 2, 0, 0},
    };
    for (const auto& c : cases) {
        robot.ClearRequests();
        std::vector<std::string> args = {"--dir", dir.path(), "alerts", "test"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = RunCli(args);
        SCOPED_TRACE(r.out + r.err);
        EXPECT_EQ(r.exitCode, c.exitCode);
        const auto lines = Lines(r.out);
        EXPECT_EQ(lines.size(), c.lines);
        EXPECT_EQ(robot.Requests().size(), c.posts);
        ExpectNothingSecret(r);
        for (const auto& line : lines) {
            const bool ok = line.find(R"("ok":true)") != std::string::npos;
            EXPECT_EQ(line.find(R"("Host":"127.0.0.1")") != std::string::npos, true) << line;
            if (!ok) {
                EXPECT_NE(line.find(R"("error":"errcode 93000 invalid webhook url")"),
                          std::string::npos);
                EXPECT_NE(r.err.find("提醒发送失败（127.0.0.1）：errcode 93000"),
                          std::string::npos);
            }
        }
    }
    for (const auto& request : robot.RequestsTo("/ok")) {
        EXPECT_NE(request.body.find("测试消息"), std::string::npos);
    }
}

TEST_F(CliAlerts, TestWithoutChannelsIsAUsageError) {
    Configure("[Alerts]\nRankDrop=3\n");
    const auto r = RunCli({"--dir", dir.path(), "alerts", "test"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("no alert channel"), std::string::npos);
}

// The search waits for its alert before it exits, and says on stderr that it failed.
TEST_F(CliAlerts, SearchReportsAFailedAlertOnStderr) {
    test::FakeScenario scenario;
    scenario.AddKeyword("钢琴", 4).Fill(8, "琴行", 100);
    scenario.Find("钢琴")->pageFaults[2].status = 500;
    market.SetScenario(scenario);
    Configure("[Alerts]\nFailStreak=1\n" + Channel(1, "wecom", "/bad"));
    const auto r = RunCli({"--dir", dir.path(), "search", "--user", "琴行", "--keyword", "钢琴"});
    EXPECT_EQ(r.exitCode, 1); // the failed page
    EXPECT_NE(r.err.find("提醒发送失败（127.0.0.1）：errcode 93000"), std::string::npos) << r.err;
    const auto posts = robot.RequestsTo("/bad");
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_NE(posts[0].body.find("连续1次搜索不完整（本次第2页读取失败）"), std::string::npos)
        << posts[0].body;
    ExpectNothingSecret(r);
}

} // namespace
} // namespace sorvex
