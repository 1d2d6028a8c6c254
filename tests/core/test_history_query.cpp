/*
 * Exercises the history queries against a real store. Rows are written through the recording
 * connection, read back through QueryHistory, QueryNeverShown, CountHistoryRows and the drop-down
 * list queries, and removed through DeleteHistory. HistoryStore gives each test a fresh store in a
 * temporary directory. HistoryDeleteShare adds forty dated sightings and one extra index, so a
 * deletion can be checked for the rows left, every index and the file's integrity. DeleteHistory
 * is also checked for refusals during a run or an open transaction, for bringing back the
 * recording connection and indexes after a failure, and for all-or-nothing results on a nearly
 * full tmpfs disk.
 */
#include "core/history/history_dates.h"
#include "core/history/history_query.h"
#include "core/run/run_state.h"
#include "core/store/history_indexes.h"
#include "core/store/rank_store.h"
#include "core/support/errors.h"
#include "support/history_db_generator.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include <sys/mount.h>
#include <sys/statvfs.h>

namespace sorvex {
namespace {

using test::TempDir;

// The fields that vary between TopInfo rows, set by designated initialisers. The default When is
// noon on 2014-11-17, inside the 10th-to-18th ranges the tests select.
struct Sighting {
    std::string KeyWord = "连衣裙";
    std::string UserName = "abc";
    std::string GoodId = "100";
    int PageIdx = 1;
    int GoodIdx = 1;
    int SearchType = 0;
    TDateTime When = EncodeDate(2014, 11, 17) + 0.5;
    double Price = 59.9;
};

class HistoryStore : public ::testing::Test {
protected:
    // Each test gets a newly opened store; if opening fails, the test stops with the store's own
    // error text.
    void SetUp() override { ASSERT_TRUE(store.OpenRankStore()) << store.OpenError(); }

    // Writes one sighting with bound parameters, so quotes in ids need no escaping. Every row gets
    // the same sale count, address, empty category and bucket values, and a goods name of '宝贝'
    // plus its id, which the read test checks.
    void Add(const Sighting& s) {
        auto st = store.Recording().Prepare(
            "insert into TopInfo(SearchId, GoodId, GoodIdx, PageIdx, GoodName, UserName, KeyWord, "
            "SaleCount, price, address, DateTime, SearchType, Category, BucketID, BucketCell) "
            "values(0, ?, ?, ?, ?, ?, ?, 12, ?, 'hz', ?, ?, '', 3, 79)");
        st.Bind(1, s.GoodId).Bind(2, s.GoodIdx).Bind(3, s.PageIdx).Bind(4, "宝贝" + s.GoodId);
        // For the default When, the stored time reads back as '2014-11-17 12:00:00:000'.
        st.Bind(5, s.UserName).Bind(6, s.KeyWord).Bind(7, s.Price).BindDateTime(8, s.When);
        st.Bind(9, s.SearchType);
        st.Run();
    }

    // Writes a GoodInfo row, the table the never-shown query lists from. Its date lies before
    // every range used, and its price is the integer 60, which must keep its integer type.
    void AddGoods(const std::string& user, const std::string& goodId) {
        auto st = store.Recording().Prepare(
            "insert into GoodInfo(GoodId, GoodName, UserName, DateTime, price, address, SaleCount)"
            " values(?, ?, ?, '2014-11-01 00:00:00:000', 60, ?, 5)");
        st.Bind(1, goodId).Bind(2, "商品" + goodId).Bind(3, user).Bind(4, "上海");
        st.Run();
    }

    // The goods ids of the result's rows, in order.
    static std::vector<std::string> GoodIds(const THistoryResult& r) {
        std::vector<std::string> ids;
        // The history result has 27 columns with goodid at index 7. Any other width is taken as
        // the never-shown result, where goodid is at index 1.
        const size_t column = r.Rows.ColumnCount() == 27 ? 7 : 1;
        for (size_t row = 0; row < r.Rows.RowCount(); ++row) {
            ids.emplace_back(r.Rows.TextAt(row, column));
        }
        return ids;
    }

