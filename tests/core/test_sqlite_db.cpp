// The transaction guard of the SQLite layer: what stays in the file after a commit, an
// exception, a failed commit and a connection that was reopened under the guard; a
// database written over a file; a connection opened for walking through a file, which
// reads many pages at a time; and one opened for rewriting a file, which writes its
// journal many pages at a time.
#include "core/store/sqlite_db.h"
#include "core/support/errors.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace sorvex {
namespace {

using test::TempDir;

class SqliteTransactionTest : public ::testing::Test {
protected:
    void SetUp() override {
        db.Open(dir.file("guard.db"));
        // The child rows' check waits for the commit, so a commit can be made to fail.
        db.Exec("PRAGMA foreign_keys=ON;"
                "create table parent(id integer primary key);"
                "create table child(pid integer references parent(id) "
                "deferrable initially deferred);");
    }

    int Rows(const char* table) {
        SqliteDb reader;
        reader.OpenReadOnly(dir.file("guard.db"));
        auto st = reader.Prepare(std::string("select count(*) from ") + table);
        return st.Step() ? st.ColumnInt(0) : -1;
    }

    TempDir dir;
    SqliteDb db;
};

TEST_F(SqliteTransactionTest, CommitKeepsAndAnExceptionRollsBack) {
    {
        SqliteTransaction transaction(db);
        db.Exec("insert into parent values(1)");
        EXPECT_TRUE(transaction.Open());
        transaction.Commit();
        EXPECT_FALSE(transaction.Open());
    }
    EXPECT_THROW(
        {
            SqliteTransaction transaction(db);
            db.Exec("insert into parent values(2)");
            throw std::runtime_error("the page failed half-way");
        },
        std::runtime_error);
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(Rows("parent"), 1);
    // Left without a commit and without an exception: rolled back all the same.
    {
        SqliteTransaction transaction(db);
        db.Exec("insert into parent values(3)");
    }
    EXPECT_EQ(Rows("parent"), 1);
}

TEST_F(SqliteTransactionTest, AFailedCommitThrowsAndTheGuardRollsBack) {
    {
        SqliteTransaction transaction(db);
        db.Exec("insert into child values(7)"); // no parent 7
        try {
            transaction.Commit();
            FAIL() << "the commit should fail";
        } catch (const DbError& e) {
            EXPECT_NE(std::string(e.what()).find("FOREIGN KEY"), std::string::npos) << e.what();
        }
        // The failed commit left the transaction open for the guard to end.
        EXPECT_TRUE(transaction.Open());
        EXPECT_TRUE(db.InTransaction());
    }
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(Rows("child"), 0);
    // The connection goes on taking transactions.
    SqliteTransaction next(db);
    db.Exec("insert into parent values(7); insert into child values(7)");
    next.Commit();
    EXPECT_EQ(Rows("child"), 1);
}

TEST_F(SqliteTransactionTest, AReopenedConnectionIsNotTheGuards) {
    const auto first = db.Generation();
    SqliteTransaction stale(db);
    db.Close();
    EXPECT_EQ(db.Generation(), 0u);
    db.Open(dir.file("guard.db"));
    EXPECT_NE(db.Generation(), first);
    db.Exec("begin; insert into parent values(9)");
    EXPECT_FALSE(stale.Open());
    EXPECT_THROW(stale.Commit(), DbError);
    stale.Rollback(); // not its transaction: left alone
    EXPECT_TRUE(db.InTransaction());
    db.Exec("commit");
    EXPECT_EQ(Rows("parent"), 1);
}

// Writing one database over another file: what another connection of the file sees
// afterwards, and the cases where nothing may be written.
class SqliteReplaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        file.Open(dir.file("file.db"));
        file.Exec("create table t(v); insert into t values('old 1'), ('old 2')");
        copy.Open(dir.file("copy.db"));
        copy.Exec("create table t(v); create index ix_v on t(v); insert into t values('new')");
        other.Open(dir.file("file.db"));
    }

    static std::string Values(SqliteDb& db) {
        auto st = db.Prepare("select group_concat(v, ',') from t");
        return st.Step() ? st.ColumnRaw(0) : "";
    }

    TempDir dir;
    SqliteDb file, copy, other;
};

