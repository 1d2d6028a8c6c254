// Loads for a thread of their own: the same rows and counts as the window's queries, and
// a stop flag that ends a statement, a wait for the file's lock and the band readers.
#include "core/history/history_bands.h"
#include "core/history/history_load.h"
#include "core/history/history_query.h"
#include "core/store/rank_store.h"
#include "core/store/sqlite_db.h"
#include "core/support/errors.h"
#include "support/history_db_generator.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace sorvex {
namespace {

using test::TempDir;

void ExpectSameResult(const THistoryResult& actual, const THistoryResult& expected,
                      const std::string& label) {
    EXPECT_EQ(actual.RecordCount, expected.RecordCount) << label;
    EXPECT_EQ(actual.GoodCount, expected.GoodCount) << label;
    EXPECT_EQ(actual.Status, expected.Status) << label;
    ASSERT_EQ(actual.Rows.RowCount(), expected.Rows.RowCount()) << label;
    ASSERT_EQ(actual.Rows.Columns(), expected.Rows.Columns()) << label;
    for (size_t r = 0; r < expected.Rows.RowCount(); ++r) {
        for (size_t c = 0; c < expected.Rows.ColumnCount(); ++c) {
            ASSERT_EQ(actual.Rows.TypeAt(r, c), expected.Rows.TypeAt(r, c)) << label;
            ASSERT_EQ(actual.Rows.DisplayText(r, c), expected.Rows.DisplayText(r, c))
                << label << " " << r << "," << c;
        }
    }
}

class HistoryLoad : public ::testing::Test {
protected:
    void SetUp() override {
        test::THistoryDbOptions options;
        options.Rows = 6000;
        options.Days = 20;
        contents = test::GenerateHistoryDb(dir.path(), options);
        store.OpenRankStore();
    }

    TempDir dir;
    test::THistoryDbContents contents;
    RankStore store{dir.path()};
    std::atomic<bool> stop{false};
};

TEST_F(HistoryLoad, ReadsWhatTheWindowsQueriesRead) {
    const TDateTime today = EncodeDate(2026, 12, 13);
    struct Case {
        const char* label;
        THistoryFilterBoxes boxes;
    };
    std::vector<Case> cases(4);
    cases[0] = {"every row", {}};
    cases[0].boxes.StartDate = today - 400;
    cases[0].boxes.EndDate = today + 400;
    cases[1] = {"one IM name, a week", cases[0].boxes};
    cases[1].boxes.UserName = contents.UserNames[0];
    cases[1].boxes.StartDate = NowDateTime() - 7;
    cases[2] = {"a keyword, nothing in range", cases[0].boxes};
    cases[2].boxes.KeyWord = contents.KeyWords[1];
    cases[2].boxes.EndDate = today - 399;
    cases[3] = {"never shown", cases[0].boxes};
    cases[3].boxes.UserName = contents.UserNames[1];
    cases[3].boxes.PageIdx = "1";
    for (const auto& [label, boxes] : cases) {
        ExpectSameResult(LoadHistory(store.FilePath(), boxes, stop), QueryHistory(store, boxes),
                         label);
        ExpectSameResult(LoadNeverShown(store.FilePath(), boxes, stop),
                         QueryNeverShown(store, boxes), std::string(label) + ", never shown");
    }
    // A refused value is refused before the file is opened.
    THistoryFilterBoxes refused;
    refused.GoodIdx = "第一";
    EXPECT_THROW(LoadHistory(dir.file("missing.db"), refused, stop), HistoryFilterError);
    EXPECT_THROW(LoadHistory(dir.file("missing.db"), {}, stop), DbError);
}

TEST_F(HistoryLoad, StopEndsAStatementAWaitAndTheBands) {
    // A statement that would count for hours stops once the flag turns.
    SqliteDb db;
    db.Open(":memory:");
    db.StopWhen(&stop);
    auto endless = std::async(std::launch::async, [&] {
        auto st = db.Prepare("with recursive n(i) as (select 1 union all select i + 1 from n) "
                             "select count(*) from n");
        st.Step();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    stop = true;
    EXPECT_THROW(endless.get(), DbError);
    // Without the checks the connection runs statements again.
    db.StopWhen(nullptr);
    EXPECT_EQ(db.Prepare("select 7").Step(), true);

    // A load waiting for a writer's lock ends as stopped, not as a locked file.
    stop = false;
    SqliteDb writer;
    writer.Open(store.FilePath());
    writer.Exec("begin exclusive");
    auto waiting = std::async(std::launch::async, [&] {
        return LoadHistory(store.FilePath(), THistoryFilterBoxes{}, stop);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    stop = true;
    EXPECT_THROW(waiting.get(), HistoryLoadStopped);
    writer.Exec("rollback");

    // Stopped before it began: nothing is opened or read.
    EXPECT_THROW(LoadNeverShown(dir.file("missing.db"), {}, stop), HistoryLoadStopped);
    // The band readers give up and say so.
    const TSqlStatement all = BuildHistoryFilter({});
    EXPECT_FALSE(ReadHistoryBands(store.FilePath(), all, 0, 1000000, 2, &stop));
    stop = false;
    const auto bands = ReadHistoryBands(store.FilePath(), all, 0, 1000000, 2, &stop);
    ASSERT_TRUE(bands);
    EXPECT_EQ(bands->RowCount(), 6000u);
}

// A commit waits for every reader of the file; the store's hook lets a reader of the same
// process stop in time, and keeps doing so after the connection reopened.
TEST_F(HistoryLoad, RecordingWaitLetsAReaderGo) {
    SqliteDb reader;
    int calls = 0;
    store.OnRecordingWait([&] {
        ++calls;
        reader.Exec("rollback");
    });
    for (int round = 1; round <= 2; ++round) {
        reader.Open(store.FilePath());
        reader.Exec("begin");
        auto count = reader.Prepare("select count(*) from topinfo");
        ASSERT_TRUE(count.Step());
        count.Reset(); // the transaction keeps the file's shared lock
        SqliteTransaction keyword(store.Recording());
        store.Recording().Exec("insert into TopInfo(GoodId, UserName) values('new', 'x')");
        keyword.Commit();
        EXPECT_EQ(calls, round);
        EXPECT_FALSE(reader.InTransaction());
        store.ConnectRecording();
    }
    EXPECT_EQ(CountHistoryRows(store, THistoryFilterBoxes{}), 6002);
}

} // namespace
} // namespace sorvex