    THistoryFilterBoxes AllBoxes() const { return THistoryFilterBoxes{}; }

    // The stored CREATE statements of TopInfo's indexes, in name order.
    std::vector<std::string> IndexSqls() {
        std::vector<std::string> sqls;
        for (const auto& index : TableIndexes(store.Analysis(), "TopInfo"))
            sqls.push_back(index.Sql);
        return sqls;
    }

    TempDir dir;
    RankStore store{dir.path()};
};

// The order is by idx descending, so the last insert comes first: 1 (page 2), 2, 1. Two distinct
// ids give GoodCount 2.
TEST_F(HistoryStore, NoFilterReturnsEveryRowNewestFirstWithTypesAndCounts) {
    Add({.GoodId = "1"});
    Add({.KeyWord = "", .GoodId = "2"});
    Add({.GoodId = "1", .PageIdx = 2});
    const THistoryResult r = QueryHistory(store, AllBoxes());
    EXPECT_EQ(GoodIds(r), (std::vector<std::string>{"1", "2", "1"}));
    EXPECT_EQ(r.RecordCount, 3);
    EXPECT_EQ(r.GoodCount, 2);
    EXPECT_EQ(r.Status, "");
    // Values keep their stored types; texts come back decoded from GBK.
    EXPECT_EQ(r.Rows.TypeAt(0, 1), ResultTable::Type::Integer);
    // Column 1 is pageidx, and the newest row is the one added with PageIdx 2.
    EXPECT_EQ(r.Rows.IntegerAt(0, 1), 2);
    EXPECT_EQ(r.Rows.TypeAt(0, 5), ResultTable::Type::Real);
    EXPECT_DOUBLE_EQ(r.Rows.RealAt(0, 5), 59.9);
    EXPECT_EQ(r.Rows.TextAt(0, 0), "连衣裙");
    EXPECT_EQ(r.Rows.TextAt(0, 3), "宝贝1");
    EXPECT_EQ(r.Rows.TextAt(0, 4), "2014-11-17 12:00:00:000");
    EXPECT_EQ(r.Rows.TypeAt(0, 11), ResultTable::Type::Null); // LeftTime never written here
    EXPECT_EQ(r.Rows.DisplayText(0, 11), "");
}

TEST_F(HistoryStore, FilterBoxesSelectTheirRows) {
    Add({.GoodId = "plain"});
    Add({.KeyWord = "", .GoodId = "nokey"});
    Add({.GoodId = "page0", .PageIdx = 0});
    Add({.GoodId = "tmall", .SearchType = 1});
    Add({.GoodId = "used", .SearchType = 2});
    Add({.UserName = "xyz", .GoodId = "other"});
    Add({.KeyWord = "it's", .GoodId = "quote'1"});
    struct Case {
        const char* name;
        void (*set)(THistoryFilterBoxes&);
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {"empty keyword matches only empty keywords", [](auto& b) { b.KeyWord = ""; }, {"nokey"}},
        {"page abc is no condition",
         [](auto& b) { b.PageIdx = "abc"; },
         {"quote'1", "other", "used", "tmall", "page0", "nokey", "plain"}},
        {"page 0 selects page 0", [](auto& b) { b.PageIdx = "0"; }, {"page0"}},
        {"search type 全部",
         [](auto& b) { b.SearchTypeIndex = 0; },
         {"quote'1", "other", "used", "tmall", "page0", "nokey", "plain"}},
        {"search type 天猫", [](auto& b) { b.SearchTypeIndex = 2; }, {"tmall"}},
        {"search type 二手", [](auto& b) { b.SearchTypeIndex = 3; }, {"used"}},
        {"IM name", [](auto& b) { b.UserName = "xyz"; }, {"other"}},
        {"a quote in a value matches its rows",
         [](auto& b) {
             b.KeyWord = "it's";
             b.GoodId = "quote'1";
         },
         {"quote'1"}},
    };
    for (const auto& c : cases) {
        THistoryFilterBoxes boxes;
        c.set(boxes);
        EXPECT_EQ(GoodIds(QueryHistory(store, boxes)), c.ids) << c.name;
    }
}

TEST_F(HistoryStore, TodaySelectsExactlyTodaysRows) {
    const TDateTime today = TodayDate();
    // 0.001 / 86400 is one millisecond in day units. The Today button gives [today, today + 1), so
    // midnight of today is in and midnight of tomorrow is out.
    Add({.GoodId = "yesterday-late", .When = today - 0.001 / 86400});
    Add({.GoodId = "today-first", .When = today});
    Add({.GoodId = "today-last", .When = today + 1 - 0.001 / 86400});
    Add({.GoodId = "tomorrow", .When = today + 1});
    THistoryFilterBoxes boxes;
    const THistoryDateRange range =
        ApplyDateButton(kDateToday, {today - 7, today + 1}, NowDateTime());
    boxes.StartDate = range.Start;
    boxes.EndDate = range.End;
    EXPECT_EQ(GoodIds(QueryHistory(store, boxes)),
              (std::vector<std::string>{"today-last", "today-first"}));
}

TEST_F(HistoryStore, StatusMessagesForNoneAndTooMany) {
    // An empty store gives kNoHistoryMessage; exactly kManyHistoryRows rows give no message, and
    // one more gives kTooManyHistoryMessage while still counting every row. The ids cycle through
    // 0 to 6, and the extra default row adds '100', which makes eight goods.
    EXPECT_EQ(QueryHistory(store, AllBoxes()).Status, kNoHistoryMessage);
    EXPECT_EQ(QueryHistory(store, AllBoxes()).GoodCount, 0);
    SqliteTransaction transaction(store.Recording());
    for (int i = 0; i < kManyHistoryRows; ++i)
        Add({.GoodId = std::to_string(i % 7)});
    transaction.Commit();
    EXPECT_EQ(QueryHistory(store, AllBoxes()).Status, "");
    Add({});
    const THistoryResult many = QueryHistory(store, AllBoxes());
    EXPECT_EQ(many.Status, kTooManyHistoryMessage);
    EXPECT_EQ(many.RecordCount, kManyHistoryRows + 1);
    EXPECT_EQ(many.GoodCount, 8);
}

TEST_F(HistoryStore, NonNumberPositionIsRefusedBeforeAnySql) {
    THistoryFilterBoxes boxes;
    // Position text '第一' makes query, count and delete all throw, and the one row added afterwards
    // is still there.
    boxes.GoodIdx = "第一";
    EXPECT_THROW(QueryHistory(store, boxes), HistoryFilterError);
    EXPECT_THROW(CountHistoryRows(store, boxes), HistoryFilterError);
    TRunState idle;
    Add({});
    EXPECT_THROW(DeleteHistory(store, idle, boxes), HistoryFilterError);
    EXPECT_EQ(CountHistoryRows(store, AllBoxes()), 1);
}

TEST_F(HistoryStore, NeverShownHonoursPageDateAndImName) {
    for (const char* id : {"p5", "early", "other-user", "p2", "unseen"})
        AddGoods("abc", id);
    AddGoods("xyz", "their-goods");
    Add({.GoodId = "p5", .PageIdx = 5});
    Add({.GoodId = "early", .PageIdx = 1, .When = EncodeDate(2014, 11, 1)});
    Add({.UserName = "xyz", .GoodId = "other-user", .PageIdx = 1});
    Add({.GoodId = "p2", .PageIdx = 2});
    THistoryFilterBoxes boxes;
    boxes.UserName = "abc";
    boxes.StartDate = EncodeDate(2014, 11, 10);
    boxes.EndDate = EncodeDate(2014, 11, 18);
    struct Case {
        const char* page;
        std::vector<std::string> ids;
    };
    // Within the range, shop abc was shown p5 on page 5 and p2 on page 2. 'early' was shown only
    // before the range, and 'other-user' only under xyz. Page 3 hides p2; 全部, 5 and 'abc' hide
    // both; page 1 hides neither. their-goods never appears because it is xyz's.
    const Case cases[] = {
        {"3", {"p5", "early", "other-user", "unseen"}},
        {"全部", {"early", "other-user", "unseen"}},
        {"5", {"early", "other-user", "unseen"}},
        {"abc", {"early", "other-user", "unseen"}},
        {"1", {"p5", "early", "other-user", "p2", "unseen"}},
    };
    for (const auto& c : cases) {
        boxes.PageIdx = c.page;
        const THistoryResult r = QueryNeverShown(store, boxes);
        EXPECT_EQ(GoodIds(r), c.ids) << "page " << c.page;
        EXPECT_EQ(r.RecordCount, static_cast<std::int64_t>(c.ids.size()));
        // Never-shown results report no goods count.
        EXPECT_EQ(r.GoodCount, 0);
    }
    // The seven fields, decoded, with GoodInfo's integer price.
    boxes.GoodId = "unseen";
    const THistoryResult one = QueryNeverShown(store, boxes);
    ASSERT_EQ(one.Rows.RowCount(), 1u);
    EXPECT_EQ(one.Rows.Columns(), NeverShownFields());
    EXPECT_EQ(one.Rows.TextAt(0, 0), "商品unseen");
    // Column 2 is price, read from GoodInfo as the integer 60.
    EXPECT_EQ(one.Rows.TypeAt(0, 2), ResultTable::Type::Integer);
    EXPECT_EQ(one.Rows.TextAt(0, 4), "上海");
    EXPECT_EQ(one.Rows.TextAt(0, 6), "abc");
    // An empty IM-name box selects the shop with an empty name: normally nothing.
    boxes.UserName = "";
    // 全部 drops the goods-id condition, so only the empty IM name filters.
    boxes.GoodId = "全部";
    EXPECT_EQ(QueryNeverShown(store, boxes).RecordCount, 0);
}

TEST_F(HistoryStore, DeletingOneKeywordAndPageKeepsItsOtherPages) {
    Add({.GoodId = "k-p1", .PageIdx = 1});
    Add({.GoodId = "k-p2", .PageIdx = 2});
    Add({.GoodId = "k-p2-old", .PageIdx = 2, .When = EncodeDate(2014, 10, 1)});
    Add({.KeyWord = "other", .GoodId = "o-p2", .PageIdx = 2});
    store.Recording().Exec("insert into KeyWords(UserName, KeyWord) values('abc', 'x')");
    THistoryFilterBoxes boxes;
    boxes.KeyWord = "连衣裙";
    boxes.PageIdx = "2";
    boxes.StartDate = EncodeDate(2014, 11, 10);
    boxes.EndDate = EncodeDate(2014, 11, 18);
    // Only k-p2 matches the keyword, page 2 and the range: k-p2-old is from October, and o-p2 has
    // another keyword.
    EXPECT_EQ(CountHistoryRows(store, boxes), 1);
    TRunState idle;
    EXPECT_EQ(DeleteHistory(store, idle, boxes), 1);
    EXPECT_EQ(GoodIds(QueryHistory(store, AllBoxes())),
              (std::vector<std::string>{"o-p2", "k-p2-old", "k-p1"}));
    // Deleting sightings leaves the KeyWords table as it was.
    EXPECT_EQ(QueryKeywordList(store, "abc"), std::vector<std::string>{"x"});
    // The recording connection is back and takes sightings again.
    SqliteTransaction transaction2(store.Recording());
    Add({.GoodId = "after"});
    transaction2.Commit();
    EXPECT_EQ(CountHistoryRows(store, AllBoxes()), 4);
}

TEST_F(HistoryStore, DeletingEverythingEmptiesAndCompactsTheFile) {
    SqliteTransaction transaction3(store.Recording());
    // Ids longer than 200 characters make the file large enough that, once every row is gone,
    // compaction brings it under a quarter of its size.
    for (int i = 0; i < 3000; ++i)
        Add({.GoodId = std::string(200, 'x') + std::to_string(i)});
    transaction3.Commit();
    const auto before = std::filesystem::file_size(store.FilePath());
    TRunState idle;
    EXPECT_EQ(DeleteHistory(store, idle, AllBoxes()), 3000);
    EXPECT_EQ(CountHistoryRows(store, AllBoxes()), 0);
    EXPECT_LT(std::filesystem::file_size(store.FilePath()), before / 4);
}

TEST_F(HistoryStore, DeletionRunsAPendingCountColumn) {
    // The requested GoodInfo column is only pending after connecting; the deletion is what adds
    // it.
    store.RequestGoodInfoCount();
    ASSERT_TRUE(store.RunOnConnect());
    EXPECT_FALSE(ContainsName(store.Analysis().ColumnNames("GoodInfo"), "count"));
    TRunState idle;
    DeleteHistory(store, idle, AllBoxes());
    EXPECT_TRUE(ContainsName(store.Analysis().ColumnNames("GoodInfo"), "count"));
}

TEST_F(HistoryStore, DeletionIsRefusedWhileARunIsGoing) {
    Add({});
    // A run that is searching refuses the delete. An open transaction on the recording connection
    // refuses it too, even with an idle run state, and the row added inside that transaction is
    // kept, giving two rows.
    TRunState running;
    running.Searching = true;
    EXPECT_THROW(DeleteHistory(store, running, AllBoxes()), HistoryDeleteRefused);
    // A run's open transaction is refused too, and its sightings survive.
    TRunState idle;
    SqliteTransaction transaction4(store.Recording());
    Add({.GoodId = "in-run"});
    EXPECT_THROW(DeleteHistory(store, idle, AllBoxes()), HistoryDeleteRefused);
    transaction4.Commit();
    EXPECT_EQ(CountHistoryRows(store, AllBoxes()), 2);
}

TEST_F(HistoryStore, FailedDeleteBringsTheRecordingConnectionBack) {
    Add({});
    // The trigger aborts every delete on TopInfo, so DeleteHistory fails with the trigger's
    // message as a DbError.
    store.Recording().Exec("CREATE TRIGGER keep BEFORE DELETE ON TopInfo "
                           "BEGIN SELECT RAISE(ABORT, 'rows are kept'); END");
    const auto indexes = IndexSqls();
    TRunState idle;
    try {
        DeleteHistory(store, idle, AllBoxes());
        FAIL() << "the delete should fail";
    } catch (const DbError& e) {
        EXPECT_NE(std::string(e.what()).find("rows are kept"), std::string::npos);
    }
    // Every row was selected, so the indexes were off while the delete failed: back now.
    EXPECT_EQ(IndexSqls(), indexes);
    ASSERT_TRUE(store.Recording().IsOpen());
    SqliteTransaction transaction5(store.Recording());
    Add({.GoodId = "after"});
    transaction5.Commit();
    EXPECT_EQ(CountHistoryRows(store, AllBoxes()), 2);
}

// 40 sightings, one a day from 2014-11-01, each index of the file in place, one of them
// the store does not make itself.
class HistoryDeleteShare : public HistoryStore {
protected:
    void SetUp() override {
        HistoryStore::SetUp();
        // Forty rows at noon on each day from 2014-11-01, with ids '0' to '39'. ix_price is not
        // one of HistoryIndexStatements, so the assert counts one more than those.
        SqliteTransaction transaction(store.Recording());
        for (int day = 0; day < 40; ++day)
            Add({.GoodId = std::to_string(day), .When = EncodeDate(2014, 11, 1) + day + 0.5});
        transaction.Commit();
        store.Recording().Exec("CREATE INDEX ix_price ON TopInfo(price, GoodIdx)");
        indexes = IndexSqls();
        ASSERT_EQ(indexes.size(), HistoryIndexStatements().size() + 1);
    }

