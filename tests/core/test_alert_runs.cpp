// Alerts from real searches: a scripted sequence of runs against the fake marketplace on
// a real database file, each alert posted to a fake robot. Which lines each search's
// message holds (none after an incomplete run but the monitor's own trouble, the streak
// and the recovery once each), a stalled robot, and no channel at all.
#include "core/alerts/alert_sender.h"
#include "core/alerts/keyword_alerts.h"
#include "ranked_scenario.h"
#include "search_run_rig.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <regex>

namespace sorvex {
namespace {

constexpr const char* kOwn = test::kRankedOwn;
constexpr const char* kKeyword = test::kRankedKeyword;

// The alert sender's failure messages, told on its own thread.
class Failures {
public:
    void Add(std::string message) {
        std::lock_guard lock(mutex_);
        list_.push_back(std::move(message));
    }
    std::vector<std::string> Get() {
        std::lock_guard lock(mutex_);
        return list_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> list_;
};

class AlertRuns : public test::SearchRunTest {
protected:
    // The shelf's reasons line is another matter (the rank changes' run shows it): these
    // runs keep no shelf, so each message holds exactly the lines of the rules.
    AlertRuns() {
        runSettings.rankDropAlert = 5;
        runSettings.keepShelf = false;
    }

    void SetUp() override {
        SearchRunTest::SetUp();
        Serve({});
    }

    // Posts to a webhook channel at /hook of the robot from now on.
    void Listen(TAlertRules rules, int timeLimitMs = 3000, bool withChannel = true) {
        sender = std::make_unique<AlertSender>([this](const std::string& m) { failures.Add(m); },
                                               timeLimitMs);
        std::vector<TAlertChannel> channels;
        if (withChannel) channels.push_back({1, AlertKind::Webhook, robot.Url("/hook?t=1"), ""});
        alerts = std::make_unique<KeywordAlerts>(store, *sender, channels, rules);
        run->SetKeywordObserver(alerts.get());
    }

    // One search with a page limit of 3; failedPage 1 fails every result page.
    void Search(const std::map<std::string, int>& own, int failedPage = 0) {
        auto scenario = test::RankedScenario(own);
        test::FakeFault fault;
        fault.status = 500;
        if (failedPage == 1) {
            scenario.routes["/search"] = fault; // every result page, whatever its offset
        } else if (failedPage > 1) {
            scenario.Find(kKeyword)->pageFaults[failedPage] = fault;
        }
        market->SetScenario(scenario);
        keywordView.wangWang.SetText(kOwn);
        keywordView.keyWord.SetText(kKeyword);
        keywordView.maxPage.SetText("3");
        run->Start();
    }

    // The line kinds of each message the robot received since the last call.
    std::vector<std::vector<std::string>> Posted() {
        sender->Wait();
        std::vector<std::vector<std::string>> messages;
        static const std::regex kind("\"kind\":\"([a-z-]+)\"");
        for (const auto& r : robot.RequestsTo("/hook")) {
            auto& kinds = messages.emplace_back();
            for (std::sregex_iterator it(r.body.begin(), r.body.end(), kind), end; it != end;
                 ++it) {
                kinds.push_back((*it)[1]);
            }
        }
        robot.ClearRequests();
        return messages;
    }

