#include "core/history/bound_query.h"
#include "core/history/history_bands.h"
#include "core/history/history_dates.h"
#include "core/history/history_query.h"
#include "core/store/rank_store.h"
#include "core/store/sqlite_db.h"
#include "core/support/errors.h"
#include "support/history_db_generator.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace sorvex {
namespace {

using test::TempDir;

// Every cell of two tables, with its type.
void ExpectSameRows(const ResultTable& actual, const ResultTable& expected,
                    const std::string& label) {
    ASSERT_EQ(actual.RowCount(), expected.RowCount()) << label;
    ASSERT_EQ(actual.ColumnCount(), expected.ColumnCount()) << label;
    for (size_t r = 0; r < expected.RowCount(); ++r) {
        for (size_t c = 0; c < expected.ColumnCount(); ++c) {
            ASSERT_EQ(actual.TypeAt(r, c), expected.TypeAt(r, c)) << label << " " << r << "," << c;
            ASSERT_EQ(actual.DisplayText(r, c), expected.DisplayText(r, c))
                << label << " " << r << "," << c;
        }
    }
}

ResultTable ReadOnOneConnection(SqliteDb& db, const TSqlStatement& filter) {
    auto rows = PrepareRows(db, HistoryStatement(filter));
    return ReadAll(rows, HistoryFields());
}

class HistoryBands : public ::testing::Test {
protected:
    void SetUp() override {
        test::THistoryDbOptions options;
        options.Rows = 6000;
        contents = test::GenerateHistoryDb(dir.path(), options);
        db.Open(dir.file(RankStore::kFileName));
        // Gaps in Idx, as deletions leave them, and a keyword with a quote.
        db.Exec("delete from topinfo where idx % 7 = 0 or idx between 2000 and 2600");
        db.Exec("update topinfo set keyword = 'it''s' where idx % 5 = 1");
    }

