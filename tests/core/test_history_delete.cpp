// A deletion of many sightings, which makes the file anew, against what "delete ...;
// VACUUM;" leaves in a copy of the same file: rows of every table, schema, header
// settings, integrity and the count; and what another connection of the file sees.
#include "core/history/bound_query.h"
#include "core/history/history_query.h"
#include "core/run/run_state.h"
#include "core/store/rank_store.h"
#include "core/support/errors.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace sorvex {
namespace {

using test::TempDir;

TDateTime FirstDay() {
    return EncodeDate(2014, 11, 1);
}

// Header settings a file may have been made with, set before its first table.
struct THeader {
    const char* Name;
    std::string Pragmas;
};

// 40 sightings, one a day, two keywords in turn, and 3 without a date; goods, keywords,
// a table of AUTOINCREMENT (sqlite_sequence) and an index the store does not make.
void MakeFile(const std::string& dir, const THeader& header) {
    if (!header.Pragmas.empty()) {
        SqliteDb db;
        db.Open(dir + RankStore::kFileName);
        db.Exec(header.Pragmas);
    }
    RankStore store(dir);
    ASSERT_TRUE(store.OpenRankStore()) << store.OpenError();
    SqliteDb& db = store.Recording();
    SqliteTransaction transaction(db);
    for (int day = 0; day < 43; ++day) {
        auto st = db.Prepare("insert into TopInfo(GoodId, GoodIdx, PageIdx, GoodName, UserName, "
                             "KeyWord, price, DateTime, ShopName) values(?, ?, 1, ?, '小店', ?, "
                             "?, ?, NULL)");
        st.Bind(1, "g" + std::to_string(day % 7))
            .Bind(2, day)
            .Bind(3, "宝贝" + std::to_string(day));
        st.Bind(4, day % 2 == 0 ? "连衣裙" : "衬衫").Bind(5, 10.5 + day);
        if (day < 40) {
            st.BindDateTime(6, FirstDay() + day + 0.5);
        } else {
            st.BindNull(6);
        }
        st.Run();
    }
    db.Exec("insert into GoodInfo(GoodId, GoodName, UserName) values('g1', '商品', '小店');"
            "insert into KeyWords(UserName, KeyWord, MaxPage) values('小店', '连衣裙', 3);"
            "create table Notes(Id integer primary key autoincrement, Text);"
            "insert into Notes(Text) values('a'), ('b');"
            "create index ix_price on TopInfo(price, GoodIdx);");
    transaction.Commit();
}

// Everything a deletion must leave as "delete ...; VACUUM;" leaves it, as text.
std::vector<std::string> Contents(SqliteDb& db) {
    std::vector<std::string> lines;
    auto read = [&](const std::string& sql) {
        auto st = db.Prepare(sql);
        while (st.Step()) {
            std::string line;
            for (int c = 0; c < st.ColumnCount(); ++c) {
                line += st.ColumnIsNull(c) ? "NULL" : st.ColumnRaw(c);
                line += '|';
            }
            lines.push_back(line);
        }
    };
    read("select type, name, tbl_name, sql from sqlite_master order by type, name");
    for (const char* pragma : {"page_size", "auto_vacuum", "encoding", "user_version",
                               "application_id", "freelist_count", "integrity_check"})
        read(std::string("PRAGMA ") + pragma);
    auto tables =
        db.Prepare("select name, sql like '%WITHOUT ROWID' from sqlite_master where type = 'table' "
                   "order by name");
    while (tables.Step()) {
        // A table without rowid reads in the order of its key.
        const std::string name = "\"" + tables.ColumnRaw(0) + "\"";
        read(tables.ColumnInt(1) != 0 ? "select * from " + name
                                      : "select rowid, * from " + name + " order by rowid");
    }
    return lines;
}

struct TDeleteCase {
    const char* Name;
    THistoryFilterBoxes Boxes;
    std::int64_t Deleted;
};

THistoryFilterBoxes Boxes(int firstDay, int days, const char* keyWord = "全部") {
    THistoryFilterBoxes boxes;
    boxes.StartDate = FirstDay() + firstDay;
    boxes.EndDate = FirstDay() + firstDay + days;
    boxes.KeyWord = keyWord;
    return boxes;
}

class HistoryLargeDelete : public ::testing::TestWithParam<THeader> {
protected:
    TempDir ours, reference;
};

TEST_P(HistoryLargeDelete, LeavesWhatDeleteAndVacuumLeave) {
    // Every row but the undated ones; 30 days (dated rows only: the undated stay); the
    // days of one keyword only (a NULL date is no match either); one day (in place).
    const TDeleteCase cases[] = {
        {"all", THistoryFilterBoxes{}, 43},
        {"30 days", Boxes(0, 30), 30},
        {"one keyword", Boxes(0, 40, "连衣裙"), 20},
        {"one day", Boxes(3, 1), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(ours.path());
        std::filesystem::remove_all(reference.path());
        std::filesystem::create_directories(ours.path());
        std::filesystem::create_directories(reference.path());
        MakeFile(ours.path(), GetParam());
        MakeFile(reference.path(), GetParam());

        SqliteDb expected;
        expected.Open(reference.file(RankStore::kFileName));
        auto remove = PrepareBound(expected, HistoryDeleteStatement(BuildHistoryFilter(c.Boxes)));
        remove.Run();
        EXPECT_EQ(expected.Changes(), c.Deleted);
        expected.Exec("VACUUM");

        RankStore store(ours.path());
        ASSERT_TRUE(store.OpenRankStore()) << store.OpenError();
        EXPECT_EQ(DeleteHistory(store, TRunState{}, c.Boxes), c.Deleted);
        store.Close();
        SqliteDb result;
        result.Open(ours.file(RankStore::kFileName));
        const auto got = Contents(result);
        const auto want = Contents(expected);
        EXPECT_EQ(got.size(), want.size());
        for (size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
            if (got[i] == want[i]) continue;
            ADD_FAILURE() << "line " << i << "\n got: " << got[i] << "\nwant: " << want[i];
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Headers, HistoryLargeDelete,
    ::testing::Values(THeader{"Default", ""},
                      THeader{"Settings", "PRAGMA page_size=8192; PRAGMA auto_vacuum=INCREMENTAL; "
                                          "PRAGMA user_version=7; PRAGMA application_id=42"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(HistoryLargeDeleteConnections, AnotherConnectionSeesTheResult) {
    TempDir dir;
    MakeFile(dir.path(), {"Default", ""});
    SqliteDb other;
    other.Open(dir.file(RankStore::kFileName));
    auto count = [&] {
        auto st = other.Prepare("select count(*) from TopInfo");
        return st.Step() ? st.ColumnInt64(0) : -1;
    };
    EXPECT_EQ(count(), 43);
    RankStore store(dir.path());
    ASSERT_TRUE(store.OpenRankStore()) << store.OpenError();
    EXPECT_EQ(DeleteHistory(store, TRunState{}, Boxes(0, 30)), 30);
    EXPECT_EQ(count(), 13);
    {
        auto indexes = other.Prepare("select count(*) from sqlite_master where type = 'index' "
                                     "and tbl_name = 'TopInfo'");
        ASSERT_TRUE(indexes.Step());
        EXPECT_EQ(indexes.ColumnInt(0), 5);
    }
    // The store records again, and the other connection sees that too.
    store.Recording().Exec("insert into TopInfo(GoodId) values('after')");
    EXPECT_EQ(count(), 14);
}

} // namespace
} // namespace sorvex