    test::FakeMarket robot;
    Failures failures;
    std::unique_ptr<AlertSender> sender;
    std::unique_ptr<KeywordAlerts> alerts;
};

using Messages = std::vector<std::vector<std::string>>;

TEST_F(AlertRuns, ScriptedSequenceSendsEachLineOnce) {
    robot.SetRoute("/hook", test::RobotAnswer("{}"));
    Listen({5, 3, 3});
    const std::map<std::string, int> start = {{"A", 8}, {"B", 3}, {"C", 11}};
    const std::map<std::string, int> moved = {{"A", 2}, {"B", 10}}; // A climbs, B falls, C out
    struct Step {
        const char* what;
        std::map<std::string, int> own;
        int failedPage;
        Messages expected;
    };
    const Step steps[] = {
        {"first run: nothing to compare", start, 0, {}},
        {"A onto page 1, B falls, C drops out", moved, 0, {{"fall", "dropped", "rise"}}},
        {"incomplete 1: B back up, no rank line", start, 2, {}},
        {"incomplete 2", moved, 2, {}},
        {"incomplete 3: the streak, once", start, 2, {{"fail-streak"}}},
        {"incomplete 4: nothing more", moved, 2, {}},
        {"complete: back to normal", moved, 0, {{"recovered"}}},
        {"complete again: quiet", moved, 0, {}},
        {"no page read: unreachable", moved, 1, {{"unreachable"}}},
        {"still unreachable: quiet", moved, 1, {}},
        {"readable again", moved, 0, {{"recovered"}}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        Search(step.own, step.failedPage);
        EXPECT_EQ(Posted(), step.expected);
    }
    EXPECT_EQ(view.summaries.size(), std::size(steps));
    EXPECT_TRUE(failures.Get().empty()); // no send failed
}

TEST_F(AlertRuns, MessageNamesKeywordSellerAndGoods) {
    robot.SetRoute("/hook", test::RobotAnswer("{}"));
    Listen({5, 0, 3});
    Search({{"A", 1}});
    Search({{"A", 9}});
    sender->Wait();
    const auto posted = robot.RequestsTo("/hook");
    ASSERT_EQ(posted.size(), 1u);
    const std::string& body = posted[0].body;
    for (const char* part :
         {R"("alert":"keyword")", R"("UserName":"琴行")", R"("KeyWord":"钢琴")", R"("PageLimit":3)",
          R"("OwnCount":1)", R"("HighTop":9)", R"("PagesFailed":[])", R"("GoodId":"A")",
          R"("PrevGoodIdx":1)", R"("GoodIdx":9)", "“钢琴 A”从第1名降到第9名"}) {
        EXPECT_NE(body.find(part), std::string::npos) << part << " in " << body;
    }
}

TEST_F(AlertRuns, StalledRobotIsGivenUpWhileTheRunGoesOn) {
    robot.SetRoute("/hook", test::StalledAnswer(60000));
    Listen({5, 0, 1}, 500); // a single incomplete run is alert enough
    Search({{"A", 1}}, 2);
    // The run is over and its summary out while the robot still holds the request.
    EXPECT_FALSE(state.Searching);
    EXPECT_EQ(view.summaries.size(), 1u);
    EXPECT_TRUE(failures.Get().empty());
    sender->Wait();
    EXPECT_EQ(failures.Get(), std::vector<std::string>{"提醒发送失败（127.0.0.1）：超时"});
    EXPECT_EQ(robot.RequestsTo("/hook").size(), 2u); // one retry
}

TEST_F(AlertRuns, NothingSentWithoutAChannel) {
    robot.SetRoute("/hook", test::RobotAnswer("{}"));
    Listen({1, 1, 1}, 3000, false);
    Search({{"A", 1}});
    Search({{"A", 9}});
    Search({{"A", 9}}, 1);
    sender->Wait();
    EXPECT_TRUE(robot.Requests().empty());
}

// With confirmation on, a keyword whose first search saw a drop-out or a fall is searched
// once more; the fake marketplace shows the first search (pass 1 of the pages) one thing
// and the confirming search (pass 2) another.
class ConfirmedAlertRuns : public AlertRuns {
protected:
    ConfirmedAlertRuns() { runSettings.confirmChanges = true; }

    void SetUp() override {
        AlertRuns::SetUp();
        robot.SetRoute("/hook", test::RobotAnswer("{}"));
        Listen({5, 0, 3});
    }

    // One search whose first pass sees `first` and every later pass `then`.
    void SearchTwice(const std::map<std::string, int>& first,
                     const std::map<std::string, int>& then) {
        auto scenario = test::RankedScenario(then);
        scenario.Find(kKeyword)->passGoods[1] = test::RankedScenario(first).keywords[0].goods;
        market->SetScenario(scenario);
        market->ClearRequests();
        view.reminders.clear();
        view.confirmations.clear();
        keywordView.wangWang.SetText(kOwn);
        keywordView.keyWord.SetText(kKeyword);
        keywordView.maxPage.SetText("3");
        run->Start();
    }

    std::vector<std::string> ReminderTitles() const {
        std::vector<std::string> titles;
        for (const auto& r : view.reminders)
            titles.push_back(r.Title);
        return titles;
    }

    std::size_t ResultPagesAsked() const { return market->RequestsTo("/search").size(); }
};

TEST_F(ConfirmedAlertRuns, OnlyWhatTheSecondSearchSeesAgainIsAlerted) {
    using Titles = std::vector<std::string>;
    const std::map<std::string, int> normal = {{"A", 2}, {"B", 3}};
    SearchTwice(normal, normal);
    EXPECT_EQ(ResultPagesAsked(), 3u); // nothing to confirm: one search
    EXPECT_EQ(Posted(), Messages{});

    // A falls 2 -> 11 and B drops out, on the first look only.
    SearchTwice({{"A", 11}}, normal);
    EXPECT_EQ(ResultPagesAsked(), 6u); // the keyword's pages once more, no home page
    EXPECT_EQ(ReminderTitles(), Titles{"搜索结果提醒"});
    ASSERT_EQ(view.confirmations.size(), 1u);
    EXPECT_EQ(view.confirmations[0].Checked, (std::vector<std::string>{"B", "A"}));
    EXPECT_TRUE(view.confirmations[0].Confirmed.empty());
    EXPECT_TRUE(view.droppedShown.back().dropped.empty());
    EXPECT_EQ(Posted(), Messages{});

    // B drops out and stays out on the second look; A's fall is not seen again.
    SearchTwice({{"A", 11}}, {{"A", 2}});
    EXPECT_EQ(ReminderTitles(), (Titles{"搜索结果提醒", "排名变化提醒"}));
    EXPECT_EQ(view.reminders[1].Text, "亲，搜索“钢琴”：“钢琴 B”掉出前3页（原第3名）。");
    EXPECT_EQ(view.confirmations[0].Confirmed, std::vector<std::string>{"B"});
    EXPECT_EQ(Posted(), (Messages{{"dropped"}}));

    // The log: each confirming search a run of its own, linked to the one it checked. A
    // first look not borne out in every change is no previous run and no trend point: its
    // confirming search stands in its place.
    const auto runs = ReadSearchRuns(store.Analysis(), {});
    ASSERT_EQ(runs.size(), 5u);
    struct Link {
        std::int64_t confirms;
        bool confirmed;
        bool unconfirmed;
        bool operator==(const Link&) const = default;
    };
    std::vector<Link> links;
    for (const auto& r : runs)
        links.push_back({r.ConfirmsRun, r.Confirmed, r.Unconfirmed});
    EXPECT_EQ(links, (std::vector<Link>{{0, false, false},
                                        {0, false, true},
                                        {runs[1].Idx, false, false},
                                        {0, false, true},
                                        {runs[3].Idx, false, false}}));
}

TEST_F(ConfirmedAlertRuns, AConfirmingSearchThatFailsAPageConfirmsNothing) {
    SearchTwice({{"A", 2}, {"B", 3}}, {{"A", 2}, {"B", 3}});
    // B drops out on both looks, but the second look's page 2 fails.
    auto scenario = test::RankedScenario({{"A", 2}});
    test::FakeFault fault;
    fault.status = 500;
    scenario.Find(kKeyword)->passPageFaults[2][2] = fault;
    market->SetScenario(scenario);
    view.reminders.clear();
    run->Start();
    ASSERT_EQ(view.confirmations.size(), 1u);
    EXPECT_TRUE(view.confirmations[0].Confirmed.empty());
    EXPECT_EQ(view.reminders.size(), 1u);
    EXPECT_EQ(Posted(), Messages{});

    // The next run still compares with the last trusted one, so the drop-out is not lost.
    SearchTwice({{"A", 2}}, {{"A", 2}});
    EXPECT_EQ(view.confirmations.at(0).Confirmed, std::vector<std::string>{"B"});
    EXPECT_EQ(Posted(), (Messages{{"dropped"}}));
}

} // namespace
} // namespace sorvex