    TempDir dir;
    test::THistoryDbContents contents;
    SqliteDb db;
};

// Whatever way a filter's rows are read — one connection, bands on a full walk, bands
// after an index showed the filter selects much — they are the statement's rows in its
// order.
TEST_F(HistoryBands, RowsAreExactlyTheStatementsWhicheverWayTheyAreRead) {
    struct Case {
        const char* label;
        THistoryFilterBoxes boxes;
        bool banded;
    };
    std::vector<Case> cases(7);
    cases[0] = {"no filter", {}, true};
    cases[1] = {"keyword with a quote, no index", {}, true};
    cases[1].boxes.KeyWord = "it's";
    cases[2] = {"most of the year through the date index", {}, true};
    cases[2].boxes.StartDate = TodayDate() - 300;
    cases[2].boxes.EndDate = TodayDate() + 1;
    cases[3] = {"a few days of one IM name", {}, false};
    cases[3].boxes.UserName = contents.UserNames[1];
    cases[3].boxes.StartDate = TodayDate() - 3;
    cases[3].boxes.EndDate = TodayDate() + 1;
    cases[4] = {"one goods id", {}, false};
    cases[4].boxes.GoodId = contents.GoodIds[2];
    cases[5] = {"nothing matches", {}, true};
    cases[5].boxes.KeyWord = "no such' keyword";
    cases[6] = {"a keyword over most of the year", {}, true};
    cases[6].boxes.KeyWord = contents.KeyWords[3];
    cases[6].boxes.StartDate = TodayDate() - 300;
    cases[6].boxes.EndDate = TodayDate() + 1;

    const bool canBand = std::thread::hardware_concurrency() >= 2;
    db.Exec("begin");
    for (const Case& c : cases) {
        const TSqlStatement filter = BuildHistoryFilter(c.boxes);
        const ResultTable expected = ReadOnOneConnection(db, filter);
        const ResultTable rows = ReadHistoryRows(db, c.boxes, 1000);
        ExpectSameRows(rows, expected, c.label);
        if (canBand && expected.RowCount() > 0) {
            EXPECT_EQ(rows.PartCount() > 1, c.banded) << c.label;
        }
        // Below the size that pays for bands, one connection reads.
        EXPECT_LE(ReadHistoryRows(db, c.boxes).PartCount(), 1u) << c.label;
        // The one statement a stream reads with: a walk where bands would be read, the
        // filter by Idx otherwise.
        for (const std::int64_t minRows : {std::int64_t{1000}, kBandedLoadMinRows}) {
            auto one = PrepareRows(db, HistoryReadStatement(db, c.boxes, minRows));
            ExpectSameRows(ReadAll(one, HistoryFields()), expected, c.label);
        }
    }
    db.Exec("commit");

    // Bands of any width and count, edges beyond the rows included; the widest ranges
    // make many bands per connection, rows and no rows in turn.
    const TSqlStatement all = BuildHistoryFilter({});
    const ResultTable expected = ReadOnOneConnection(db, all);
    for (const auto& [low, high, workers] : {std::tuple{-5, 7000, 3u},
                                             {1, 6000, 1u},
                                             {2100, 2100, 2u},
                                             {0, 3, 4u},
                                             {-100000, 100000, 1u},
                                             {-100000, 100000, 2u}}) {
        const auto bands =
            ReadHistoryBands(dir.file(RankStore::kFileName), all, low, high, workers);
        ASSERT_TRUE(bands.has_value());
        auto part = PrepareRows(db, {HistoryStatement({" where idx >= ? and idx <= ?", {}}).Sql,
                                     {std::int64_t{low}, std::int64_t{high}}});
        ExpectSameRows(*bands, ReadAll(part, HistoryFields()),
                       std::to_string(low) + ".." + std::to_string(high));
    }
}

// The page's query reads a table spanning many Idx values in bands: the statement's rows
// and both counts, and the analysis connection is back out of its read transaction.
TEST_F(HistoryBands, QueryHistoryReadsAWideTableInBands) {
    // Past every Idx in use, so no update meets a row not yet moved: about 300,000 values.
    db.Exec("update topinfo set idx = 1000000 + idx * 50");
    RankStore store(dir.path());
    ASSERT_TRUE(store.OpenRankStore()) << store.OpenError();
    const THistoryResult result = QueryHistory(store, {});
    const ResultTable expected = ReadOnOneConnection(db, BuildHistoryFilter({}));
    ExpectSameRows(result.Rows, expected, "every row");
    EXPECT_EQ(result.RecordCount, static_cast<std::int64_t>(expected.RowCount()));
    if (std::thread::hardware_concurrency() >= 2) {
        EXPECT_GT(result.Rows.PartCount(), 1u);
    }
    auto goods = db.Prepare("select count(distinct goodid) from topinfo");
    ASSERT_TRUE(goods.Step());
    EXPECT_EQ(result.GoodCount, goods.ColumnInt64(0));
    EXPECT_FALSE(store.Analysis().InTransaction());
}

// A writer waiting to commit (holding the pending lock) keeps new readers out. The bands
// must then give way at once — waiting would wait on the caller's own lock — and the
// writer commits once the caller is done.
TEST_F(HistoryBands, GiveWayToAWriterWaitingToCommit) {
    const std::string file = dir.file(RankStore::kFileName);
    db.Exec("begin");
    {
        auto st = db.Prepare("select count(*) from topinfo");
        ASSERT_TRUE(st.Step()); // the shared lock is now held
    }
    SqliteDb writer;
    writer.Open(file);
    writer.Exec("begin immediate");
    writer.Exec("insert into topinfo(GoodId, KeyWord) values('1', 'late')");
    auto commit = std::async(std::launch::async, [&writer] { writer.Exec("commit"); });

    // Wait until the writer holds its pending lock: a new reader is then refused.
    SqliteDb probe;
    probe.OpenReadOnly(file);
    sqlite3_busy_timeout(probe.Handle(), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    bool pending = false;
    while (!pending && std::chrono::steady_clock::now() < deadline) {
        pending = sqlite3_exec(probe.Handle(), "select count(*) from keywords", nullptr, nullptr,
                               nullptr) == SQLITE_BUSY;
        if (!pending) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(pending);

    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(ReadHistoryBands(file, BuildHistoryFilter({}), 1, 6000, 2).has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    // The caller then reads the rows itself, under its own lock, in one walk.
    const ResultTable rows = ReadHistoryRows(db, {}, 1000);
    EXPECT_EQ(rows.PartCount(), 1u);
    ExpectSameRows(rows, ReadOnOneConnection(db, BuildHistoryFilter({})), "given way");
    db.Exec("commit");

    ASSERT_NO_THROW(commit.get());
    auto st = db.Prepare("select count(*) from topinfo where keyword = 'late'");
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.ColumnInt(0), 1);
}

// The rows are those the caller's connection sees, even where that differs from the
// file's last commit: the caller's own changes not yet committed, or a file in WAL mode,
// where a writer can commit while the caller holds its read transaction.
TEST_F(HistoryBands, RowsAreTheCallersStateOfTheFile) {
    const std::string file = dir.file(RankStore::kFileName);
    const TSqlStatement all = BuildHistoryFilter({});

    db.Exec("begin");
    db.Exec("update topinfo set keyword = 'not committed' where idx % 3 = 0");
    ExpectSameRows(ReadHistoryRows(db, {}, 1000), ReadOnOneConnection(db, all),
                   "the caller's own change");
    db.Exec("rollback");

    db.Exec("PRAGMA journal_mode=WAL");
    db.Exec("begin");
    {
        auto st = db.Prepare("select count(*) from topinfo");
        ASSERT_TRUE(st.Step()); // the caller's state of the file is now fixed
    }
    SqliteDb writer;
    writer.Open(file);
    writer.Exec("delete from topinfo where idx % 2 = 0");
    ExpectSameRows(ReadHistoryRows(db, {}, 1000), ReadOnOneConnection(db, all),
                   "a commit after the caller's first read, in WAL mode");
    db.Exec("commit");
}

// Asked again, a filter read before reads the rows of the file as it is now, whoever
// changed it and however.
TEST_F(HistoryBands, RowsFollowTheFileAfterTheFilterWasReadBefore) {
    const std::string file = dir.file(RankStore::kFileName);
    // The newest rows all of one IM name: its last month lies close together in Idx.
    db.Exec("update topinfo set username = (select username from topinfo where idx = "
            "(select max(idx) from topinfo)) where idx > 5000");
    THistoryFilterBoxes lastMonth;
    {
        auto newest =
            db.Prepare("select username from topinfo where idx = (select max(idx) from topinfo)");
        ASSERT_TRUE(newest.Step());
        lastMonth.UserName = newest.ColumnText(0);
    }
    lastMonth.StartDate = TodayDate() - 30;
    lastMonth.EndDate = TodayDate() + 1;
    struct Read {
        const char* label;
        THistoryFilterBoxes boxes;
        std::int64_t minRows;
    };
    const Read reads[] = {{"every row", {}, 1000},
                          {"one IM name's last month", lastMonth, kBandedLoadMinRows}};

    SqliteDb writer;
    writer.Open(file);
    // A copy of the newest row above every Idx in use, or of the oldest row below them.
    auto copyRow = [&](SqliteDb& to, bool newer) {
        to.Exec(std::string("insert into topinfo(idx, goodid, username, datetime, searchtype) "
                            "select ") +
                (newer ? "null" : "idx - 10") +
                ", goodid, username, datetime, searchtype from topinfo where idx = (select " +
                (newer ? "max" : "min") + "(idx) from topinfo)");
    };
    struct Case {
        const char* label;
        std::function<void()> change; // committed before the transaction that reads
        std::function<void()> changeInside;
    };
    const Case cases[] = {
        {"nothing changed", [] {}, [] {}},
        {"another connection added a newer row", [&] { copyRow(writer, true); }, [] {}},
        {"another connection added an older row", [&] { copyRow(writer, false); }, [] {}},
        {"this connection added a newer row", [&] { copyRow(db, true); }, [] {}},
        {"this connection's row not yet committed", [] {}, [&] { copyRow(db, true); }},
        {"another connection added a row, in WAL mode",
         [&] {
             db.Exec("PRAGMA journal_mode=WAL");
             copyRow(writer, true);
         },
         [] {}},
    };
    for (const Case& c : cases) {
        db.Exec("begin");
        for (const Read& r : reads) {
            const TSqlStatement filter = BuildHistoryFilter(r.boxes);
            ExpectSameRows(ReadHistoryRows(db, r.boxes, r.minRows), ReadOnOneConnection(db, filter),
                           r.label);
            // Read as a walk of an Idx range, which a change may widen.
            EXPECT_NE(HistoryReadStatement(db, r.boxes, r.minRows).Sql.find("not indexed"),
                      std::string::npos)
                << r.label;
        }
        db.Exec("commit");
        c.change();
        db.Exec("begin");
        c.changeInside();
        for (const Read& r : reads) {
            const std::string label = std::string(r.label) + ", " + c.label;
            const ResultTable expected = ReadOnOneConnection(db, BuildHistoryFilter(r.boxes));
            ExpectSameRows(ReadHistoryRows(db, r.boxes, r.minRows), expected, label);
            auto one = PrepareRows(db, HistoryReadStatement(db, r.boxes, r.minRows));
            ExpectSameRows(ReadAll(one, HistoryFields()), expected, label);
        }
        db.Exec("rollback");
    }
}

// One IM name's latest weeks lie close together in Idx: their range is walked (in bands
// once there are a few thousand rows) instead of found row by row through the index. A
// sighting of the range stored long before the others (a low Idx) widens the range; the
// rows stay the statement's either way.
TEST(HistoryRangeWalk, RowsAreTheStatementsAroundTheNewestRows) {
    TempDir dir;
    test::THistoryDbOptions options;
    options.Rows = 50000; // two months of one IM name: a few thousand rows, under an eighth
    const test::THistoryDbContents contents = test::GenerateHistoryDb(dir.path(), options);
    SqliteDb db;
    db.Open(dir.file(RankStore::kFileName));
    struct Case {
        const char* label;
        int fromDay; // days before today
        int toDay;
        int searchType;
        bool banded;
        bool bandedOnceMoved; // after the oldest row of the IM name moved to last week
    };
    const Case cases[] = {
        {"the last two months of one IM name, 所有宝贝", 60, -1, 1, true, false},
        {"the last week, every search type", 7, -1, 0, false, false},
        {"two months in the middle of the year", 240, 178, 2, true, true},
        {"a day without sightings", 500, 499, 0, false, false},
    };
    const bool canBand = std::thread::hardware_concurrency() >= 2;
    for (const bool oldRowMoved : {false, true}) {
        if (oldRowMoved) {
            // The oldest sighting of the first IM name now falls on last week.
            db.Exec("update topinfo set DateTime = '" + DateToText(TodayDate() - 7) +
                    " 10:00:00:000', SearchType = 0 where idx = (select min(idx) from topinfo "
                    "where username = (select username from topinfo where idx = "
                    "(select max(idx) from topinfo)))");
        }
        db.Exec("begin");
        for (const Case& c : cases) {
            THistoryFilterBoxes boxes;
            boxes.UserName = contents.UserNames[0];
            boxes.SearchTypeIndex = c.searchType;
            boxes.StartDate = TodayDate() - c.fromDay;
            boxes.EndDate = TodayDate() - c.toDay;
            const std::string label = std::string(c.label) + (oldRowMoved ? ", old row moved" : "");
            const ResultTable expected = ReadOnOneConnection(db, BuildHistoryFilter(boxes));
            const ResultTable rows = ReadHistoryRows(db, boxes);
            ExpectSameRows(rows, expected, label);
            if (canBand && expected.RowCount() > 0) {
                EXPECT_EQ(rows.PartCount() > 1, oldRowMoved ? c.bandedOnceMoved : c.banded)
                    << label;
            }
            auto one = PrepareRows(db, HistoryReadStatement(db, boxes));
            ExpectSameRows(ReadAll(one, HistoryFields()), expected, label);
        }
        db.Exec("commit");
    }
}

} // namespace
} // namespace sorvex
