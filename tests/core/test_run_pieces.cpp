// The pure pieces of a run: the bucket choice, the status line, the scheduler, the
// pacing setting and the pacing wait.
#include "core/platform/settings.h"
#include "core/search/auto_search_scheduler.h"
#include "core/search/bucket_choice.h"
#include "core/search/status_line.h"
#include "core/support/run_host.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace sorvex {
namespace {

// The box becomes the bucket only if, after trimming spaces, it is a whole number within 32-bit
// int range. Anything else, including 2147483648 or -2147483649, falls back to "3".
TEST(ChooseBucket, TakesAWholeNumberElseThree) {
    struct Case {
        const char* box;
        const char* bucket;
    } cases[] = {{"随机", "3"},       {"", "3"},          {"abc", "3"},  {"12a", "3"},
                 {"2147483648", "3"}, {"-2147483649", "3"}, {"0", "0"},    {"17", "17"},
                 {"  17  ", "17"},    {"-5", "-5"},        {"2147483647", "2147483647"}};
    for (const auto& c : cases) EXPECT_EQ(ChooseBucket(c.box), c.bucket) << c.box;
}

// Only the lower case key is found, and only its first occurrence. The value runs from the colon
// to the next comma or brace with quotes removed. Whitespace around the value is kept, as the
// "\n7\n" case shows.
TEST(BucketFromPageSource, ReadsTheFirstBucketidValueWithoutQuotes) {
    struct Case {
        const char* source;
        const char* bucket;
    } cases[] = {{"x={bucketid:'12',cell:1}", "12"},
                 {"g={\"bucketid\":\"5\",\"a\":1}", "5"},
                 {"{\"bucketid\":4,\"multi_bucket\":\"4_10\"}", "4"},
                 {"bucketid\n:\n7\n,", "\n7\n"},
                 {"BucketId:'9',", ""},
                 {"no bucket here", ""},
                 {"bucketid:'1', later bucketid:'2',", "1"}};
    for (const auto& c : cases) EXPECT_EQ(BucketFromPageSource(c.source), c.bucket) << c.source;
}

// Keyword 2 of 5, page 3 under a limit of 10, with 100 pages in total, is what the status line
// shows as "[2,5]" and "(3:10:100)".
TRunState Running() {
    TRunState state;
    state.Searching = true;
    state.RunKeyWordNo = 2;
    state.RunKeyWordCount = 5;
    state.RunKeyWord = "手卷钢琴";
    state.CurPage = 3;
    state.PageLimit = 10;
    state.TotalPage = 100;
    return state;
}

TEST(StatusLine, ShowsProgressWhileSearchingAndWhenIdle) {
    const TDateTime now = EncodeDateTime({2014, 11, 17, 9, 5, 3, 7});
    TStatusLine status;
    auto state = Running();
    auto tick = StatusTimerTick(status, state, now);
    EXPECT_EQ(tick.StatusText, "[09:05:03]搜索[2,5]:手卷钢琴(3:10:100)中,0秒");
    EXPECT_FALSE(tick.IsError);
    EXPECT_EQ(tick.TimerInterval, 1000);

    // Idle before any run has ended: no run result at all.
    state.Searching = false;
    // 12999 ms shows as 12 seconds once the run is done, so milliseconds are truncated. Before
    // RunDone it is ignored and the line says no search has run.
    state.LastRunMs = 12999;
    tick = StatusTimerTick(status, state, now);
    EXPECT_EQ(tick.StatusText, "[09:05:03]尚未搜索");
    state.RunDone = true;
    tick = StatusTimerTick(status, state, now);
    EXPECT_EQ(tick.StatusText, "[09:05:03]搜索[2,5]:手卷钢琴(3:10:100)完成,12秒");
}

TEST(StatusLine, APostedMessageHoldsThreeSecondsAndErrorsAreRed) {
    const TDateTime posted = EncodeDateTime({2014, 11, 17, 21, 0, 0, 0});
    const TDateTime later = EncodeDateTime({2014, 11, 17, 21, 0, 1, 0});
    TStatusLine status;
    const auto state = Running();
    // The error flag passed here is what makes the tick red. The posted text keeps its own posting
    // time, and the tick asks for the hold interval.
    PostStatus(status, "取IE浏览器所在结果集完成!", true, posted);
    auto tick = StatusTimerTick(status, state, later);
    EXPECT_EQ(tick.StatusText, "[21:00:00]取IE浏览器所在结果集完成!");
    EXPECT_TRUE(tick.IsError);
    EXPECT_EQ(tick.TimerInterval, kPostedStatusHoldMs);
    // The next tick (three seconds on) is the progress line again, in black.
    tick = StatusTimerTick(status, state, later);
    EXPECT_EQ(tick.StatusText, "[21:00:01]搜索[2,5]:手卷钢琴(3:10:100)中,0秒");
    EXPECT_FALSE(tick.IsError);
    EXPECT_EQ(tick.TimerInterval, 1000);
}

TEST(StatusLine, NeverCallsARunThatMissedPagesOrWasStoppedComplete) {
    const TDateTime now = EncodeDateTime({2014, 11, 17, 9, 5, 3, 7});
    TStatusLine status;
    auto state = Running();
    KeywordOutcome first;
    first.KeyWord = "琴";
    first.PagesRead = 3;
    first.PagesFailed = {2};
    state.Outcomes = {first};
    // An outcome with a failed page appends its note and marks the line as an error even while
    // searching continues.
    auto tick = StatusTimerTick(status, state, now);
    EXPECT_EQ(tick.StatusText, "[09:05:03]搜索[2,5]:手卷钢琴(3:10:100)中,0秒（琴：第2页读取失败）");
    EXPECT_TRUE(tick.IsError);

    KeywordOutcome second;
    second.KeyWord = "手卷钢琴";
    second.PagesFailed = {1, 2, 3, 4, 5, 6, 7};
    second.RecordFailed = true;
    state.Outcomes.push_back(second);
    state.Searching = false;
    state.RunDone = true;
    state.LastRunMs = 12999;
    // Outcomes are joined with "；". At most five failed pages are listed before the total, and a
    // failed record is added to that keyword's note. The run reads 未完成 instead of 完成.
    tick = StatusTimerTick(status, state, now);
    EXPECT_EQ(tick.StatusText,
              "[09:05:03]搜索[2,5]:手卷钢琴(3:10:100)未完成,12秒（琴：第2页读取失败；"
              "手卷钢琴：第1、2、3、4、5页等7页读取失败，排名记录保存失败）");
    EXPECT_TRUE(tick.IsError);

    state.Outcomes.clear();
    // A stop with no failed outcomes shows 已停止 and is not an error.
    state.RunStopped = true;
    tick = StatusTimerTick(status, state, now);
    EXPECT_EQ(tick.StatusText, "[09:05:03]搜索[2,5]:手卷钢琴(3:10:100)已停止,12秒");
    EXPECT_FALSE(tick.IsError);
}

TEST(KeywordOutcome, ANoteFollowsOnlyAnIncompleteKeyword) {
    struct Case {
        std::vector<std::int32_t> failed;
        bool recordFailed;
        bool stopped;
        const char* note;
    } cases[] = {
        {{}, false, false, ""},
        {{2}, false, false, "（第2页读取失败，结果不完整）"},
        {{2, 9}, true, false, "（第2、9页读取失败，排名记录保存失败，结果不完整）"},
        {{}, true, false, "（排名记录保存失败，结果不完整）"},
        {{}, false, true, "（搜索已停止，结果不完整）"},
    };
    for (const auto& c : cases) {
        KeywordOutcome outcome;
        outcome.PagesFailed = c.failed;
        outcome.RecordFailed = c.recordFailed;
        outcome.Stopped = c.stopped;
        EXPECT_EQ(IncompleteNote(outcome), c.note);
        // Complete() holds exactly when no note is produced.
        EXPECT_EQ(outcome.Complete(), std::string(c.note).empty()) << c.note;
    }
}

TEST(Settings, PageIntervalIsKeptWithinItsRange) {
    struct Case {
        const char* text;
        int interval;
    } cases[] = {{"0", 0},         {"1500", 1500},        {"60000", 60000},
                 {"60001", 60000}, {"2147483547", 60000}, {"2147483647", 60000},
                 {"-1", 1500},     {"9999999999", 1500},  {"x", 1500}};
    for (const auto& c : cases) {
        test::TempDir dir;
        // Each case gets a fresh directory, so no earlier ini file can leak into the next.
        dir.WriteFile("sorvex.ini", std::string("[Search]\nPageIntervalMs=") + c.text + "\n");
        EXPECT_EQ(LoadSettings(dir.path()).PageIntervalMs, c.interval) << c.text;
    }
}

TEST(WaitWithMessages, AStopRequestEndsTheWaitAtOnce) {
    bool stop = false;
    int pumps = 0;
    // The first callback pumps messages and the second reports a stop request, which turns true on
    // the third pump.
    FunctionRunHost host([&] { stop = ++pumps == 3; }, [&] { return stop; });
    // An hour: only the stop request on the third pump can end it in time.
    WaitWithMessages(std::int64_t{3600} * 1000, host);
    EXPECT_EQ(pumps, 3);
}

TEST(StatusLine, LastSearchLabelShowsTheEndOnlyAfterARun) {
    TRunState state;
    state.RunStartTime = EncodeDateTime({2014, 11, 17, 8, 0, 1, 0});
    state.RunEndTime = state.RunStartTime;
    // Equal start and end times with no run under way give an empty label.
    EXPECT_EQ(LastSearchText(state), ""); // before the first search: nothing
    state.Searching = true;
    state.RunEndTime = 0;
    EXPECT_EQ(LastSearchText(state), "08:00:01-");
    state.Searching = false;
    state.RunDone = true;
    state.RunEndTime = EncodeDateTime({2014, 11, 17, 8, 2, 30, 0});
    EXPECT_EQ(LastSearchText(state), "08:00:01-08:02:30");
    // A start later than the recorded end is shown as a run still open.
    state.RunStartTime = EncodeDateTime({2014, 11, 17, 9, 0, 0, 0}); // a new run under way
    EXPECT_EQ(LastSearchText(state), "09:00:00-");
}

class RecordingTimer final : public SchedulerTimer {
public:
    // The timer only records the last values it was given. It starts enabled, so the first check
    // shows the scheduler's constructor turning it off.
    void SetTimerEnabled(bool on) override { enabled = on; }
    void SetTimerInterval(int ms) override { interval = ms; }
    bool enabled = true;
    int interval = 0;
};

TEST(AutoSearchScheduler, FollowsTheBoxAndRunsAndKeepsGoingWhileTicked) {
    RecordingTimer timer;
    AutoSearchScheduler scheduler(&timer);
    EXPECT_FALSE(timer.enabled);
    // Before any run, the interval is five minutes.
    EXPECT_EQ(timer.interval, 300000);

    // A manual run with the box unticked: off afterwards, ten minutes.
    scheduler.RunStarted();
    scheduler.RunEnded();
    EXPECT_FALSE(timer.enabled);
    // After a run, the unticked scheduler stays off but sets a ten-minute interval.
    EXPECT_EQ(timer.interval, 600000);
    EXPECT_EQ(scheduler.IntervalMinutes(), 10);

    scheduler.AutoSearchTicked(true);
    EXPECT_TRUE(timer.enabled);
    scheduler.RunStarted();
    EXPECT_FALSE(timer.enabled);
    scheduler.RunEnded();
    EXPECT_TRUE(timer.enabled);
    scheduler.AutoSearchTicked(false);
    EXPECT_FALSE(timer.enabled);

    EXPECT_FALSE(AutoSearchScheduler::TickStartsRun(true));
    EXPECT_TRUE(AutoSearchScheduler::TickStartsRun(false));
}

TEST(AutoSearchScheduler, TheIntervalBoxSetsTheWaitBeforeTheNextRun) {
    RecordingTimer timer;
    AutoSearchScheduler scheduler(&timer);
    scheduler.AutoSearchTicked(true);
    // The seller's minutes take over at once, also for the wait after every run.
    struct Case {
        int minutes;
        int intervalMs;
    } cases[] = {
        {25, 25 * 60000}, {1, 60000}, {1500, 1500 * 60000}, {0, 60000}, {9999, 1500 * 60000}};
    for (const auto& c : cases) {
        scheduler.SetIntervalMinutes(c.minutes);
        EXPECT_EQ(timer.interval, c.intervalMs) << c.minutes;
        scheduler.RunStarted();
        scheduler.RunEnded();
        EXPECT_EQ(timer.interval, c.intervalMs) << c.minutes;
        EXPECT_EQ(scheduler.IntervalMinutes(), c.intervalMs / 60000) << c.minutes;
        EXPECT_TRUE(timer.enabled);
    }
    // The next-search text shows hours and minutes only, with the seconds dropped rather than
    // rounded.
    EXPECT_EQ(NextSearchText(EncodeDateTime({2026, 12, 13, 13, 35, 59, 0})), "下次搜索 13:35");
}

TEST(AutoSearchScheduler, AutoRunStartsInFiveMinutesAndGoesOnUntilUnticked) {
    RecordingTimer timer;
    AutoSearchScheduler scheduler(&timer);
    scheduler.SetIntervalMinutes(30); // a box value kept from the last session
    // An auto run first waits five minutes whatever the box says. The box's 30 minutes apply only
    // after that run ends.
    scheduler.StartAutoRun();
    EXPECT_TRUE(timer.enabled);
    EXPECT_EQ(timer.interval, 300000);
    scheduler.RunStarted();
    scheduler.RunEnded();
    EXPECT_TRUE(timer.enabled);
    EXPECT_EQ(timer.interval, 30 * 60000);
    scheduler.AutoSearchTicked(true);
    scheduler.AutoSearchTicked(false);
    // Once unticked, the end of a run no longer re-enables the timer.
    scheduler.RunStarted();
    scheduler.RunEnded();
    EXPECT_FALSE(timer.enabled);
}

} // namespace
} // namespace sorvex
