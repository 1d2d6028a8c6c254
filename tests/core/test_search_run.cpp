// The search run end to end: the fake marketplace, a real database file in a temporary
// directory, the real fetcher, parser and recorder, and in-memory views.
#include "search_run_rig.h"

#include "core/history/run_log.h"

#include <stdexcept>

namespace sorvex {
namespace {

using test::AddKeyword;
using test::FakeScenario;
using test::kOwn;
using test::SearchRunTest;

TEST_F(SearchRunTest, SearchesTheKeywordOfTheBoxPageByPage) {
    FakeScenario scenario;
    AddKeyword(scenario, "手卷钢琴", 10, 4, {2, 5, 9});
    AddKeyword(scenario, "other", 4, 4, {1});
    Serve(scenario);
    Save(kOwn, "other");
    Boxes(" 琴行 ", "手卷钢琴");

    run->Start();

    EXPECT_EQ(SearchedKeywords(), std::vector<std::string>{"手卷钢琴"});
    EXPECT_EQ(market->RequestsTo("/search").size(), 3u);
    EXPECT_EQ(market->RequestsTo("/").size(), 1u);
    EXPECT_FALSE(market->RequestsTo("/")[0].HasHeader("Referer"));
    const auto rows = Sightings();
    ASSERT_EQ(rows.size(), 3u);
    const int ranks[] = {2, 5, 9}, pages[] = {1, 2, 3};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].KeyWord, "手卷钢琴");
        EXPECT_EQ(rows[i].GoodIdx, ranks[i]);
        EXPECT_EQ(rows[i].PageIdx, pages[i]);
        EXPECT_EQ(rows[i].UserName, kOwn);
    }
    EXPECT_EQ(list.rows.size(), 3u);
    ASSERT_EQ(view.summaries.size(), 1u);
    EXPECT_EQ(view.summaries[0].first.OwnCount, 3u);
    EXPECT_EQ(view.summaries[0].first.HighTop, 2u);
    EXPECT_EQ(view.summaries[0].first.KeyWord, "手卷钢琴");
    ASSERT_EQ(view.reminders.size(), 1u);
    EXPECT_EQ(view.reminders[0].Title, "搜索结果提醒");
    EXPECT_EQ(view.reminders[0].Text,
              "亲，搜索“手卷钢琴”您有3款宝贝在前3页被展示，您可以添加其它的关键词试试！");
    EXPECT_EQ(view.reminders[0].Kind, 6);
    EXPECT_EQ(view.reminders[0].Tag, 0);
    EXPECT_EQ(state.RunUserName, kOwn);
    EXPECT_EQ(state.RequestBucket, "3");
    EXPECT_EQ(market->RequestsTo("/search")[0].Param("bucket_id"), "3");

    // Idle afterwards: controls back, timer off at ten minutes, the idle status line.
    EXPECT_FALSE(state.Searching);
    EXPECT_TRUE(view.controls[RunControl::Start]);
    EXPECT_TRUE(view.controls[RunControl::Location]);
    EXPECT_FALSE(view.controls[RunControl::Stop]);
    EXPECT_FALSE(scheduler.Enabled());
    EXPECT_EQ(scheduler.IntervalMs(), 600000);
    EXPECT_EQ(view.autoSearchMinutes, 10);
    TStatusLine status;
    const auto tick = StatusTimerTick(status, state, NowDateTime());
    EXPECT_NE(tick.StatusText.find("]搜索[1,1]:手卷钢琴(0:100:3)完成,"), std::string::npos)
        << tick.StatusText;
    EXPECT_EQ(tick.StatusText.substr(tick.StatusText.size() - 4),
              std::to_string(state.LastRunMs / 1000) + "秒");
    EXPECT_GT(state.RunEndTime, state.RunStartTime);
}

TEST_F(SearchRunTest, ReminderNamesThePagesTheKeywordHas) {
    // Searched up to the largest page limit, the keyword has one page: the reminder says
    // where the goods were shown, not "in the first 100 pages".
    FakeScenario scenario;
    AddKeyword(scenario, "独页", 3, 44, {2});
    Serve(scenario);
    Boxes(kOwn, "独页");
    run->Start();
    EXPECT_EQ(market->RequestsTo("/search").size(), 1u);
    ASSERT_EQ(view.reminders.size(), 1u);
    EXPECT_EQ(view.reminders[0].Text,
              "亲，搜索“独页”您有1款宝贝在第1页被展示，您可以添加其它的关键词试试！");
}

