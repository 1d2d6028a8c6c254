// The ranking file under real process failures: a run killed inside its transaction, and
// a file the process may not write.
#include "core/search/keyword_list.h"
#include "core/store/rank_store.h"
#include "core/support/errors.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sorvex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Returns -1 when the query yields no row, so it can be told apart from a count of 0.
int CountRows(SqliteDb& db, const std::string& sql) {
    auto st = db.Prepare(sql);
    return st.Step() ? st.ColumnInt(0) : -1;
}

TEST(RankStoreProcess, KilledRunLeavesAConsistentFileWithoutItsRows) {
    TempDir dir;
    {
        RankStore store(dir.path());
        ASSERT_TRUE(store.OpenRankStore()) << store.OpenError();
        SqliteTransaction transaction(store.Recording());
        // One committed row, so the check after the crash can tell committed rows from the lost
        // ones.
        store.Recording().Exec("insert into TopInfo(GoodId, KeyWord) values('kept', 'a')");
        transaction.Commit();
    }
    // The child's spilled pages must grow the file past this size.
    const auto committedSize = fs::file_size(dir.file(RankStore::kFileName));

    // The child writes one byte after its inserts; the parent blocks on reading it.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        RankStore store(dir.path());
        // If the open fails, the child exits without writing, the parent's read gets end of file
        // and its assertion fails.
        if (!store.OpenRankStore()) _exit(3);
        // Harder than a real run: a tiny cache that may spill makes the run write its
        // pages into the file before the commit, so the kill leaves a half-written file
        // and a hot journal behind, not just an unwritten cache.
        store.Recording().Exec("PRAGMA cache_spill=ON");
        store.Recording().Exec("PRAGMA cache_size=5");
        SqliteTransaction run(store.Recording());
        auto st = store.Recording().Prepare(
            "insert into TopInfo(GoodId, GoodName, KeyWord) values(?, ?, 'lost')");
        // 3000 rows of 300 bytes each, about 900 KB, far more than a 5-page cache holds.
        for (int i = 0; i < 3000; ++i) {
            st.Bind(1, std::to_string(i)).Bind(2, std::string(300, 'x'));
            st.Run();
            st.Reset();
        }
        (void)!write(ready[1], "r", 1);
        // Waits inside the open transaction until it is killed.
        pause();
        _exit(0);
    }
    // The parent closes its write end, so the read sees end of file if the child dies early.
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the child did not reach its transaction";
    close(ready[0]);
    const fs::path journal = dir.file(std::string(RankStore::kFileName) + "-journal");
    EXPECT_TRUE(fs::exists(journal) && fs::file_size(journal) > 0);
    EXPECT_GT(fs::file_size(dir.file(RankStore::kFileName)), committedSize);
    // SIGKILL cannot be caught, so no destructor, rollback or commit runs in the child.
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    // Opening must roll back the hot journal and leave a file that passes the integrity check.
    RankStore store(dir.path());
    ASSERT_TRUE(store.OpenRankStore()) << store.OpenError();
    {
        auto check = store.Analysis().Prepare("PRAGMA integrity_check");
        ASSERT_TRUE(check.Step());
        EXPECT_EQ(check.ColumnText(0), "ok");
    }
    EXPECT_EQ(CountRows(store.Analysis(), "select count(*) from TopInfo where KeyWord='lost'"), 0);
    EXPECT_EQ(CountRows(store.Analysis(), "select count(*) from TopInfo where GoodId='kept'"), 1);
    // The recording connection takes new sightings as before.
    SqliteTransaction next(store.Recording());
    store.Recording().Exec("insert into TopInfo(GoodId) values('next')");
    next.Commit();
    // The kept row plus the new one.
    EXPECT_EQ(CountRows(store.Analysis(), "select count(*) from TopInfo"), 2);
}

// Runs check in a child process that cannot write files it does not own (root ignores
// permission bits, so a root run drops to "nobody"). Returns the child's failure text.
std::string InUnprivilegedChild(const std::function<std::string()>& check) {
    int out[2];
    if (pipe(out) != 0) return "pipe failed";
    const pid_t child = fork();
    if (child < 0) return "fork failed";
    if (child == 0) {
        close(out[0]);
        std::string result;
        // setgid comes before setuid, because after setuid the process can no longer change its
        // group.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            result = "cannot drop privileges";
        } else {
            try {
                result = check();
            } catch (const std::exception& e) {
                result = std::string("unexpected exception: ") + e.what();
            }
        }
        (void)!write(out[1], result.data(), result.size());
        _exit(0);
    }
    close(out[1]);
    std::string result;
    char buffer[256];
    // Reads until end of file, which comes when the child exits and its write end closes.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, n);
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child that did not exit normally is reported as a crash, with any partial text it wrote.
    if (!WIFEXITED(status)) return "the child crashed: " + result;
    return result;
}

// Removing write permission from the directory too stops SQLite from creating a journal beside the
// file.
void MakeReadOnly(const TempDir& dir) {
    chmod(dir.file(RankStore::kFileName).c_str(), 0444);
    chmod(dir.path().c_str(), 0555);
}

TEST(RankStoreProcess, ReadOnlyFileReadsButRefusesWrites) {
    TempDir dir;
    {
        RankStore store(dir.path());
        ASSERT_TRUE(store.OpenRankStore()) << store.OpenError();
        store.Recording().Exec("insert into KeyWords(UserName, KeyWord, Status) values('a','b',0)");
    }
    MakeReadOnly(dir);
    const std::string failure = InUnprivilegedChild([&]() -> std::string {
        RankStore store(dir.path());
        // An up-to-date file needs no write to open.
        if (!store.OpenRankStore()) return "open failed: " + store.OpenError();
        MemoryKeywordView view;
        TRunState run;
        KeywordList list(store, view, run);
        // Reads the row written above, which is committed because the Exec ran outside any
        // transaction.
        list.LoadKeywordList();
        if (list.AllUserNames() != std::vector<std::string>{"a"}) return "rows not read";
        view.wangWang.SetText("c");
        view.keyWord.SetText("d");
        try {
            // Saving must throw a DbError whose message contains "readonly".
            list.SavePair();
            return "the save did not fail";
        } catch (const DbError& e) {
            if (std::string(e.what()).find("readonly") == std::string::npos) {
                return std::string("unexpected message: ") + e.what();
            }
        }
        return {};
    });
    // Restores write permission so the temporary directory can be removed.
    chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(failure, "");
}

TEST(RankStoreProcess, ReadOnlyFileThatNeedsAnUpgradeFailsToOpen) {
    TempDir dir;
    {
        SqliteDb db;
        db.Open(dir.file(RankStore::kFileName));
        // A TopInfo with only two columns, so opening needs upgrade writes the read-only file
        // refuses.
        db.Exec("CREATE TABLE TopInfo( Idx Integer primary key,  GoodId varchar(32) NOT NULL)");
    }
    MakeReadOnly(dir);
    const std::string failure = InUnprivilegedChild([&]() -> std::string {
        RankStore store(dir.path());
        if (store.OpenRankStore()) return "open succeeded";
        if (store.OpenError().find("readonly") == std::string::npos) {
            return "unexpected message: " + store.OpenError();
        }
        // The failed batch must not leave a transaction open.
        if (store.Recording().InTransaction()) return "the batch stayed open";
        try {
            store.Analysis().Prepare("select 1");
            return "the analysis connection works";
        } catch (const DbError&) {
        }
        return {};
    });
    chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(failure, "");
}

} // namespace
} // namespace sorvex
