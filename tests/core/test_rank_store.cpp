/*
 * Tests RankStore, which opens one SQLite file (kFileName in the given directory) through a
 * Recording connection used for writes and an Analysis connection used for reads, and creates or
 * upgrades the schema on open. OpenRankStore compares the file's tables and columns with the nine
 * CREATE statements kept in rank_schema.sql and records what it ran in ExecutedStatements;
 * Created, RunOnConnect and Pending expose the batch state. Helpers build older files by dropping
 * columns or whole tables from those statements. The cases cover the exact upgrade steps, GBK text
 * and text dates, the deferred count column, a failing batch, a file that is not a database,
 * refusal to close during a transaction and reads during a large open run.
 */
#include "core/store/rank_store.h"
#include "core/support/errors.h"
#include "core/support/gbk.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

namespace sorvex {
namespace {

using test::TempDir;

// The nine CREATE statements as the file format defines them, one per line.
std::vector<std::string> SchemaFromData() {
    // Keeps file order, because tests compare statement order; a missing file yields an empty
    // list, and the nine-statement assertion then fails.
    std::ifstream in(test::TestDataPath("rank_schema.sql"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

std::string Statement(const std::string& table) {
    for (const auto& s : SchemaFromData()) {
        // rfind at position 0 is a prefix test; the "(" right after the name stops one table name
        // matching a longer one that starts with it.
        if (s.rfind("CREATE TABLE " + table + "(", 0) == 0) return s;
    }
    // Returns an empty statement so the test continues with the failure recorded.
    ADD_FAILURE() << "no statement for " << table;
    return {};
}

// A CREATE statement without some of its columns, the shape older files have.
std::string WithoutColumns(std::string statement, const std::vector<std::string>& columns) {
    for (const auto& column : columns) {
        // Columns after the first appear as comma, two spaces, name, space; the trailing space
        // stops "BucketID" matching a longer name, and the first column cannot be removed this
        // way.
        const std::string key = ",  " + column + " ";
        const auto start = statement.find(key);
        EXPECT_NE(start, std::string::npos) << column;
        // Searches from start + 2 to skip this key's own comma. Example: removing B from "A int,
        // B int,  C int);" erases ",  B int" and leaves "A int,  C int);"; for the last column the
        // cut stops at ");", so the closing stays.
        auto end = statement.find(",  ", start + 2);
        if (end == std::string::npos) end = statement.find(");", start);
        statement.erase(start, end - start);
    }
    return statement;
}

// Writes through a plain SqliteDb that closes at scope end, so RankStore later finds a file it did
// not make.
void MakeFile(const TempDir& dir, const std::vector<std::string>& statements) {
    SqliteDb db;
    db.Open(dir.file(RankStore::kFileName));
    for (const auto& s : statements)
        db.Exec(s);
}

std::map<std::string, std::string> MasterTables(SqliteDb& db) {
    auto st = db.Prepare("select name, sql from sqlite_master where type='table'");
    std::map<std::string, std::string> out;
    while (st.Step())
        out[st.ColumnText(0)] = st.ColumnText(1);
    return out;
}

TEST(RankStore, NewFileHasExactlyTheNineTables) {
    TempDir dir;
    RankStore store(dir.path());
    ASSERT_TRUE(store.OpenRankStore()) << store.OpenError();
    EXPECT_TRUE(store.Created());
    // A fresh file leaves nothing queued for later.
    EXPECT_FALSE(store.RunOnConnect());

    const auto expected = SchemaFromData();
    ASSERT_EQ(expected.size(), 9u);
    // A new file runs exactly the nine statements, in file order.
    EXPECT_EQ(store.ExecutedStatements(), expected);

    // The run log, the reminder history and the shelf are the program's own tables, made
    // apart from the schema batch.
    auto tables = MasterTables(store.Analysis());
    // Each erase returns 1 only if the table exists, so these both assert that the four extra
    // tables exist and remove them before the comparison.
    ASSERT_EQ(tables.erase("SearchRuns"), 1u);
    ASSERT_EQ(tables.erase("HintLog"), 1u);
    ASSERT_EQ(tables.erase("ShelfGoods"), 1u);
    ASSERT_EQ(tables.erase("ShelfSightings"), 1u);
    ASSERT_EQ(tables.size(), 9u);
    for (const auto& statement : expected) {
        // 13 is the length of "CREATE TABLE "; the name runs up to the first "(".
        const auto name = statement.substr(13, statement.find('(') - 13);
        ASSERT_TRUE(tables.count(name)) << name;
        // sqlite_master keeps the statement without its final ";".
        EXPECT_EQ(tables.at(name) + ";", statement);
    }
    EXPECT_TRUE(ContainsName(store.Analysis().ColumnNames("GoodInfo"), "SaleCount"));

    // Opening the same file again finds nothing to do.
    RankStore again(dir.path());
    ASSERT_TRUE(again.OpenRankStore()) << again.OpenError();
    EXPECT_FALSE(again.Created());
    EXPECT_TRUE(again.ExecutedStatements().empty());
    EXPECT_FALSE(again.RunOnConnect());
}

struct UpgradeCase {
    const char* rule;
    std::vector<std::string> setup;
    std::vector<std::string> expected;
};

std::vector<UpgradeCase> UpgradeCases() {
    const auto all = SchemaFromData();
    const std::string goodInfo = Statement("GoodInfo"), topInfo = Statement("TopInfo");
    auto replaced = [&](const std::string& table, const std::string& statement) {
        std::vector<std::string> out;
        for (const auto& s : all) {
            // Swaps in a changed statement for one table and keeps the others in order.
            out.push_back(s.rfind("CREATE TABLE " + table + "(", 0) == 0 ? statement : s);
        }
        return out;
    };
    std::vector<UpgradeCase> cases;
    cases.push_back({"up_to_date_file_runs_nothing", all, {}});
    {
        // The same schema written all in lower case: table and column names count.
        std::vector<std::string> lower;
        // The whole schema is lower-cased and nothing may run, so the comparison of table and
        // column names ignores case.
        for (auto s : all) {
            for (auto& ch : s)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            lower.push_back(s);
        }
        cases.push_back({"lower_case_table_and_column_names_count", lower, {}});
    }
    cases.push_back({"missing_SaleCount_of_GoodInfo",
                     replaced("GoodInfo", WithoutColumns(goodInfo, {"SaleCount"})),
                     {"ALTER TABLE Goodinfo ADD SaleCount int(11) default NULL;"}});
    cases.push_back({"missing_GoodCat_and_SortType_runs_steps_2_and_7",
                     replaced("TopInfo", WithoutColumns(topInfo, {"GoodCat", "SortType"})),
                     {"ALTER TABLE Topinfo ADD GoodCat varchar(128) default NULL;",
                      "ALTER TABLE Topinfo ADD SortType int(11) default NULL;",
                      "Update Topinfo Set SortType=0;"}});
    cases.push_back({"missing_BucketID_adds_both_bucket_columns",
                     replaced("TopInfo", WithoutColumns(topInfo, {"BucketID", "BucketCell"})),
                     {"ALTER TABLE Topinfo ADD BucketID Int(11) default NULL;",
                      "ALTER TABLE Topinfo ADD BucketCell Int(11) default NULL;",
                      "Update Topinfo Set BucketID=0, BucketCell=0;"}});
    // The order is fixed by the upgrade steps, not by column order in the file; the exact strings
    // are compared, including the double space after ADD in the LeftTime step.
    cases.push_back(
        {"oldest_TopInfo_runs_steps_2_to_7_in_order",
         replaced("TopInfo", WithoutColumns(topInfo, {"GoodCat", "DsrScore", "LeftTime",
                                                      "AccountId", "Account", "LocType", "BucketID",
                                                      "BucketCell", "SortType"})),
         {"ALTER TABLE Topinfo ADD GoodCat varchar(128) default NULL;",
          "ALTER TABLE Topinfo ADD DsrScore varchar(16) default NULL;",
          "ALTER TABLE Topinfo ADD  LeftTime dateTime default NULL;",
          "ALTER TABLE Topinfo ADD AccountId varchar(128) default NULL;",
          "ALTER TABLE Topinfo ADD Account varchar(128) default NULL;",
          "ALTER TABLE Topinfo ADD LocType varchar(128) default NULL;",
          "ALTER TABLE Topinfo ADD BucketID Int(11) default NULL;",
          "ALTER TABLE Topinfo ADD BucketCell Int(11) default NULL;",
          "Update Topinfo Set BucketID=0, BucketCell=0;",
          "ALTER TABLE Topinfo ADD SortType int(11) default NULL;",
          "Update Topinfo Set SortType=0;"}});
    // Keeps only the first five statements; the four missing side tables are created in step
    // order, not file order.
    cases.push_back({"missing_side_tables_are_created_in_step_order",
                     {all[0], all[1], all[2], all[3], all[4]},
                     {Statement("KeyWordCategory"), Statement("CountInfo"), Statement("ShopInfo"),
                      Statement("MsgInfo")}});
    // A missing main table is not repaired; only the side tables come back.
    cases.push_back({"missing_TopInfo_is_not_repaired",
                     {all[0], all[2], all[3], all[4], all[5], all[6], all[7], all[8]},
                     {}});
    return cases;
}

// Each case gets its own directory; SCOPED_TRACE puts the case's rule on any failure.
TEST(RankStore, UpgradesRunExactlyTheNeededSteps) {
    for (const auto& c : UpgradeCases()) {
        SCOPED_TRACE(c.rule);
        TempDir dir;
        MakeFile(dir, c.setup);
        RankStore store(dir.path());
        ASSERT_TRUE(store.OpenRankStore()) << store.OpenError();
        EXPECT_FALSE(store.Created());
        EXPECT_EQ(store.ExecutedStatements(), c.expected);
        EXPECT_FALSE(store.RunOnConnect());
        // A second start finds the file up to date.
        RankStore again(dir.path());
        ASSERT_TRUE(again.OpenRankStore()) << again.OpenError();
        EXPECT_TRUE(again.ExecutedStatements().empty());
    }
}

// Rows written before the upgrade must read integer 0 in the added columns, set by the Update
// steps rather than left at the NULL default.
TEST(RankStore, AddedColumnsHoldZeroInEarlierRows) {
    TempDir dir;
    auto schema = SchemaFromData();
    // schema[1] is the TopInfo statement, the table the inserts below write to.
    schema[1] = WithoutColumns(schema[1], {"BucketID", "BucketCell", "SortType"});
    schema.push_back("insert into TopInfo(GoodId, KeyWord) values('1', 'a')");
    schema.push_back("insert into TopInfo(GoodId, KeyWord) values('2', 'b')");
    MakeFile(dir, schema);

    RankStore store(dir.path());
    ASSERT_TRUE(store.OpenRankStore()) << store.OpenError();
    auto st = store.Analysis().Prepare(
        "select typeof(BucketID), BucketID, BucketCell, SortType from TopInfo order by Idx");
    int rows = 0;
    while (st.Step()) {
        ++rows;
        EXPECT_EQ(st.ColumnText(0), "integer");
        EXPECT_EQ(st.ColumnInt(1), 0);
        EXPECT_EQ(st.ColumnInt(2), 0);
        EXPECT_EQ(st.ColumnInt(3), 0);
    }
    EXPECT_EQ(rows, 2);
}

TEST(RankStore, TextIsStoredAsGbkAndDateTimesAsText) {
    TempDir dir;
    RankStore store(dir.path());
    ASSERT_TRUE(store.OpenRankStore()) << store.OpenError();
    const std::string name = "手卷钢琴店";
    const TDateTime when = EncodeDateTime({2014, 11, 17, 21, 34, 56, 789});
    auto insert = store.Recording().Prepare(
        "insert into KeyWords(UserName, KeyWord, MaxPage, DateTime, rev2) values(?,?,?,?,?)");
    // KeyWord and rev2 are bound as empty text; the checks below show they stay '' rather than
    // becoming NULL.
    insert.Bind(1, name).Bind(2, "").Bind(3, 7).BindDateTime(4, when).Bind(5, std::string());
    insert.Run();

    auto st = store.Analysis().Prepare(
        "select UserName, typeof(UserName), hex(UserName), KeyWord, typeof(KeyWord), DateTime,"
        " typeof(DateTime), rev2 is null from KeyWords");
    ASSERT_TRUE(st.Step());
    const std::string gbk = Utf8ToGbk(name);
    EXPECT_EQ(st.ColumnRaw(0), gbk);
    EXPECT_EQ(st.ColumnText(0), name);
    EXPECT_EQ(st.ColumnText(1), "text");
    EXPECT_EQ(st.ColumnText(2), "CAD6BEEDB8D6C7D9B5EA"); // 手卷钢琴店 in GBK
    EXPECT_EQ(st.ColumnRaw(3), "");
    EXPECT_EQ(st.ColumnText(4), "text");
    // Dates are stored as text with milliseconds after a colon.
    EXPECT_EQ(st.ColumnRaw(5), "2014-11-17 21:34:56:789");
    EXPECT_EQ(st.ColumnText(6), "text");
    EXPECT_EQ(st.ColumnInt(7), 0);
    ASSERT_TRUE(st.ColumnDateTime(5).has_value());
    EXPECT_EQ(RankStore::StoredDateTime(*st.ColumnDateTime(5)), "2014-11-17 21:34:56:789");
    // TDateTime 0 renders as 1899-12-30 midnight, the value the recorder writes for unset dates.
    EXPECT_EQ(RankStore::StoredDateTime(0), "1899-12-30 00:00:00:000");
}

// The first request only queues the ALTER for the next connect, the second runs it, and a third
// finds the column present.
TEST(RankStore, CountColumnAppearsAfterTheSecondRequest) {
    TempDir dir;
    RankStore store(dir.path());
    ASSERT_TRUE(store.OpenRankStore()) << store.OpenError();
    auto hasCount = [&] {
        return ContainsName(store.Recording().ColumnNames("GoodInfo"), "count");
    };
    store.RequestGoodInfoCount();
    EXPECT_FALSE(hasCount());
    EXPECT_TRUE(store.RunOnConnect());
    EXPECT_EQ(store.Pending(),
              std::vector<std::string>{"ALTER TABLE Goodinfo ADD count int(11) default NULL"});
    store.RequestGoodInfoCount();
    EXPECT_TRUE(hasCount());
    EXPECT_FALSE(store.RunOnConnect());
    // A third request finds the column and queues nothing.
    store.RequestGoodInfoCount();
    EXPECT_FALSE(store.RunOnConnect());
}

TEST(RankStore, FailingBatchStatementRollsBackAndLaterInsertsCommit) {
    TempDir dir;
    auto schema = SchemaFromData();
    schema[1] = WithoutColumns(schema[1], {"SortType"});
    // An index that takes KeyWordCategory's name: the table test misses it and its
    // CREATE statement fails after the TopInfo step has run inside the batch.
    schema.erase(schema.begin() + 6);
    schema.push_back("create index KeyWordCategory on KeyWords(KeyWord)");
    MakeFile(dir, schema);

    RankStore store(dir.path());
    EXPECT_FALSE(store.OpenRankStore());
    EXPECT_NE(store.OpenError().find("KeyWordCategory"), std::string::npos) << store.OpenError();
    EXPECT_FALSE(store.RunOnConnect());
    // The three queued statements are the two SortType steps and the KeyWordCategory CREATE.
    EXPECT_EQ(store.Pending().size(), 3u); // the list stays as it was
    EXPECT_FALSE(store.Recording().InTransaction());
    // The batch rolled back, so the SortType ALTER that had already run is undone.
    EXPECT_FALSE(ContainsName(store.Recording().ColumnNames("TopInfo"), "SortType"));

    // The analysis connection was never reached.
    EXPECT_THROW(store.Analysis().Prepare("select 1"), DbError);

    SqliteTransaction transaction(store.Recording());
    store.Recording().Exec("insert into KeyWords(UserName, KeyWord) values('u', 'k')");
    transaction.Commit();
    // A separate connection confirms that the commit reached the file.
    SqliteDb reader;
    reader.Open(dir.file(RankStore::kFileName));
    auto st = reader.Prepare("select count(*) from KeyWords");
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.ColumnInt(0), 1);
}

TEST(RankStore, NotADatabaseFailsOpenAndLaterOperations) {
    TempDir dir;
    const std::string garbage(4096, 'x');
    dir.WriteFile(RankStore::kFileName, garbage);
    RankStore store(dir.path());
    EXPECT_FALSE(store.OpenRankStore());
    EXPECT_NE(store.OpenError().find("not a database"), std::string::npos) << store.OpenError();
    EXPECT_THROW(store.Recording().Prepare("select * from KeyWords"), DbError);
    EXPECT_THROW(store.Analysis().Prepare("select * from TopInfo"), DbError);
    EXPECT_THROW(store.Recording().Exec("insert into KeyWords(UserName) values('u')"), DbError);
    // A failed open leaves the file's bytes unchanged.
    EXPECT_EQ(dir.ReadFile(RankStore::kFileName), garbage);
}

TEST(RankStore, ClosingRecordingDuringATransactionIsRefused) {
    TempDir dir;
    RankStore store(dir.path());
    ASSERT_TRUE(store.OpenRankStore()) << store.OpenError();
    SqliteTransaction transaction2(store.Recording());
    store.Recording().Exec("insert into KeyWords(UserName) values('u')");
    // Each of these three calls is refused while the recording connection is inside a transaction,
    // and the transaction survives the refusals.
    EXPECT_THROW(store.CloseRecording(), DbError);
    EXPECT_THROW(store.ConnectRecording(), DbError);
    EXPECT_THROW(store.RequestGoodInfoCount(), DbError);
    EXPECT_TRUE(store.Recording().InTransaction());
    transaction2.Commit();
    store.CloseRecording();
    EXPECT_FALSE(store.Recording().IsOpen());
    store.ConnectRecording();
    auto st = store.Recording().Prepare("select count(*) from KeyWords");
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.ColumnInt(0), 1);
    // Rollback after Commit does nothing.
    transaction2.Rollback(); // already committed: nothing happens
}

} // namespace
} // namespace sorvex

namespace sorvex {
namespace {

// Both connections share the GUI thread, so the busy timeout cannot help when the run's
// own transaction holds the lock: a large run must not lock out history reads.
TEST(RankStore, HistoryReadsWorkDuringALargeOpenRun) {
    TempDir dir;
    RankStore store(dir.path());
    ASSERT_TRUE(store.OpenRankStore()) << store.OpenError();
    // The run's transaction holds the write lock on the recording connection for the whole loop.
    SqliteTransaction transaction3(store.Recording());
    auto insert = store.Recording().Prepare(
        "insert into TopInfo(GoodId, GoodName, KeyWord) values(?, ?, 'run')");
    const std::string title(1000, 't');
    for (int i = 0; i < 6000; ++i) { // about 6 MB, more than the page cache holds
        insert.Bind(1, std::to_string(i)).Bind(2, title);
        insert.Run();
        insert.Reset();
    }
    {
        auto st = store.Analysis().Prepare("select count(*) from TopInfo");
        ASSERT_TRUE(st.Step());
        // Analysis sees only committed state: 0 rows, read without blocking or failing while the
        // run's pages overflow the cache.
        EXPECT_EQ(st.ColumnInt(0), 0); // the run's rows are not committed yet
    }
    transaction3.Commit();
    auto st = store.Analysis().Prepare("select count(*) from TopInfo");
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.ColumnInt(0), 6000);
}

} // namespace
} // namespace sorvex
