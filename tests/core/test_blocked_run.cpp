// A session the marketplace blocks: a sign-in or verification page in place of results is
// its own outcome, ends the run, says what to do, lands in the run log, and makes the
// automatic timer back off; the timer's wall-clock check after the machine slept, and
// each keyword's last complete and next search.
#include "core/history/run_log.h"
#include "core/search/schedule_health.h"
#include "core/store/run_log_schema.h"
#include "core/store/sqlite_db.h"
#include "search_run_rig.h"

namespace sorvex {
namespace {

using test::AddKeyword;
using test::FakeFault;
using test::FakeScenario;
using test::kOwn;
using test::SearchRunTest;

TEST_F(SearchRunTest, ASignInOrCheckPageBlocksTheSessionAndEndsTheRun) {
    for (const std::string gate : {"login", "verify"}) {
        SCOPED_TRACE(gate);
        FakeScenario scenario;
        // "plain" loses a page to an ordinary unreadable answer: incomplete, not blocked.
        AddKeyword(scenario, "plain", 12, 4, {2});
        FakeFault noConfig;
        noConfig.withoutConfig = true;
        scenario.Find("plain")->pageFaults[2] = noConfig;
        AddKeyword(scenario, "gated", 12, 4, {1});
        FakeFault gatePage;
        gatePage.gate = gate;
        scenario.Find("gated")->pageFaults[2] = gatePage;
        AddKeyword(scenario, "later", 12, 4, {1});
        Serve(scenario);
        for (const char* keyword : {"plain", "gated", "later"})
            Save(kOwn, keyword);
        Boxes(kOwn, "plain\ngated\nlater");

        run->Start();

        ASSERT_EQ(view.outcomes.size(), 2u);
        const auto& plain = view.outcomes[0];
        EXPECT_FALSE(plain.Blocked);
        // Paging went on past the unreadable page. Page 3 is asked at the offset of a full
        // page after the lost one, which this small scenario serves as another page number,
        // so it fails too; every page was still asked for.
        EXPECT_EQ(plain.PagesRead, 1);
        EXPECT_EQ(plain.PagesFailed, (std::vector<std::int32_t>{2, 3}));
        const auto& gated = view.outcomes[1];
        EXPECT_TRUE(gated.Blocked);
        EXPECT_FALSE(gated.Complete());
        EXPECT_EQ(gated.PagesRead, 1);
        EXPECT_EQ(gated.PagesFailed, std::vector<std::int32_t>{2});
        // Neither page 3 of the blocked keyword nor the next keyword was asked for.
        EXPECT_EQ(SearchedKeywords(), (std::vector<std::string>{"plain", "gated"}));
        EXPECT_EQ(market->RequestsTo("/search").size(), 3u + 2u);

        ASSERT_EQ(view.reminders.size(), 2u);
        EXPECT_EQ(view.reminders[1].Title, kBlockedTitle);
        EXPECT_EQ(view.reminders[1].Text, BlockedReminderText("gated"));
        for (const char* step : {"浏览器", "登录或完成验证", "同步浏览器结果"}) {
            EXPECT_NE(view.reminders[1].Text.find(step), std::string::npos) << step;
        }
        TStatusLine status;
        const auto tick = StatusTimerTick(status, state, NowDateTime());
        EXPECT_NE(tick.StatusText.find("需要登录或验证,"), std::string::npos) << tick.StatusText;
        EXPECT_EQ(tick.StatusText.find("未完成"), std::string::npos) << tick.StatusText;
        EXPECT_TRUE(tick.IsError);

        const auto runs = ReadSearchRuns(store.Analysis(), {});
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_FALSE(runs[0].Blocked);
        EXPECT_TRUE(runs[1].Blocked);
        EXPECT_EQ(runs[1].PagesFailed, std::vector<std::int32_t>{2});
        // The automatic wait after a blocked run doubles from the ten minutes of a plain run.
        EXPECT_EQ(scheduler.IntervalMs(), (gate == "login" ? 20 : 40) * 60000);

        store.Recording().Exec("DELETE FROM SearchRuns");
        view = MemorySearchRunView();
    }
}

// An interval timer that remembers what it was told.
class RecordingTimer final : public SchedulerTimer {
public:
    void SetTimerEnabled(bool on) override { enabled = on; }
    void SetTimerInterval(int ms) override { intervalMs = ms; }
    bool enabled = false;
    int intervalMs = 0;
};

TEST(AutoSearchScheduler, BlockedRunsDoubleTheWaitUpToFourHoursUntilAPageIsRead) {
    struct Step {
        const char* rule;
        bool blocked;
        bool pageRead;
        int minutes; // the wait after this run
    };
    const Step tenMinutes[] = {
        {"a blocked run doubles the interval", true, false, 20},
        {"and again", true, false, 40},
        {"a run that read pages before the gate is still blocked", true, true, 80},
        {"unreachable, not blocked: the wait holds", false, false, 80},
        {"blocked", true, false, 160},
        {"at most four hours", true, false, 240},
        {"and stays there", true, false, 240},
        {"a page read again: back to the interval", false, true, 10},
    };
    RecordingTimer timer;
    AutoSearchScheduler scheduler(&timer);
    scheduler.SetIntervalMinutes(10);
    scheduler.AutoSearchTicked(true);
    for (const auto& step : tenMinutes) {
        SCOPED_TRACE(step.rule);
        scheduler.RunStarted();
        EXPECT_FALSE(timer.enabled);
        scheduler.RunEnded(step.blocked, step.pageRead);
        EXPECT_TRUE(timer.enabled);
        EXPECT_EQ(timer.intervalMs, step.minutes * 60000);
        // The interval box keeps the seller's minutes: a back-off is no new interval.
        EXPECT_EQ(scheduler.IntervalMinutes(), 10);
    }
    // An interval already longer than four hours is never shortened by a block.
    scheduler.SetIntervalMinutes(300);
    scheduler.RunStarted();
    scheduler.RunEnded(true, false);
    EXPECT_EQ(timer.intervalMs, 300 * 60000);
}

TEST(AutoSearchScheduler, ATimerMissedInSleepRunsOnceOnWaking) {
    constexpr double kMinute = 1.0 / 1440;
    TDateTime clock = EncodeDate(2026, 12, 14) + 8 * 60 * kMinute;
    RecordingTimer timer;
    AutoSearchScheduler scheduler(&timer);
    scheduler.now = [&clock] { return clock; };
    EXPECT_FALSE(scheduler.TakeMissedRun()); // off: nothing is due
    EXPECT_FALSE(scheduler.NextDue().has_value());
    scheduler.SetIntervalMinutes(10);
    scheduler.AutoSearchTicked(true);
    ASSERT_TRUE(scheduler.NextDue().has_value());
    EXPECT_NEAR(*scheduler.NextDue(), clock + 10 * kMinute, 1e-9);

    clock += 9 * kMinute;
    EXPECT_FALSE(scheduler.TakeMissedRun()); // not yet due
    clock += 1 * kMinute;
    EXPECT_FALSE(scheduler.TakeMissedRun()); // due now: the timer itself fires
    // The machine slept three hours: eighteen intervals passed, one run is owed.
    clock += 3 * 60 * kMinute;
    EXPECT_TRUE(scheduler.TakeMissedRun());
    EXPECT_FALSE(scheduler.TakeMissedRun());
    EXPECT_NEAR(*scheduler.NextDue(), clock + 10 * kMinute, 1e-9);
    clock += 5 * kMinute;
    EXPECT_FALSE(scheduler.TakeMissedRun());
    // The owed run starts and ends: the next is an interval after its end.
    scheduler.RunStarted();
    EXPECT_FALSE(scheduler.NextDue().has_value());
    scheduler.RunEnded();
    EXPECT_NEAR(*scheduler.NextDue(), clock + 10 * kMinute, 1e-9);
}

TEST(RunLog, AnEarlierRunLogGetsTheBlockedColumnAndKeepsItsRows) {
    test::TempDir dir;
    {
        RankStore store(dir.path());
        ASSERT_TRUE(store.OpenRankStore()) << store.OpenError();
        // The run log as the version before this column made it, with one row.
        auto& db = store.Recording();
        db.Exec("DROP TABLE SearchRuns");
        db.Exec("CREATE TABLE SearchRuns( Idx Integer primary key,  StartTime dateTime default "
                "NULL,  EndTime dateTime default NULL,  UserName varchar(512) default NULL,  "
                "KeyWord varchar(512) default NULL,  SearchType int(11) default NULL,  SortType "
                "int(11) default NULL,  PageLimit int(11) default NULL,  PagesRead int(11) "
                "default NULL,  PagesFailed varchar(512) default NULL,  Stopped int(11) default "
                "NULL,  RecordFailed int(11) default NULL,  EntriesRead int(11) default NULL,  "
                "OwnCount int(11) default NULL,  BestRank int(11) default NULL)");
        db.Exec("INSERT INTO SearchRuns(StartTime, KeyWord, UserName, PagesRead, PagesFailed, "
                "Stopped, RecordFailed) VALUES('2026-12-01 10:00:00:000', 'old', 'x', 3, '', 0, "
                "0)");
        EXPECT_FALSE(RunLogHasColumn(db, "Blocked"));
    }
    RankStore store(dir.path());
    ASSERT_TRUE(store.OpenRankStore()) << store.OpenError();
    EXPECT_TRUE(store.ExecutedStatements().empty()); // the nine tables are not touched
    auto& db = store.Recording();
    EXPECT_TRUE(RunLogHasColumn(db, "Blocked"));
    TSearchRunLog blocked;
    blocked.KeyWord = "new";
    blocked.StartTime = EncodeDate(2026, 12, 2);
    blocked.PagesFailed = {1};
    blocked.Blocked = true;
    WriteSearchRun(db, blocked);
    const auto runs = ReadSearchRuns(store.Analysis(), {});
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].KeyWord, "old");
    EXPECT_EQ(runs[0].PagesRead, 3);
    EXPECT_FALSE(runs[0].Blocked);
    EXPECT_TRUE(runs[0].Complete());
    EXPECT_TRUE(runs[1].Blocked);
}

