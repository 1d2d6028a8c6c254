// What a run reports when pages cannot be read or sightings cannot be stored: the keyword's
// outcome, the reminder's note, the status line, and a transaction that goes as a whole.
#include "core/store/sqlite_db.h"
#include "core/support/errors.h"
#include "search_run_rig.h"

namespace sorvex {
namespace {

using test::AddKeyword;
using test::FakeFault;
using test::FakeScenario;
using test::kOwn;
using test::SearchRunTest;

// pages: the keyword's pages read or failed, never the page limit.
std::string Reminder(const std::string& keyword, int own, int pages) {
    const std::string where =
        pages == 1 ? std::string("在第1页") : "在前" + std::to_string(pages) + "页";
    return "亲，搜索“" + keyword + "”您有" + std::to_string(own) + "款宝贝" + where +
           "被展示，您可以添加其它的关键词试试！";
}

std::string StatusNow(const TRunState& state) {
    TStatusLine status;
    return StatusTimerTick(status, state, NowDateTime()).StatusText;
}

TEST_F(SearchRunTest, APageThatCannotBeReadMakesItsKeywordIncomplete) {
    FakeFault status500;
    status500.status = 500;
    FakeFault stall;
    stall.stallAfterBytes = 60;
    FakeFault trickle;
    trickle.chunkBytes = 1;
    trickle.chunkDelayMs = 100; // never idle for the read limit
    FakeFault noConfig;
    noConfig.withoutConfig = true;
    FakeFault huge;
    huge.body = std::string(kMaxBodyBytes + 1, 'x');
    FakeFault bomb;
    bomb.body = std::string(2 * kMaxBodyBytes, ' '); // about 16 KiB on the wire
    bomb.encoding = "gzip";
    const std::pair<const char*, FakeFault> faults[] = {
        {"http500", status500}, {"stall", stall}, {"trickle", trickle},
        {"noconfig", noConfig}, {"huge", huge},   {"bomb", bomb},
    };
    FakeScenario scenario;
    // Pages of 44, as the marketplace's: a failed page then counts as what it was.
    AddKeyword(scenario, "whole", 44 * 3, 44, {1, 89});
    std::string lines = "whole";
    for (const auto& [keyword, fault] : faults) {
        AddKeyword(scenario, keyword, 44 * 3, 44, {1, 89});
        scenario.Find(keyword)->pageFaults[2] = fault;
        lines += std::string("\n") + keyword;
    }
    // Limits short enough to keep the test quick, long enough that a whole page still comes
    // in time on a loaded machine (the server copies and compresses megabytes for "bomb").
    fetchOptions.readTimeoutMs = 2000;
    fetchOptions.requestTimeoutMs = 5000;
    Serve(scenario);
    Save(kOwn, "whole");
    for (const auto& [keyword, fault] : faults)
        Save(kOwn, keyword);
    Boxes(kOwn, lines);

    run->Start();

    ASSERT_EQ(view.outcomes.size(), std::size(faults) + 1);
    ASSERT_EQ(view.reminders.size(), std::size(faults) + 1);
    EXPECT_TRUE(view.outcomes[0].Complete());
    EXPECT_EQ(view.outcomes[0].PagesRead, 3);
    EXPECT_EQ(view.reminders[0].Text, Reminder("whole", 2, 3)); // the exact text
    for (std::size_t i = 1; i < view.outcomes.size(); ++i) {
        const auto& outcome = view.outcomes[i];
        const std::string keyword = faults[i - 1].first;
        EXPECT_EQ(outcome.KeyWord, keyword);
        EXPECT_EQ(outcome.PagesRead, 2) << keyword;
        EXPECT_EQ(outcome.PagesFailed, std::vector<std::int32_t>{2}) << keyword;
        EXPECT_FALSE(outcome.Complete()) << keyword;
        EXPECT_EQ(view.reminders[i].Text,
                  Reminder(keyword, 2, 3) + "（第2页读取失败，结果不完整）");
        // Paging went on after the failed page, which counted as 44 entries.
        EXPECT_EQ(view.summaries[i].first.LowTop, 89u) << keyword;
    }
    EXPECT_EQ(view.outcomes, run->Outcomes());
    const std::string line = StatusNow(state);
    EXPECT_NE(line.find("未完成,"), std::string::npos) << line;
    EXPECT_NE(line.find("（http500：第2页读取失败；stall：第2页读取失败；"), std::string::npos)
        << line;
    EXPECT_EQ(line.find(")完成,"), std::string::npos) << line;
}

TEST_F(SearchRunTest, AnUnreachableMarketplaceLeavesNothingReadAndNoRank) {
    Build("127.0.0.1:1", "http://127.0.0.1:1/"); // nothing listens on port 1
    Boxes(kOwn, "琴", "3");
    run->Start();
    ASSERT_EQ(view.outcomes.size(), 1u);
    EXPECT_EQ(view.outcomes[0].PagesRead, 0);
    EXPECT_EQ(view.outcomes[0].PagesFailed, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(view.reminders.at(0).Text,
              Reminder("琴", 0, 3) + "（第1、2、3页读取失败，结果不完整）");
}

// Another program holds the file's write lock longer than the busy timeout: the first
// insert fails. The keyword's sightings go as a whole, its ranks stay right, and the
// next keyword (lock released) is stored as usual.
TEST_F(SearchRunTest, ALockHeldByAnotherWriterFailsTheKeywordAsAWhole) {
    FakeScenario scenario;
    AddKeyword(scenario, "a", 8, 4, {2, 6});
    AddKeyword(scenario, "b", 8, 4, {3});
    Serve(scenario);
    Save(kOwn, "a");
    Save(kOwn, "b");
    Boxes(kOwn, "a\nb");
    SqliteDb other;
    other.Open(store.FilePath());
    bool taken = false;
    onPump = [&] {
        // Once the start button has saved the pair, until the run has reported the failure.
        if (!taken) {
            taken = true;
            other.Exec("begin immediate");
        }
        if (!view.errors.empty() && other.InTransaction()) other.Exec("rollback");
    };

    run->Start();

    ASSERT_EQ(view.errors.size(), 1u);
    EXPECT_NE(view.errors[0].find("locked"), std::string::npos) << view.errors[0];
    ASSERT_EQ(view.outcomes.size(), 2u);
    EXPECT_TRUE(view.outcomes[0].RecordFailed);
    EXPECT_EQ(view.outcomes[0].RecordError, view.errors[0]);
    EXPECT_EQ(view.outcomes[0].PagesRead, 2);
    EXPECT_TRUE(view.outcomes[1].Complete());
    // Counting went on: the summary and the list have both own entries at their ranks.
    EXPECT_EQ(view.summaries[0].first.OwnCount, 2u);
    EXPECT_EQ(view.summaries[0].first.HighTop, 2u);
    EXPECT_EQ(view.summaries[0].first.LowTop, 6u);
    ASSERT_EQ(list.rows.size(), 3u);
    EXPECT_EQ(list.rows[1].GoodIdx, 6);
    EXPECT_EQ(view.reminders[0].Text, Reminder("a", 2, 2) + "（排名记录保存失败，结果不完整）");
    // Only b's sighting is in the file. The recorder saw a's ranks 1 and 2 (the failed
    // insert) and nothing after them, then b's 8 entries.
    const auto rows = Sightings();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].KeyWord, "b");
    EXPECT_EQ(hooked.calls, 2 + 8);
    EXPECT_FALSE(store.Recording().InTransaction());
    EXPECT_NE(StatusNow(state).find("（a：排名记录保存失败）"), std::string::npos);
}

// A full file: SQLite's own "database or disk is full" (a page limit on the recording
// connection stands in for a full disk), then the same failure after SQLite has rolled
// the transaction back by itself, as it may on a full disk. Nothing of the keyword may
// reach the file, also not from later pages in autocommit mode.
TEST_F(SearchRunTest, AFullDiskLosesTheKeywordAsAWholeAndNothingLandsOutsideIt) {
    FakeScenario scenario;
    auto& k = scenario.AddKeyword("满", 44);
    k.Fill(44 * 3, kOwn, 10000);
    Serve(scenario);
    Boxes(kOwn, "满", "3");

    auto pages = store.Recording().Prepare("PRAGMA page_count");
    ASSERT_TRUE(pages.Step());
    store.Recording().Exec("PRAGMA max_page_count=" + std::to_string(pages.ColumnInt64(0)));
    pages.Reset();
    run->Start();
    ASSERT_EQ(view.errors.size(), 1u);
    EXPECT_NE(view.errors[0].find("full"), std::string::npos) << view.errors[0];
    EXPECT_TRUE(view.outcomes.at(0).RecordFailed);
    EXPECT_EQ(view.outcomes[0].PagesRead, 3);
    EXPECT_EQ(view.summaries.at(0).first.OwnCount, 132u);
    EXPECT_TRUE(Sightings().empty());
    EXPECT_FALSE(store.Recording().InTransaction());

    store.Recording().Exec("PRAGMA max_page_count=1073741823");
    view.outcomes.clear();
    view.errors.clear();
    hooked.calls = 0;
    hooked.before = [this](const TGoodInfo& info) {
        if (info.GoodIdx == 3) {
            store.Recording().Exec("rollback");
            throw DbError("database or disk is full");
        }
    };
    run->Start();
    EXPECT_EQ(view.errors, std::vector<std::string>{"database or disk is full"});
    EXPECT_TRUE(view.outcomes.at(0).RecordFailed);
    EXPECT_EQ(hooked.calls, 3);
    EXPECT_TRUE(Sightings().empty());
    EXPECT_FALSE(store.Recording().InTransaction());
}

} // namespace
} // namespace sorvex