TEST_F(SqliteReplaceTest, AnotherConnectionSeesTheCopy) {
    EXPECT_EQ(Values(other), "old 1,old 2");
    ASSERT_TRUE(file.ReplaceWith(copy, file.DataVersion()));
    EXPECT_EQ(Values(other), "new");
    auto index = other.Prepare("select count(*) from sqlite_master where name = 'ix_v'");
    ASSERT_TRUE(index.Step());
    EXPECT_EQ(index.ColumnInt(0), 1);
    EXPECT_EQ(Values(file), "new");
}

TEST_F(SqliteReplaceTest, NothingIsWrittenOverAChangeOrPastAReader) {
    const auto version = file.DataVersion();
    other.Exec("insert into t values('written meanwhile')");
    EXPECT_FALSE(file.ReplaceWith(copy, version));
    EXPECT_EQ(Values(other), "old 1,old 2,written meanwhile");

    // A reader keeps its view: the writer gives up once its wait is over.
    file.SetBusyTimeout(50);
    SqliteTransaction reading(other);
    EXPECT_EQ(Values(other), "old 1,old 2,written meanwhile");
    EXPECT_THROW(file.ReplaceWith(copy, file.DataVersion()), DbError);
    reading.Commit();
    EXPECT_EQ(Values(other), "old 1,old 2,written meanwhile");
    auto check = other.Prepare("PRAGMA integrity_check");
    ASSERT_TRUE(check.Step());
    EXPECT_EQ(check.ColumnRaw(0), "ok");
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A rewriting connection whose cache is far smaller than its transaction writes pages of
// the file long before the commit, each time after syncing the journal. A process that
// dies there leaves a file that the next connection rolls back to the last commit, which
// needs every gathered journal record on the disk before any page it covers was written;
// one that dies after its commit leaves the whole transaction.
TEST(SqliteRewrite, AProcessDeadMidwayOrAfterTheCommitLeavesOneWholeState) {
    struct TCase {
        const char* Name;
        bool Commits;
        const char* Expected; // what every row's value is afterwards
    };
    const TCase cases[] = {
        {"dies in the transaction", false, "printf('%0500d', id)"},
        {"dies after the commit", true, "printf('%0700d', -id)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        const std::string path = dir.file("rewrite.db");
        {
            SqliteDb db;
            db.Open(path);
            db.Exec("create table t(id integer primary key, v); create index ix_v on t(v);"
                    "with recursive n(i) as (select 1 union all select i + 1 from n "
                    "where i < 2000) insert into t select i, printf('%0500d', i) from n");
        }
        const std::string before = FileBytes(path);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            SqliteDb db; // never closed: no rollback, as if the process were killed
            int status = 0;
            try {
                db.OpenForRewrite(path);
                db.Exec("PRAGMA cache_size=16; begin; "
                        "update t set v = printf('%0700d', -id);");
                if (c.Commits) db.Exec("commit");
            } catch (...) {
                status = 1;
            }
            _exit(status);
        }
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // Pages of the file were written before the process died.
        EXPECT_TRUE(FileBytes(path) != before);
        EXPECT_EQ(std::filesystem::exists(path + "-journal"), !c.Commits);

        SqliteDb db;
        db.Open(path);
        auto check = db.Prepare("PRAGMA integrity_check");
        ASSERT_TRUE(check.Step());
        EXPECT_EQ(check.ColumnRaw(0), "ok");
        auto rows = db.Prepare(std::string("select count(*) from t where v = ") + c.Expected);
        ASSERT_TRUE(rows.Step());
        EXPECT_EQ(rows.ColumnInt(0), 2000);
    }
}

} // namespace
} // namespace sorvex