    // The days [first, first + count) of the sightings.
    static THistoryFilterBoxes Days(int first, int count) {
        // Days(5, 1) selects from 2014-11-06 up to, but not including, 2014-11-07.
        THistoryFilterBoxes boxes;
        boxes.StartDate = EncodeDate(2014, 11, 1) + first;
        boxes.EndDate = EncodeDate(2014, 11, 1) + first + count;
        return boxes;
    }

    std::string IntegrityCheck() {
        auto check = store.Analysis().Prepare("PRAGMA integrity_check");
        // Reads the first row of the check, 'ok' for a whole file, or empty text if there is no
        // row.
        return check.Step() ? check.ColumnText(0) : "";
    }

    std::vector<std::string> indexes;
};

struct TDeleteCase {
    int First, Count;
};

class HistoryDeleteShares : public HistoryDeleteShare,
                            public ::testing::WithParamInterface<TDeleteCase> {};

TEST_P(HistoryDeleteShares, KeepTheRowsLeftAndEveryIndex) {
    const TDeleteCase c = GetParam();
    TRunState idle;
    // One row is deleted per day selected. The day right after the deleted span must still hold
    // its sighting: for {0, 30} that is id '30'.
    EXPECT_EQ(DeleteHistory(store, idle, Days(c.First, c.Count)), c.Count);
    EXPECT_EQ(IndexSqls(), indexes);
    EXPECT_EQ(IntegrityCheck(), "ok");
    EXPECT_EQ(CountHistoryRows(store, AllBoxes()), 40 - c.Count);
    EXPECT_EQ(CountHistoryRows(store, Days(c.First, c.Count)), 0);
    EXPECT_EQ(GoodIds(QueryHistory(store, Days(c.First + c.Count, 1))),
              std::vector<std::string>{std::to_string(c.First + c.Count)});
}

// One row goes with the indexes in place; three quarters go with the indexes made again.
INSTANTIATE_TEST_SUITE_P(OneRowAndMost, HistoryDeleteShares,
                         ::testing::Values(TDeleteCase{5, 1}, TDeleteCase{0, 30}),
                         [](const auto& info) {
                             // Names the instances Rows1 and Rows30.
                             return "Rows" + std::to_string(info.param.Count);
                         });

TEST_F(HistoryDeleteShare, FailureAfterTheDeleteOrBeforeItKeepsEveryIndex) {
    // A statement still on its row: the vacuum cannot run, and neither can the drop of an
    // index before a large delete.
    {
        auto reading = store.Analysis().Prepare("select GoodId from TopInfo");
        ASSERT_TRUE(reading.Step());
        TRunState idle;
        // Small: the delete is committed and stands; the vacuum fails and is reported as
        // the file left uncompacted, not as a deletion that failed.
        std::string notCompacted;
        EXPECT_EQ(DeleteHistory(store, idle, Days(5, 1), &notCompacted), 1);
        EXPECT_FALSE(notCompacted.empty());
        EXPECT_EQ(CountHistoryRows(store, AllBoxes()), 39);
        EXPECT_EQ(IndexSqls(), indexes);
        // Large: nothing is deleted.
        EXPECT_THROW(DeleteHistory(store, idle, Days(0, 30)), DbError);
        EXPECT_EQ(CountHistoryRows(store, AllBoxes()), 39);
        EXPECT_EQ(IndexSqls(), indexes);
    }
    // With the reading statement gone at the end of the block, the file checks whole and the
    // recording connection takes a new row: 39 plus one makes 40.
    EXPECT_EQ(IntegrityCheck(), "ok");
    ASSERT_TRUE(store.Recording().IsOpen());
    Add({.GoodId = "after"});
    EXPECT_EQ(CountHistoryRows(store, AllBoxes()), 40);
}

// A small disk of its own (tmpfs) for the life of the object, SQLite's temporary files
// (the vacuum's copy, the scratch database) on it too. Mounting needs root's right to
// mount; where that is missing, Mounted() is false.
class SmallDisk {
public:
    // Mounts a 64 MiB tmpfs and records a failure in mounted_ instead of throwing. SQLITE_TMPDIR
    // is pointed at the path either way, with the earlier value saved for the destructor.
    explicit SmallDisk(const std::string& path) : path_(path) {
        std::filesystem::create_directories(path_);
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=64m") == 0;
        const char* tmp = std::getenv("SQLITE_TMPDIR");
        if (tmp != nullptr) previousTmp_ = tmp;
        ::setenv("SQLITE_TMPDIR", path_.c_str(), 1);
    }
    // Puts back or removes SQLITE_TMPDIR, then detaches the mount lazily, so open files do not
    // block the unmount.
    ~SmallDisk() {
        if (previousTmp_) {
            ::setenv("SQLITE_TMPDIR", previousTmp_->c_str(), 1);
        } else {
            ::unsetenv("SQLITE_TMPDIR");
        }
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    // Leaves room for what is on it now and `room` bytes more.
    bool Shrink(std::uintmax_t room) {
        struct statvfs st{};
        if (::statvfs(path_.c_str(), &st) != 0) return false;
        // Bytes in use are the blocks in use times the fragment size. With 10 MiB used and room of
        // 2 MiB, the remount asks for size=12582912.
        const std::uintmax_t used = (st.f_blocks - st.f_bfree) * st.f_frsize;
        const std::string options = "size=" + std::to_string(used + room);
        return ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT, options.c_str()) == 0;
    }

private:
    std::string path_;
    bool mounted_ = false;
    std::optional<std::string> previousTmp_;
};

// A deletion on a full disk is all or nothing: with room for its journal but not for the
// vacuum's copy of the file, it once reported a failure after its rows were gone. Either it
// reports success with every selected row gone, or it fails with every row kept; the file
// stays whole.
TEST(HistoryDeleteFullDisk, IsAllOrNothing) {
    struct Case {
        const char* rule;
        int days; // the newest days deleted, of a year of sightings
    };
    const Case cases[] = {{"FewRowsDeletedInPlace", 1}, {"MostRowsMadeAnew", 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        TempDir dir;
        SmallDisk disk(dir.file("disk"));
        if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
        // Places the program directory on the small disk, so the store's file and its journal
        // share its limited room.
        const std::string programDir = dir.file("disk/");
        test::THistoryDbOptions options;
        options.Rows = 3000;
        test::GenerateHistoryDb(programDir, options);
        RankStore store(programDir);
        ASSERT_TRUE(store.OpenRankStore()) << store.OpenError();
        auto newest = store.Analysis().Prepare("select max(DateTime) from TopInfo");
        ASSERT_TRUE(newest.Step());
        // The first ten characters of the newest DateTime are its day. days = 1 starts the
        // selection at that day, and 300 starts it 299 days earlier.
        const auto newestDay = TextToDateTime(newest.ColumnText(0).substr(0, 10));
        newest.Reset();
        ASSERT_TRUE(newestDay);
        THistoryFilterBoxes selected;
        selected.StartDate = *newestDay - c.days + 1;
        const auto all = CountHistoryRows(store, THistoryFilterBoxes{});
        const auto chosen = CountHistoryRows(store, selected);
        ASSERT_GT(chosen, 0);
        // Room for a delete's journal, not for a copy of the file.
        ASSERT_TRUE(disk.Shrink(std::filesystem::file_size(store.FilePath()) / 3));
        TRunState idle;
        bool deleted = false;
        try {
            EXPECT_EQ(DeleteHistory(store, idle, selected), chosen);
            deleted = true;
        } catch (const DbError&) {
        }
        // The disk grows back to 64 MiB before counting, so the checks have room whichever way the
        // deletion went.
        ASSERT_TRUE(disk.Shrink(64 << 20));
        EXPECT_EQ(CountHistoryRows(store, THistoryFilterBoxes{}), deleted ? all - chosen : all);
        EXPECT_EQ(CountHistoryRows(store, selected), deleted ? 0 : chosen);
        auto check = store.Analysis().Prepare("PRAGMA integrity_check");
        ASSERT_TRUE(check.Step());
        EXPECT_EQ(check.ColumnText(0), "ok");
    }
}

// 33 keywords belong to 小店 and 2 to abc. With 全部, the keyword list holds thirty of the
// thirty-five; for abc, only its two. An empty name gives the goods of every shop.
TEST_F(HistoryStore, DropDownLists) {
    for (int i = 0; i < 35; ++i) {
        auto st = store.Recording().Prepare("insert into KeyWords(UserName, KeyWord) values(?, ?)");
        st.Bind(1, i < 33 ? "小店" : "abc").Bind(2, "词" + std::to_string(i));
        st.Run();
    }
    Add({.UserName = "小店", .GoodId = "7"});
    Add({.UserName = "abc", .GoodId = "8"});
    EXPECT_EQ(QueryUserNameList(store), (std::vector<std::string>{"小店", "abc"}));
    EXPECT_EQ(QueryKeywordList(store, " 全部 ").size(), 30u);
    EXPECT_EQ(QueryKeywordList(store, "abc"), (std::vector<std::string>{"词33", "词34"}));
    EXPECT_EQ(QueryGoodsList(store, "小店"), std::vector<std::string>{"7"});
    EXPECT_EQ(QueryGoodsList(store, ""), (std::vector<std::string>{"7", "8"}));

    const std::vector<std::string> items{"全部", "old"};
    // UserNameItems keeps the first item 全部 and replaces the rest with the names given, keeping
    // the old list when none are given. AppendNewItems adds only names not already present,
    // skipping empty text and repeats.
    EXPECT_EQ(UserNameItems(items, {}), items);
    EXPECT_EQ(UserNameItems(items, {"a", "b"}), (std::vector<std::string>{"全部", "a", "b"}));
    EXPECT_EQ(AppendNewItems(items, {"old", "", "new", "new"}),
              (std::vector<std::string>{"全部", "old", "new"}));
}

// The store opens a generated file, makes every history index, and records no schema statements.
// Dropping those indexes afterwards must not change the rows that any of the four filters return.
TEST(HistoryIndexes, CreatedOnOpenWithoutSchemaStatementsAndSameResults) {
    TempDir dir;
    test::THistoryDbOptions options;
    options.Rows = 6000;
    const auto contents = test::GenerateHistoryDb(dir.path(), options);
    RankStore store(dir.path());
    ASSERT_TRUE(store.OpenRankStore()) << store.OpenError();
    EXPECT_TRUE(store.ExecutedStatements().empty());
    {
        auto st = store.Analysis().Prepare(
            "select count(*) from sqlite_master where type='index' and name like 'ix_TopInfo%'");
        ASSERT_TRUE(st.Step());
        EXPECT_EQ(st.ColumnInt(0), static_cast<int>(HistoryIndexStatements().size()));
    }
    std::vector<THistoryFilterBoxes> filters(4);
    filters[0].UserName = contents.UserNames[0];
    filters[0].SearchTypeIndex = 1;
    filters[0].StartDate = TodayDate() - 30;
    filters[0].EndDate = TodayDate() + 1;
    filters[1].GoodId = contents.GoodIds[3];
    filters[2].UserName = contents.UserNames[1];
    filters[2].KeyWord = contents.KeyWords[1];
    filters[3].StartDate = TodayDate() - 200;
    filters[3].EndDate = TodayDate() - 100;
    std::vector<std::vector<std::string>> indexed;
    for (const auto& f : filters) {
        const THistoryResult r = QueryHistory(store, f);
        EXPECT_GT(r.RecordCount, 0);
        std::vector<std::string> rows;
        for (size_t i = 0; i < r.Rows.RowCount(); ++i) {
            // The date and the goods id together stand for each row when results are compared.
            rows.push_back(r.Rows.DisplayText(i, 4) + r.Rows.DisplayText(i, 7));
        }
        indexed.push_back(rows);
    }
    for (const auto& st : HistoryIndexStatements()) {
        // The index name is the text from 'ix_' up to ' ON ' in its CREATE statement.
        const std::string name = st.substr(st.find("ix_"), st.find(" ON ") - st.find("ix_"));
        store.Analysis().Exec("DROP INDEX " + name);
    }
    for (size_t i = 0; i < filters.size(); ++i) {
        const THistoryResult r = QueryHistory(store, filters[i]);
        std::vector<std::string> rows;
        for (size_t j = 0; j < r.Rows.RowCount(); ++j) {
            rows.push_back(r.Rows.DisplayText(j, 4) + r.Rows.DisplayText(j, 7));
        }
        EXPECT_EQ(rows, indexed[i]) << "filter " << i;
    }
}

} // namespace
} // namespace sorvex