TEST_F(SearchRunTest, PageLimitBoundsThePagesAndTheStatusLineFollowsThem) {
    FakeScenario scenario;
    AddKeyword(scenario, "琴", 40, 4, {3});
    Serve(scenario);
    Boxes(kOwn, "琴", "3");
    std::vector<int> curPages;
    onPump = [&] {
        if (!state.Searching) return;
        TStatusLine status;
        const auto text = StatusTimerTick(status, state, NowDateTime()).StatusText;
        const int cur = std::stoi(text.substr(text.find('(') + 1));
        if (curPages.empty() || curPages.back() != cur) curPages.push_back(cur);
    };
    run->Start();
    std::vector<std::string> offsets;
    for (const auto& r : market->RequestsTo("/search"))
        offsets.push_back(r.Param("s"));
    EXPECT_EQ(offsets, (std::vector<std::string>{"", "4", "8"}));
    EXPECT_EQ(curPages, (std::vector<int>{0, 1, 2, 3, 0}));
    EXPECT_EQ(view.reminders.at(0).Text,
              "亲，搜索“琴”您有1款宝贝在前3页被展示，您可以添加其它的关键词试试！");
}

TEST_F(SearchRunTest, StopDuringPageTwoEndsItsTransferAndTheRun) {
    FakeScenario scenario;
    AddKeyword(scenario, "a", 12, 4, {1, 6});
    AddKeyword(scenario, "b", 4, 4, {1});
    test::FakeFault slow;
    slow.stallAfterBytes = 50;
    slow.stallMs = 60000; // beyond the read limit: only the stop can end it in time
    scenario.Find("a")->pageFaults[2] = slow;
    Serve(scenario);
    Save(kOwn, "a");
    Save(kOwn, "b");
    Boxes(kOwn, "a");
    view.searchAll = true; // both keywords of the IM name
    bool stopped = false;
    int runsStartedByTicks = 0;
    onPump = [&] {
        if (!stopped && market->RequestsTo("/search").size() == 2) {
            stopped = true;
            run->RequestStop();
            EXPECT_TRUE(view.controls[RunControl::Start]);
            EXPECT_FALSE(view.controls[RunControl::Stop]);
            EXPECT_FALSE(view.controls[RunControl::AllKeyWords]);
            // A timer tick now must not start a second run.
            const auto before = market->Requests().size();
            run->AutoSearchTick();
            runsStartedByTicks += market->Requests().size() != before;
        }
    };
    run->Start();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(runsStartedByTicks, 0);
    EXPECT_EQ(market->RequestsTo("/search").size(), 2u);
    EXPECT_EQ(SearchedKeywords(), std::vector<std::string>{"a"});
    // The stop cut page 2's transfer short: it was neither parsed nor counted as a page
    // of 44 (the read limit would have made it a failed page), and page 1's sighting
    // was committed.
    const auto rows = Sightings();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].GoodIdx, 1);
    EXPECT_EQ(state.RunGoodCount, 4);
    EXPECT_TRUE(view.reminders.empty());
    EXPECT_TRUE(view.summaries.empty());
    ASSERT_EQ(view.outcomes.size(), 1u);
    EXPECT_TRUE(view.outcomes[0].Stopped);
    EXPECT_EQ(view.outcomes[0].PagesRead, 1);
    EXPECT_TRUE(view.outcomes[0].PagesFailed.empty());
    EXPECT_TRUE(state.RunStopped);
    TStatusLine status;
    EXPECT_NE(StatusTimerTick(status, state, NowDateTime()).StatusText.find(")已停止,"),
              std::string::npos);
    EXPECT_TRUE(view.controls[RunControl::AllKeyWords]);
    EXPECT_FALSE(state.Searching);
}

