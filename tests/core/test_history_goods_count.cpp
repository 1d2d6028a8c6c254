#include "core/history/history_query.h"
#include "core/history/history_stream.h"
#include "core/store/history_indexes.h"
#include "core/store/rank_store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace sorvex {
namespace {

using test::TempDir;

// TopInfo made again with another GoodId declaration, holding the given GoodId values
// (SQL literals) and nothing else.
void RemakeTopInfo(SqliteDb& db, const std::string& goodIdDeclaration,
                   const std::vector<std::string>& goodIds) {
    std::string sql;
    {
        auto stored = db.Prepare("select sql from sqlite_master where name = 'TopInfo'");
        ASSERT_TRUE(stored.Step());
        sql = stored.ColumnRaw(0);
    }
    const std::string declared = "GoodId varchar(32) NOT NULL";
    const auto at = sql.find(declared);
    ASSERT_NE(at, std::string::npos);
    sql.replace(at, declared.size(), goodIdDeclaration);
    db.Exec("DROP TABLE TopInfo");
    db.Exec(sql);
    EnsureHistoryIndexes(db);
    for (const auto& value : goodIds)
        db.Exec("insert into TopInfo(GoodId) values(" + value + ")");
}

std::int64_t SqlGoodCount(SqliteDb& db) {
    auto count = db.Prepare("select count(distinct goodid) from topinfo");
    return count.Step() ? count.ColumnInt64(0) : -1;
}

// The goods count of the loaded query and of the stream is SQLite's count(distinct goodid)
// over the same rows: counted from the rows where they tell every value apart, asked of
// SQLite where they cannot (a blob among the ids, a column comparing without case).
TEST(HistoryGoodsCount, EqualsSqlsDistinctCountForEveryKindOfGoodsId) {
    struct Case {
        const char* name;
        std::string declaration;
        std::vector<std::string> goodIds;
        std::int64_t goods;
        bool fromRows;
    };
    const std::vector<Case> cases = {
        {"texts as the recorder writes them",
         "GoodId varchar(32) NOT NULL",
         {"'520000031676'", "'520000031676'", "'0520000031676'", "'abc'", "'abc'",
          "'2026-12-13 20:28:36:480'", "'2026-12-13 20:28:36:480'", "''", "''",
          "'a goods id longer than a cell'", "'宝贝一号'", "'宝贝一号'", "100", "'100'"},
         8,
         true},
        {"invalid GBK bytes that decode alike stay apart",
         "GoodId varchar(32) NOT NULL",
         {"cast(x'80' as text)", "cast(x'ff' as text)", "cast(x'80414243444546474849' as text)",
          "cast(x'ff414243444546474849' as text)", "cast(x'80' as text)"},
         4,
         true},
        {"numbers and texts in an untyped column",
         "GoodId",
         {"100", "'100'", "100.0", "100.5", "1", "1.0", "-0.0", "0", "9223372036854775807",
          "9.3e18", "1e20", "1e20", "NULL", "NULL", "'abc'", "'1'"},
         10,
         true},
        {"a blob beside a text of the same bytes",
         "GoodId varchar(32) NOT NULL",
         {"x'313030'", "'100'", "'100'"},
         2,
         false},
        {"a column comparing without case",
         "GoodId varchar(32) COLLATE NOCASE",
         {"'abc'", "'ABC'", "'Abc'", "'x'"},
         2,
         false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        RankStore store{dir.path()};
        ASSERT_TRUE(store.OpenRankStore()) << store.OpenError();
        RemakeTopInfo(store.Recording(), c.declaration, c.goodIds);
        SqliteDb& db = store.Analysis();
        ASSERT_EQ(SqlGoodCount(db), c.goods) << c.name;
        EXPECT_EQ(GoodsCountableFromRows(db), c.fromRows) << c.name;

        const THistoryResult loaded = QueryHistory(store, THistoryFilterBoxes{});
        EXPECT_EQ(loaded.RecordCount, static_cast<std::int64_t>(c.goodIds.size())) << c.name;
        EXPECT_EQ(loaded.GoodCount, c.goods) << c.name;

        // In batches of two, over a second pass after a rewind half-way through the first.
        HistoryRowStream stream(store, HistoryRowStream::Query::History, THistoryFilterBoxes{}, 2);
        stream.CountGoodsAhead();
        EXPECT_GT(stream.Next().RowCount(), 0u);
        stream.Rewind();
        while (stream.Next().RowCount() > 0) {
        }
        EXPECT_EQ(stream.GoodCount(), c.goods) << c.name;
    }
}

// Without GoodId's index the check for blobs would read the whole table: SQLite counts.
TEST(HistoryGoodsCount, WithoutTheGoodsIndexSqliteCounts) {
    TempDir dir;
    RankStore store{dir.path()};
    ASSERT_TRUE(store.OpenRankStore()) << store.OpenError();
    RemakeTopInfo(store.Recording(), "GoodId varchar(32) NOT NULL", {"'1'", "'2'", "'2'"});
    // On the analysis connection: opening it makes the missing indexes.
    store.Analysis().Exec("DROP INDEX ix_TopInfo_GoodId");
    EXPECT_FALSE(GoodsCountableFromRows(store.Analysis()));
    EXPECT_EQ(QueryHistory(store, THistoryFilterBoxes{}).GoodCount, 2);
}

} // namespace
} // namespace sorvex
