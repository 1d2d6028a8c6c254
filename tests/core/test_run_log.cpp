// The run log table and the trend built from it (and from sightings the log never saw),
// on real database files.
#include "core/history/run_log.h"
#include "core/history/trend.h"
#include "core/store/rank_store.h"
#include "core/store/run_log_schema.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace sorvex {
namespace {

using test::TempDir;

// 2026-03-01 plus minutes and seconds.
TDateTime At(int minutes, double seconds = 0) {
    // The result is a day count with the time as a fraction of a day: minutes and seconds are
    // summed in seconds and divided by 86400, so At(61, 30) adds 3690 / 86400 of a day to the base
    // date.
    return EncodeDate(2026, 3, 1) + (minutes * 60.0 + seconds) / 86400.0;
}

// Inserts one TopInfo row as a search would record it, with no run log entry of its own. The
// defaults make it ShopA's sighting under the shared keyword with search type 0. The goods name is
// derived from the id, and price and sale count are fixed because no test reads them.
void Sight(SqliteDb& db, TDateTime when, const std::string& goodId, int rank, int page,
           const std::string& user = "ShopA", const std::string& keyword = "钢琴",
           int searchType = 0) {
    // The ten placeholders follow the column list in order, so the binds below must keep numbering
    // 1 to 10 in that same order.
    auto st =
        db.Prepare("insert into TopInfo(KeyWord, SearchType, DateTime, GoodId, GoodName, "
                   "UserName, GoodIdx, PageIdx, price, SaleCount) values(?,?,?,?,?,?,?,?,?,?)");
    st.Bind(1, keyword).Bind(2, searchType).BindDateTime(3, when).Bind(4, goodId);
    st.Bind(5, "宝贝" + goodId).Bind(6, user).Bind(7, rank).Bind(8, page).Bind(9, 12.5).Bind(10, 3);
    st.Run();
}

// Builds a run that reads all 3 of its 3 allowed pages. It stays complete unless failed pages or
// the stopped flag are passed, as the Complete() checks in the first test confirm. The default
// user is lower case so that tests can show user matching ignoring case.
TSearchRunLog LogRow(int startMinute, int endMinute, std::vector<std::int32_t> failed = {},
                     bool stopped = false, const std::string& user = "shopa") {
    TSearchRunLog run;
    run.StartTime = At(startMinute);
    run.EndTime = At(endMinute);
    run.UserName = user;
    run.KeyWord = "钢琴";
    run.PageLimit = 3;
    run.PagesRead = 3;
    run.PagesFailed = std::move(failed);
    run.Stopped = stopped;
    run.EntriesRead = 132;
    return run;
}

TEST(RunLog, WrittenRowsReadBackAndFilter) {
    TempDir dir;
    RankStore store(dir.path());
    ASSERT_TRUE(store.OpenRankStore()) << store.OpenError();
    auto& db = store.Recording();
    auto first = LogRow(0, 1);
    first.SortType = 2;
    first.OwnCount = 2;
    first.BestRank = 7;
    auto second = LogRow(60, 61, {2, 5});
    second.KeyWord = "古筝";
    second.RecordFailed = true;
    auto third = LogRow(120, 121, {}, true, "ShopB");
    for (const auto& r : std::vector<TSearchRunLog>{first, second, third})
        WriteSearchRun(db, r);

    // An empty filter returns every run in the order it was written. Idx is set by the database,
    // so it is zeroed before comparing with the rows as they were built.
    auto all = ReadSearchRuns(store.Analysis(), {});
    ASSERT_EQ(all.size(), 3u);
    for (auto& r : all)
        r.Idx = 0;
    EXPECT_EQ(all[0], first);
    EXPECT_EQ(all[1], second);
    EXPECT_EQ(all[2], third);
    // The second run fails on both failed pages and a failed record, and the third was stopped.
    // Only the first counts as complete.
    EXPECT_TRUE(all[0].Complete());
    EXPECT_FALSE(all[1].Complete());
    EXPECT_FALSE(all[2].Complete());

    struct Case {
        const char* rule;
        TRunLogFilter filter;
        std::vector<std::string> starts;
    };
    // The filter's fields are given in the order user, keyword, search type, from, to. The cases
    // show that From includes a run starting exactly at that time and To excludes it. No run here
    // has search type 1, so that case expects nothing.
    const std::vector<Case> cases = {
        {"user_ignores_ascii_case", {"SHOPA", "", {}, {}, {}}, {"00", "60"}},
        {"keyword_exact", {"", "古筝", {}, {}, {}}, {"60"}},
        {"from_inclusive", {"", "", {}, At(60), {}}, {"60", "120"}},
        {"to_exclusive", {"", "", {}, {}, At(120)}, {"00", "60"}},
        {"search_type", {"", "", 1, {}, {}}, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> starts;
        for (const auto& r : ReadSearchRuns(store.Analysis(), c.filter)) {
            // The day fraction is turned into whole minutes by multiplying by 1440 and adding 0.5
            // before truncating, so At(60) yields 60 despite floating error. Values under 10 get a
            // leading zero so that minute 0 reads "00".
            const auto m = static_cast<int>((r.StartTime - At(0)) * 1440 + 0.5);
            starts.push_back(m < 10 ? "0" + std::to_string(m) : std::to_string(m));
        }
        EXPECT_EQ(starts, c.starts) << c.rule;
    }
}

TEST(RunLog, PreviousCompleteRunSkipsIncompleteOnesAndOtherSearches) {
    TempDir dir;
    RankStore store(dir.path());
    ASSERT_TRUE(store.OpenRankStore()) << store.OpenError();
    auto& db = store.Recording();
    WriteSearchRun(db, LogRow(0, 1));             // complete
    WriteSearchRun(db, LogRow(10, 11, {2}));      // a page failed
    WriteSearchRun(db, LogRow(20, 21, {}, true)); // stopped
    auto rolledBack = LogRow(30, 31);
    rolledBack.RecordFailed = true;
    WriteSearchRun(db, rolledBack);
    auto tmall = LogRow(40, 41);
    tmall.SearchType = 1;
    WriteSearchRun(db, tmall);
    WriteSearchRun(db, LogRow(50, 51, {}, false, "ShopB"));

    // Only the run at minute 0 qualifies. The runs at 10, 20 and 30 are incomplete (a failed page,
    // a stop, a failed record), the one at 40 has search type 1, and the one at 50 belongs to
    // ShopB. The upper case user name still matches "shopa".
    const auto prev = PreviousCompleteRun(db, "SHOPA", "钢琴", 0, At(60));
    ASSERT_TRUE(prev.has_value());
    EXPECT_NEAR(prev->StartTime, At(0), 1e-9);
    // A bound equal to a run's start excludes that run, so the bound is strict.
    EXPECT_FALSE(PreviousCompleteRun(db, "ShopA", "钢琴", 0, At(0)).has_value());
    // Search type 1 picks out the run at 40 that the previous query passed over.
    EXPECT_NEAR(PreviousCompleteRun(db, "ShopA", "钢琴", 1, At(60))->StartTime, At(40), 1e-9);
}

TEST(RunLog, OldFileGetsTheTableOnOpenAndAReadOnlyOneReadsWithoutIt) {
    TempDir dir;
    {
        RankStore store(dir.path());
        ASSERT_TRUE(store.OpenRankStore()) << store.OpenError();
        Sight(store.Recording(), At(0), "1", 5, 1);
        // Dropping the table leaves a file shaped like one written before the run log existed.
        store.Recording().Exec("DROP TABLE SearchRuns");
    }
    {
        // An older build's file: reopening adds the table and runs no schema statement.
        RankStore store(dir.path());
        ASSERT_TRUE(store.OpenRankStore()) << store.OpenError();
        // Adding the missing log table on open is not counted among the executed schema
        // statements.
        EXPECT_TRUE(store.ExecutedStatements().empty());
        EXPECT_TRUE(HasRunLog(store.Analysis()));
        store.Recording().Exec("DROP TABLE SearchRuns");
    }
    // With the file read-only on disk, the opener cannot add the table back. The reads below must
    // therefore cope without it.
    std::filesystem::permissions(dir.file(RankStore::kFileName), std::filesystem::perms::owner_read,
                                 std::filesystem::perm_options::replace);
    SqliteDb db;
    db.OpenReadOnly(dir.file(RankStore::kFileName));
    EXPECT_FALSE(HasRunLog(db));
    EXPECT_TRUE(ReadSearchRuns(db, {}).empty());
    TTrendQuery query;
    query.KeyWord = "钢琴";
    // With no log to read, the trend groups the lone sighting into a run of its own. That gives
    // one seen point whose run is marked not logged.
    const auto trend = LoadTrend(db, query);
    ASSERT_EQ(trend.Points.size(), 1u);
    EXPECT_EQ(trend.Points[0].State, TrendState::Seen);
    EXPECT_FALSE(trend.Runs[0].Logged);
}

// A log made before the confirmation's columns: opening adds them (the nine tables stay as
// they are), its rows read as runs that confirmed nothing, and a read-only copy without
// them still reads.
TEST(RunLog, OlderLogGainsTheConfirmationColumns) {
    TempDir dir;
    {
        RankStore store(dir.path());
        ASSERT_TRUE(store.OpenRankStore()) << store.OpenError();
        auto& db = store.Recording();
        db.Exec("DROP TABLE SearchRuns");
        // Recreates the table from the log's first statement alone, which lacks the confirmation
        // columns, as the next check shows.
        db.Exec(RunLogStatements()[0]);
        EXPECT_FALSE(RunLogHasColumn(db, "ConfirmsRun"));
        WriteSearchRun(db, LogRow(0, 1));
        const auto runs = ReadSearchRuns(db, {});
        ASSERT_EQ(runs.size(), 1u);
        // With the column absent, a run reads as confirming no other run.
        EXPECT_EQ(runs[0].ConfirmsRun, 0);
        EXPECT_TRUE(PreviousCompleteRun(db, "shopa", "钢琴", 0, At(5)).has_value());
    }
    // The copy is taken before the reopen below adds the columns, so it keeps the older layout.
    std::filesystem::copy_file(dir.file(RankStore::kFileName), dir.file("older.db"));
    {
        RankStore store(dir.path());
        ASSERT_TRUE(store.OpenRankStore()) << store.OpenError();
        EXPECT_TRUE(store.ExecutedStatements().empty());
        auto& db = store.Recording();
        for (const auto& added : RunLogAddedColumns())
            EXPECT_TRUE(RunLogHasColumn(db, added.Name)) << added.Name;
        // This run points at the first run's Idx and has a failed page. It bears nothing out, so
        // the first run reads as unconfirmed. After that, PreviousCompleteRun finds no run: the
        // first is unconfirmed and this one is incomplete.
        auto confirming = LogRow(2, 3, {2});
        confirming.ConfirmsRun = ReadSearchRuns(db, {}).at(0).Idx;
        WriteSearchRun(db, confirming);
        const auto runs = ReadSearchRuns(db, {});
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_FALSE(runs[0].Confirmed);
        EXPECT_TRUE(runs[0].Unconfirmed); // its confirming search bore nothing out
        EXPECT_EQ(runs[1].ConfirmsRun, runs[0].Idx);
        EXPECT_FALSE(PreviousCompleteRun(db, "shopa", "钢琴", 0, At(5)).has_value());
    }
    std::filesystem::permissions(dir.file("older.db"), std::filesystem::perms::owner_read,
                                 std::filesystem::perm_options::replace);
    SqliteDb older;
    older.OpenReadOnly(dir.file("older.db"));
    ASSERT_EQ(ReadSearchRuns(older, {}).size(), 1u);
    // LastCompleteRuns, asked for up to 20 runs, still reads the older, unwritable copy and finds
    // its single run.
    EXPECT_TRUE(LastCompleteRuns(older, "shopa", "钢琴", 0, At(5), 20).size() == 1u);
}

// The trend leaves out a first look that its confirming search did not bear out, with its
// sightings; the confirming search stands in its place.
TEST(RunLog, TrendShowsTheConfirmingSearchInsteadOfAnUnconfirmedOne) {
    TempDir dir;
    RankStore store(dir.path());
    ASSERT_TRUE(store.OpenRankStore()) << store.OpenError();
    auto& db = store.Recording();
    WriteSearchRun(db, LogRow(0, 2));
    Sight(db, At(1), "1", 3, 1);
    // WriteSearchRun returns the new run's Idx, which the confirming run below refers to.
    const auto first = WriteSearchRun(db, LogRow(60, 62)); // goods 1 seen at 40: a glitch
    Sight(db, At(61), "1", 40, 1);
    auto confirming = LogRow(63, 65);
    confirming.ConfirmsRun = first;
    WriteSearchRun(db, confirming);
    Sight(db, At(64), "1", 4, 1);

    TTrendQuery query;
    query.KeyWord = "钢琴";
    const auto trend = LoadTrend(store.Analysis(), query);
    std::vector<std::string> lines;
    for (const auto& p : trend.Points)
        lines.push_back(TrendCsvLine(trend, p));
    // The run at minute 60 and its rank 40 sighting are absent. The confirming run at 63 appears
    // in its place, with rank 4.
    EXPECT_EQ(lines, (std::vector<std::string>{"2026-03-01 00:00:00,1,3,1,seen\r\n",
                                               "2026-03-01 01:03:00,1,4,1,seen\r\n"}));
    ASSERT_EQ(trend.Goods.size(), 1u);
    EXPECT_EQ(trend.Goods[0].Band, 1);
}

TEST(RunLog, OldSightingsGroupIntoRuns) {
    struct Row {
        double seconds;
        int rank;
        int page;
        const char* user;
    };
    struct Case {
        const char* rule;
        std::vector<Row> rows;
        std::vector<std::size_t> runOf;
    };
    // The splits the cases expect are these. A rank that does not grow starts a new run. A 6
    // second pause on page 1 splits, while on page 3 a 44 second pause does not and a 46 second
    // one does. Sellers whose names differ only in letter case share a run.
    const std::vector<Case> cases = {
        {"ranks_grow_within_a_run", {{0, 3, 1, "a"}, {1, 9, 1, "a"}, {2, 40, 1, "a"}}, {0, 0, 0}},
        {"rank_not_growing_starts_a_run",
         {{0, 9, 1, "a"}, {1, 9, 1, "a"}, {2, 3, 1, "a"}},
         {0, 1, 2}},
        {"same_page_pause_over_limit", {{0, 3, 1, "a"}, {6, 9, 1, "a"}}, {0, 1}},
        {"later_pages_allow_longer_pauses", {{0, 3, 1, "a"}, {44, 100, 3, "a"}}, {0, 0}},
        {"later_pages_still_bounded", {{0, 3, 1, "a"}, {46, 100, 3, "a"}}, {0, 1}},
        {"sellers_group_apart_letter_case_aside",
         {{0, 3, 1, "ShopA"}, {0.1, 2, 1, "b"}, {0.2, 8, 1, "shopa"}, {0.3, 5, 1, "B"}},
         {0, 1, 0, 1}},
    };
    for (const auto& c : cases) {
        std::vector<TSighting> rows;
        for (const auto& r : c.rows) {
            TSighting s;
            s.DateTime = At(0, r.seconds);
            s.GoodIdx = r.rank;
            s.PageIdx = r.page;
            s.UserName = r.user;
            rows.push_back(s);
        }
        // The pointers are taken only after rows is filled, since a later push_back could move the
        // elements.
        std::vector<const TSighting*> pointers;
        for (const auto& s : rows)
            pointers.push_back(&s);
        std::vector<std::size_t> runOf;
        // runOf receives, for each sighting, the index of the run it was placed in.
        const auto runs = GroupOldSightings(pointers, &runOf);
        EXPECT_EQ(runOf, c.runOf) << c.rule;
        for (const auto& run : runs)
            EXPECT_FALSE(run.Logged || run.Complete) << c.rule;
    }
}

TEST(RunLog, TrendStatesPerRunAndGoods) {
    TempDir dir;
    RankStore store(dir.path());
    ASSERT_TRUE(store.OpenRankStore()) << store.OpenError();
    auto& db = store.Recording();
    // An old sighting before the log existed, then four logged runs.
    Sight(db, At(0), "1", 5, 1);
    WriteSearchRun(db, LogRow(60, 62));
    Sight(db, At(61), "1", 3, 1);
    Sight(db, At(61, 30), "2", 50, 2);
    // A complete run with no sightings makes every goods of the seller not-found at 02:00.
    WriteSearchRun(db, LogRow(120, 122)); // neither seen: both surely absent
    // Page 2 failed here. Goods 1 is seen on page 1, but goods 2 and 7, not seen, read unknown
    // rather than not-found.
    WriteSearchRun(db, LogRow(180, 182, {2}));
    Sight(db, At(181), "1", 4, 1); // seen on page 1, page 2 failed: goods 2 unknown
    WriteSearchRun(db, LogRow(240, 242, {}, false, "ShopB"));
    // The ShopB sighting falls outside the query's user. The ShopA sighting in that run still
    // gives goods 7 its only seen point, at 04:00.
    Sight(db, At(241), "9", 1, 1, "ShopB");
    Sight(db, At(241), "7", 2, 1, "ShopA"); // another monitored seller's goods, seen

    TTrendQuery query;
    query.KeyWord = "钢琴";
    query.UserName = "shopa";
    const auto trend = LoadTrend(store.Analysis(), query);
    ASSERT_EQ(trend.Goods.size(), 3u);
    std::vector<std::string> lines;
    for (const auto& p : trend.Points)
        lines.push_back(TrendCsvLine(trend, p));
    const std::vector<std::string> expected = {
        "2026-03-01 00:00:00,1,5,1,seen\r\n",
        "2026-03-01 00:00:00,2,,,unknown\r\n", // an old run watched ShopA
        "2026-03-01 00:00:00,7,,,unknown\r\n",   "2026-03-01 01:00:00,1,3,1,seen\r\n",
        "2026-03-01 01:00:00,2,50,2,seen\r\n",   "2026-03-01 01:00:00,7,,,not-found\r\n",
        "2026-03-01 02:00:00,1,,,not-found\r\n", "2026-03-01 02:00:00,2,,,not-found\r\n",
        "2026-03-01 02:00:00,7,,,not-found\r\n", "2026-03-01 03:00:00,1,4,1,seen\r\n",
        "2026-03-01 03:00:00,2,,,unknown\r\n",   "2026-03-01 03:00:00,7,,,unknown\r\n",
        "2026-03-01 04:00:00,7,2,1,seen\r\n",
    };
    EXPECT_EQ(lines, expected);
    // PagesCovered matches the page limit of 3 set by LogRow.
    EXPECT_EQ(trend.PagesCovered, 3);
    EXPECT_EQ(trend.PageSize, 44);
    // Points[5] is goods 7 at 01:00. JSON keeps the milliseconds and writes null for the missing
    // rank and page.
    EXPECT_EQ(
        TrendJsonLine(trend, trend.Points[5]),
        R"({"Time":"2026-03-01 01:00:00:000","GoodId":"7","GoodIdx":null,"PageIdx":null,"State":"not-found"})");

    // Narrowing to goods 2 between minutes 90 and 200 leaves the runs at 120 (complete, not seen)
    // and 180 (page 2 failed).
    query.GoodId = "2";
    query.From = At(90);
    query.To = At(200);
    const auto one = LoadTrend(store.Analysis(), query);
    std::vector<std::string> states;
    for (const auto& p : one.Points)
        states.push_back(TrendStateText(p.State));
    EXPECT_EQ(states, (std::vector<std::string>{"not-found", "unknown"}));
}

// Sightings deleted after a complete run (the history page's deletion) leave the run log
// claiming more own goods than remain: what is missing is unknown, never "not found".
TEST(RunLog, DeletedSightingsMakeTheirRunUnknown) {
    TempDir dir;
    RankStore store(dir.path());
    ASSERT_TRUE(store.OpenRankStore()) << store.OpenError();
    auto& db = store.Recording();
    // Each run claims 2 own goods, and both are recorded: goods 1 at rank 2 and goods 2 at rank
    // 10.
    for (const int start : {0, 60}) {
        auto run = LogRow(start, start + 2);
        run.OwnCount = 2;
        WriteSearchRun(db, run);
        Sight(db, At(start + 1), "1", 2, 1);
        Sight(db, At(start + 1, 10), "2", 10, 1);
    }
    // Only the first run's goods 2 row is older than 00:30, so only that sighting is removed.
    db.Exec("DELETE FROM TopInfo WHERE GoodId = '2' AND GoodIdx = 10 AND DateTime < '2026-03-01 "
            "00:30'");

    TTrendQuery query;
    query.KeyWord = "钢琴";
    query.UserName = "shopa";
    const auto trend = LoadTrend(store.Analysis(), query);
    std::vector<std::string> lines;
    for (const auto& p : trend.Points)
        lines.push_back(TrendCsvLine(trend, p));
    const std::vector<std::string> expected = {
        "2026-03-01 00:00:00,1,2,1,seen\r\n",
        "2026-03-01 00:00:00,2,,,unknown\r\n", // its sighting was deleted, not missed
        "2026-03-01 01:00:00,1,2,1,seen\r\n",
        "2026-03-01 01:00:00,2,10,1,seen\r\n",
    };
    EXPECT_EQ(lines, expected);
}

} // namespace
} // namespace sorvex
