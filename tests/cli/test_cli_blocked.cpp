// A blocked session seen from the command line, run after run against the fake
// marketplace: exit 1 with its own stderr line and "Blocked" in the outcome, the reminder
// that says what to do, one alert for the block and one for the recovery.
#include "cli/cli_runner.h"
#include "support/fake_market.h"
#include "support/market_settings.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace sorvex {
namespace {

using test::RunCli;

TEST(CliBlocked, ABlockedSessionExitsOneAlertsOnceAndRecoversOnce) {
    test::FakeMarket market;
    test::FakeMarket robot;
    test::TempDir dir;
    robot.SetRoute("/hook", test::RobotAnswer("{}"));
    dir.WriteFile("sorvex.ini", test::MarketSettings(market, "[Alert1]\nKind=webhook\nUrl=" +
                                                                 robot.Url("/hook") + "\n"));
    test::FakeScenario open;
    open.AddKeyword("钢琴", 4).Fill(8, "琴行", 100);
    const struct {
        const char* what;
        std::string gate; // of every result page; "" serves them
        int exitCode;
        std::vector<std::string> alerts; // the line kinds the robot was sent, in order
    } steps[] = {
        {"a plain first search", "", 0, {}},
        {"a sign-in page: blocked", "login", 1, {"blocked"}},
        {"a check the next time: still blocked, nothing new", "verify", 1, {}},
        {"readable again: the recovery", "", 0, {"recovered"}},
        {"and then quiet", "", 0, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        test::FakeScenario scenario = open;
        if (!step.gate.empty()) scenario.routes["/search"].gate = step.gate;
        market.SetScenario(scenario);
        const auto r =
            RunCli({"--dir", dir.path(), "search", "--user", "琴行", "--keyword", "钢琴"});
        EXPECT_EQ(r.exitCode, step.exitCode) << r.err;
        const bool blocked = !step.gate.empty();
        EXPECT_EQ(r.out.find(R"("Blocked":true)") != std::string::npos, blocked) << r.out;
        EXPECT_EQ(r.err.find("blocked: 需要登录或验证") != std::string::npos, blocked) << r.err;
        if (blocked) {
            EXPECT_NE(
                r.out.find(
                    R"("outcome":{"PagesRead":0,"PagesFailed":[1],"Stopped":false,"Blocked":true})"),
                std::string::npos)
                << r.out;
            EXPECT_NE(r.out.find(R"({"reminder":{"title":"需要登录或验证")"), std::string::npos);
            EXPECT_NE(r.out.find("同步浏览器结果"), std::string::npos);
            EXPECT_NE(r.err.find("需要登录或验证,"), std::string::npos); // the status line
            // The first page was the gate: nothing more was asked of the blocked session.
            EXPECT_EQ(market.RequestsTo("/search").size(), 1u);
        }
        std::vector<std::string> kinds;
        for (const auto& post : robot.RequestsTo("/hook")) {
            for (const char* kind : {"blocked", "recovered", "unreachable", "fail-streak"}) {
                if (post.body.find(std::string(R"("kind":")") + kind + "\"") != std::string::npos)
                    kinds.push_back(kind);
            }
            if (post.body.find(R"("kind":"blocked")") != std::string::npos) {
                EXPECT_NE(post.body.find(R"("Blocked":true)"), std::string::npos) << post.body;
            }
        }
        EXPECT_EQ(kinds, step.alerts);
        robot.ClearRequests();
        market.ClearRequests();
    }
    // The run log keeps which searches were blocked.
    const auto runs = RunCli({"--dir", dir.path(), "runs"});
    ASSERT_EQ(runs.exitCode, 0) << runs.err;
    const auto lines = test::Lines(runs.out);
    ASSERT_EQ(lines.size(), std::size(steps));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool blocked = !steps[i].gate.empty();
        EXPECT_NE(lines[i].find(blocked ? R"("Blocked":true)" : R"("Blocked":false)"),
                  std::string::npos)
            << lines[i];
    }
}

} // namespace
} // namespace sorvex