TEST_F(SearchRunTest, ShowPeersEmptiesTheListBeforeEachKeyword) {
    FakeScenario scenario;
    AddKeyword(scenario, "a", 3, 4, {1});
    AddKeyword(scenario, "b", 2, 4, {2});
    Serve(scenario);
    Save(kOwn, "a");
    Save(kOwn, "b");
    Boxes(kOwn, "a");
    keywordView.allWangWang = true;
    view.searchAll = true; // both boxes: every monitored keyword

    run->Start();
    EXPECT_EQ(list.rows.size(), 2u); // own rows of both keywords
    EXPECT_EQ(list.clears, 1);

    options.values.showPeers = true;
    run->Start();
    ASSERT_EQ(list.rows.size(), 2u); // every entry of the last keyword only
    EXPECT_EQ(list.rows[0].KeyWord, "b");
    EXPECT_EQ(list.clears, 1 + 3);
    EXPECT_EQ(view.reminders.size(), 4u);
}

TEST_F(SearchRunTest, BlankLinesCountAndAnUnknownKeywordEndsTheRun) {
    FakeScenario scenario;
    AddKeyword(scenario, "a", 2, 4, {1});
    AddKeyword(scenario, "b", 2, 4, {1});
    Serve(scenario);
    Save(kOwn, "a");
    Save(kOwn, "b");

    Boxes(kOwn, "a\n  \nb");
    run->Start();
    EXPECT_EQ(SearchedKeywords(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(state.RunKeyWordCount, 3);
    EXPECT_EQ(state.RunKeyWordNo, 3);
    EXPECT_EQ(view.reminders.size(), 2u);

    market->ClearRequests();
    Boxes(kOwn, "a\nnever saved\nb");
    keywords.SavePair(); // the multi-line pair itself is saved; its lines are not
    run->Start();
    EXPECT_EQ(SearchedKeywords(), std::vector<std::string>{"a"});
    EXPECT_EQ(state.RunKeyWordNo, 2);
    EXPECT_FALSE(state.Searching);
    // "b" was never searched: the run names the line that ended it and is not complete.
    EXPECT_EQ(state.UnlistedKeyWord, "never saved");
    TStatusLine status;
    const std::string text = StatusTimerTick(status, state, NowDateTime()).StatusText;
    EXPECT_NE(text.find(")未完成,"), std::string::npos) << text;
    EXPECT_NE(text.find("never saved：不在关键字列表中"), std::string::npos) << text;

    Boxes(kOwn, "a");
    run->Start();
    EXPECT_EQ(state.UnlistedKeyWord, "");
}

TEST_F(SearchRunTest, AFailedPageCountsAs44EntriesAndPagingGoesOn) {
    FakeScenario scenario;
    auto& k = scenario.AddKeyword("钢琴", 44);
    k.Fill(44 * 3, "别家", 5000);
    k.goods[44 * 2].nick = kOwn; // first entry of page 3
    k.goods[5].nick = kOwn;      // rank 6 on page 1
    test::FakeFault down;
    down.status = 500;
    k.pageFaults[2] = down;
    Serve(scenario);
    Boxes(kOwn, "钢琴");
    run->Start();
    EXPECT_EQ(market->RequestsTo("/search").size(), 3u);
    const auto rows = Sightings();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].GoodIdx, 6);
    EXPECT_EQ(rows[1].GoodIdx, 89);
    EXPECT_EQ(rows[1].PageIdx, 3);
}

TEST_F(SearchRunTest, AnErrorInThePageLoopRollsBackOnlyThatKeyword) {
    FakeScenario scenario;
    AddKeyword(scenario, "a", 8, 4, {1, 5});
    AddKeyword(scenario, "b", 8, 4, {2, 6});
    Serve(scenario);
    Save(kOwn, "a");
    Save(kOwn, "b");
    Boxes(kOwn, "a");
    view.searchAll = true;
    bool thrown = false;
    onPump = [&] {
        // Once keyword b's second page is in (and its first page's row recorded).
        if (!thrown && state.RunKeyWord == "b" && market->RequestsTo("/search").size() == 4) {
            thrown = true;
            throw std::runtime_error("a handler failed while the window was pumped");
        }
    };
    run->Start();
    EXPECT_TRUE(thrown);
    const auto rows = Sightings();
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& r : rows)
        EXPECT_EQ(r.KeyWord, "a");
    // The run went on with b's summary and reminder.
    ASSERT_EQ(view.reminders.size(), 2u);
    EXPECT_NE(view.reminders[1].Text.find("“b”"), std::string::npos);
    EXPECT_FALSE(store.Recording().InTransaction());
}

