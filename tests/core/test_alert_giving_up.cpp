// What a robot's oversized answer is called, and the alerts the sender gives up when it is
// told to stop waiting: the send under way and those that never started, named.
#include "core/alerts/alert_message.h"
#include "core/alerts/alert_sender.h"
#include "support/fake_market.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace sorvex {
namespace {

// A fixed time in milliseconds, so every post is built the same way in every run.
constexpr std::int64_t kUnixMs = 1700000000000;

TEST(AlertPost, AnAnswerOverTheCapIsCalledSoNotUnreachable) {
    test::FakeMarket robot;
    struct Case {
        const char* name;
        std::size_t bytes;
        bool ok;
        const char* why;
    };
    // An answer of exactly kRobotAnswerCap bytes is accepted; one byte more fails with the length
    // reason rather than reading as an unreachable robot.
    const Case cases[] = {
        {"at the cap", kRobotAnswerCap, true, ""},
        {"one byte over", kRobotAnswerCap + 1, false, "回答过长（超过64 KiB）"},
        {"a megabyte", 1024 * 1024, false, "回答过长（超过64 KiB）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        robot.SetRoute("/hook", test::RobotAnswer(std::string(c.bytes, ' ')));
        const TAlertChannel channel{1, AlertKind::Webhook, robot.Url("/hook"), ""};
        const auto result = SendAlert(channel, BuildAlertPost(channel, "t", "{}", kUnixMs), 3000);
        EXPECT_EQ(result.Ok, c.ok);
        EXPECT_EQ(result.Why, c.why);
        if (!c.ok) {
            // The failure text puts the host taken from the channel url before the reason.
            EXPECT_EQ(AlertFailureText(result),
                      "提醒发送失败（127.0.0.1）：回答过长（超过64 KiB）");
        }
    }
}

TEST(AlertSender, GivingUpNamesTheSendUnderWayAndThoseNotStarted) {
    test::FakeMarket robot;
    robot.SetRoute("/stall", test::StalledAnswer(60000));
    robot.SetRoute("/ok", test::RobotAnswer("{}"));
    std::vector<std::string> failures;
    AlertSender sender([&failures](const std::string& message) { failures.push_back(message); },
                       30000);
    const TAlertChannel ok{1, AlertKind::Webhook, robot.Url("/ok"), ""};
    // The unsent entries checked below name only the host, not the path or its key query.
    const TAlertChannel stall{2, AlertKind::Webhook, robot.Url("/stall?key=SECRET"), ""};
    // Posted after the stalled one, this send is expected to be still waiting when the sender
    // gives up, and its port is never contacted.
    const TAlertChannel later{3, AlertKind::Webhook, "http://127.0.0.1:1/later", ""};
    sender.Post(ok, BuildAlertPost(ok, "t", "{}", kUnixMs), "“甲”（店）");
    sender.Post(stall, BuildAlertPost(stall, "t", "{}", kUnixMs), "“乙”（店）");
    sender.Post(later, BuildAlertPost(later, "t", "{}", kUnixMs), "“丙”（店）");

    // Told to stop waiting once the stalled robot holds its request.
    std::atomic<bool> interrupted{false};
    // Sets the flag only once /stall has received its request, so WaitUnless gives up while that
    // send is under way.
    std::thread signal([&] {
        robot.WaitForRequests("/stall");
        interrupted = true;
    });
    EXPECT_FALSE(sender.WaitUnless([&] { return interrupted.load(); }));
    signal.join();
    // Abandon returns the send under way and the one not started, in posting order, each with its
    // host and label; neither is reported through the failure callback.
    const auto unsent = sender.Abandon();
    EXPECT_EQ(unsent, (std::vector<TUnsentAlert>{{"127.0.0.1", "“乙”（店）"},
                                                 {"127.0.0.1", "“丙”（店）"}}));
    EXPECT_EQ(UnsentAlertText(unsent[0]), "提醒未发送（127.0.0.1）：“乙”（店）");
    EXPECT_EQ(robot.RequestsTo("/ok").size(), 1u);
    EXPECT_EQ(robot.RequestsTo("/stall").size(), 1u); // no retry after the stop
    EXPECT_TRUE(failures.empty());                    // given up is not failed
    // Nothing is posted after it, and waiting is over at once.
    sender.Post(ok, BuildAlertPost(ok, "t", "{}", kUnixMs), "“丁”（店）");
    EXPECT_TRUE(sender.WaitUnless([] { return false; }));
    EXPECT_TRUE(sender.Abandon().empty());
    EXPECT_EQ(robot.RequestsTo("/ok").size(), 1u);
}

TEST(AlertSender, WaitingToTheEndGivesNothingUp) {
    test::FakeMarket robot;
    robot.SetRoute("/ok", test::RobotAnswer("{}"));
    AlertSender sender([](const std::string&) {});
    const TAlertChannel ok{1, AlertKind::Webhook, robot.Url("/ok"), ""};
    for (int i = 0; i < 3; ++i)
        sender.Post(ok, BuildAlertPost(ok, "t", "{}", kUnixMs), "x");
    // Never interrupted, waiting returns true once all three posts have been sent, each exactly
    // once.
    EXPECT_TRUE(sender.WaitUnless([] { return false; }));
    EXPECT_TRUE(sender.Abandon().empty());
    EXPECT_EQ(robot.RequestsTo("/ok").size(), 3u);
}

} // namespace
} // namespace sorvex
