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
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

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

// Counts the sleeps SQLite asks of its default file system while alive: a statement waiting
// for another connection's lock sleeps between two tries of it, so each sleep is one more
// try of a waiting statement.
class LockTries {
public:
    LockTries() : base_(sqlite3_vfs_find(nullptr)), counting_(*base_) {
        counting_.zName = "sorvex-test-lock-tries";
        counting_.xSleep = [](sqlite3_vfs*, int microseconds) {
            LockTries& tries = *current_;
            {
                std::lock_guard lock(tries.mutex_);
                ++tries.count_;
            }
            tries.counted_.notify_all();
            return tries.base_->xSleep(tries.base_, microseconds);
        };
        current_ = this;
        sqlite3_vfs_register(&counting_, 1);
    }
    ~LockTries() { sqlite3_vfs_unregister(&counting_); }
    LockTries(const LockTries&) = delete;
    LockTries& operator=(const LockTries&) = delete;

    int Count() {
        std::lock_guard lock(mutex_);
        return count_;
    }
    // True once a statement waits for a lock (false after the limit).
    bool WaitForAWait(std::chrono::seconds limit) {
        std::unique_lock lock(mutex_);
        return counted_.wait_for(lock, limit, [this] { return count_ > 0; });
    }

private:
    static inline LockTries* current_ = nullptr;
    sqlite3_vfs* base_;
    sqlite3_vfs counting_;
    std::mutex mutex_;
    std::condition_variable counted_;
    int count_ = 0;
};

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
    // A statement that would count for hours stops once the flag turns; the flag turns
    // when the count has begun (its first row calls begun()).
    SqliteDb db;
    db.Open(":memory:");
    db.StopWhen(&stop);
    std::promise<void> begun;
    sqlite3_create_function(
        db.Handle(), "begun", 0, SQLITE_UTF8, &begun,
        [](sqlite3_context* context, int, sqlite3_value**) {
            static_cast<std::promise<void>*>(sqlite3_user_data(context))->set_value();
            sqlite3_result_int(context, 1);
        },
        nullptr, nullptr);
    auto endless = std::async(std::launch::async, [&] {
        auto st = db.Prepare("with recursive n(i) as (select begun() union all select i + 1 "
                             "from n) select count(*) from n");
        st.Step();
    });
    const bool counting =
        begun.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    stop = true;
    ASSERT_TRUE(counting);
    EXPECT_THROW(endless.get(), DbError);
    // Without the checks the connection runs statements again.
    db.StopWhen(nullptr);
    EXPECT_EQ(db.Prepare("select 7").Step(), true);

    // A load waiting for a writer's lock ends as stopped, not as a locked file, and ends
    // at once: at most the try under way when the flag turned follows it. (A wait that
    // ignored the flag would try on for the whole busy timeout, and then end as stopped.)
    stop = false;
    SqliteDb writer;
    writer.Open(store.FilePath());
    writer.Exec("begin exclusive");
    LockTries tries;
    auto waiting = std::async(std::launch::async, [&] {
        return LoadHistory(store.FilePath(), THistoryFilterBoxes{}, stop);
    });
    ASSERT_TRUE(tries.WaitForAWait(std::chrono::seconds(30)));
    const int triesBeforeTheStop = tries.Count();
    stop = true;
    EXPECT_THROW(waiting.get(), HistoryLoadStopped);
    EXPECT_LE(tries.Count() - triesBeforeTheStop, 1);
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