TEST_F(SearchRunTest, AnErrorBeforeTheFirstPageLeavesNoTransactionOpen) {
    FakeScenario scenario;
    AddKeyword(scenario, "a", 4, 4, {1});
    Serve(scenario);
    Boxes(kOwn, "a");
    bool thrown = false;
    onPump = [&] {
        // The pump right after the first address is built, inside the keyword's transaction.
        if (!thrown && state.CurPage == 1 && market->RequestsTo("/search").empty()) {
            thrown = true;
            throw std::runtime_error("a handler failed while the window was pumped");
        }
    };
    EXPECT_THROW(run->Start(), std::runtime_error);
    EXPECT_TRUE(thrown);
    EXPECT_FALSE(store.Recording().InTransaction());
    EXPECT_FALSE(state.Searching);
    // The next run can open its own transaction and records.
    run->Start();
    EXPECT_EQ(Sightings().size(), 1u);
}

TEST_F(SearchRunTest, EveryRunStartsWithAnEmptyCookieStore) {
    FakeScenario scenario;
    AddKeyword(scenario, "a", 2, 4, {1});
    test::FakeFault withCookie;
    withCookie.setCookies = {"seen=1; Path=/"};
    scenario.Find("a")->pageFaults[1] = withCookie;
    Serve(scenario);
    Boxes(kOwn, "a");
    run->Start();
    EXPECT_EQ(fetcher->SharedCookies().CookieHeaderFor(market->Url("/search")), "seen=1");
    run->Start();
    const auto requests = market->RequestsTo("/search");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[1].HasHeader("Cookie"));
}

class PacedSearchRunTest : public SearchRunTest {
protected:
    PacedSearchRunTest() : SearchRunTest(1500) {}
};

TEST_F(PacedSearchRunTest, ResultPagesStartAtLeast1500MsApart) {
    FakeScenario scenario;
    AddKeyword(scenario, "a", 12, 4, {});
    Serve(scenario);
    Boxes(kOwn, "a");
    int pumps = 0;
    onPump = [&] { ++pumps; };
    run->Start();
    ASSERT_EQ(market->RequestsTo("/search").size(), 3u);
    // Stamped where the pacing is done, as each page fetch starts: a loaded server notes an
    // arrival late, which says nothing about the run.
    const auto& starts = browser.pageFetchStarts;
    ASSERT_EQ(starts.size(), 3u);
    for (std::size_t i = 1; i < starts.size(); ++i) {
        const auto gap =
            std::chrono::duration_cast<std::chrono::milliseconds>(starts[i] - starts[i - 1]);
        EXPECT_GE(gap.count(), 1500) << i;
    }
    // The wait after the last page counts too.
    EXPECT_GE(state.LastRunMs, 3 * 1500);
    EXPECT_GT(pumps, 100); // the window was pumped all through the waits
}

// A stop during the wait after the keyword's last page ends the run before its summary, but
// the keyword itself was read and stored to its end: neither its outcome nor its run-log
// row may call it stopped, or later comparisons would pass over a complete search.
TEST_F(PacedSearchRunTest, AStopAfterTheLastPageLeavesTheKeywordComplete) {
    FakeScenario scenario;
    AddKeyword(scenario, "a", 4, 4, {1});
    Serve(scenario);
    Boxes(kOwn, "a");
    bool stopped = false;
    onPump = [&] {
        // The page is parsed and its sighting handed on: the pacing wait is under way.
        if (!stopped && market->RequestsTo("/search").size() == 1 && state.SearchUrl.empty()) {
            stopped = true;
            run->RequestStop();
        }
    };
    run->Start();
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(state.RunStopped);
    EXPECT_TRUE(view.summaries.empty());
    ASSERT_EQ(view.outcomes.size(), 1u);
    EXPECT_FALSE(view.outcomes[0].Stopped);
    EXPECT_EQ(view.outcomes[0].PagesRead, 1);
    EXPECT_EQ(Sightings().size(), 1u);
    const auto runs = ReadSearchRuns(store.Analysis(), {});
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_FALSE(runs[0].Stopped);
    EXPECT_EQ(runs[0].PagesRead, 1);
}

} // namespace
} // namespace sorvex