TEST(ScheduleHealth, EachKeywordsLastCompleteAndNextSearch) {
    test::TempDir dir;
    RankStore store(dir.path());
    ASSERT_TRUE(store.OpenRankStore()) << store.OpenError();
    const TDateTime day = EncodeDate(2026, 12, 14);
    const auto log = [&](const char* keyword, double hours, bool complete, bool blocked) {
        TSearchRunLog run;
        run.KeyWord = keyword;
        run.UserName = "琴行";
        run.StartTime = day + hours / 24;
        run.EndTime = run.StartTime;
        if (!complete) run.PagesFailed = {1};
        run.Blocked = blocked;
        WriteSearchRun(store.Recording(), run);
    };
    log("钢琴", 1, true, false);
    log("钢琴", 9, true, false);
    log("钢琴", 10, false, true); // blocked since: the last complete one stays the one at 9
    log("吉他", 11, false, false);
    const TDateTime due = day + 12.0 / 24;
    const auto rows = KeywordSchedules(store.Analysis(), {"钢琴", "吉他", "古筝", "钢琴"},
                                       {" 钢琴", "古筝"}, due);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].KeyWord, "钢琴");
    ASSERT_TRUE(rows[0].LastComplete.has_value());
    EXPECT_EQ(ScheduleTimeText(rows[0].LastComplete, "-"), "2026-12-14 09:00");
    EXPECT_EQ(ScheduleTimeText(rows[0].NextRun, "-"), "2026-12-14 12:00");
    EXPECT_EQ(rows[1].KeyWord, "吉他"); // never complete, not in the next run
    EXPECT_FALSE(rows[1].LastComplete.has_value());
    EXPECT_FALSE(rows[1].NextRun.has_value());
    EXPECT_EQ(ScheduleTimeText(rows[1].LastComplete, "从未完整"), "从未完整");
    EXPECT_EQ(rows[2].KeyWord, "古筝");
    EXPECT_EQ(rows[2].NextRun, std::optional<TDateTime>(due));
    // With the timer off nothing is next.
    for (const auto& row : KeywordSchedules(store.Analysis(), {"钢琴"}, {"钢琴"}, std::nullopt))
        EXPECT_FALSE(row.NextRun.has_value());
}

} // namespace
} // namespace sorvex
