#include "core/store/history_indexes.h"

#include "core/store/sqlite_db.h"
#include "core/support/errors.h"

namespace sorvex {

const std::vector<std::string>& HistoryIndexStatements() {
    // DateTime serves every date range (the page opens on the last week); UserName first
    // serves the usual filter of one IM name within a range, the never-shown query and
    // the goods list; GoodId serves "only this goods" over the whole history; KeyWord first
    // serves one keyword's rank over time (trends, the previous run of a search).
    static const std::vector<std::string> statements = {
        "CREATE INDEX IF NOT EXISTS ix_TopInfo_DateTime ON TopInfo(DateTime)",
        "CREATE INDEX IF NOT EXISTS ix_TopInfo_UserName_DateTime ON TopInfo(UserName, DateTime)",
        "CREATE INDEX IF NOT EXISTS ix_TopInfo_GoodId ON TopInfo(GoodId)",
        "CREATE INDEX IF NOT EXISTS ix_TopInfo_KeyWord_DateTime ON TopInfo(KeyWord, DateTime)",
    };
    return statements;
}

void EnsureHistoryIndexes(SqliteDb& db) {
    try {
        if (!ContainsName(db.TableNames(), "TopInfo")) return;
        for (const auto& statement : HistoryIndexStatements())
            db.Exec(statement);
    } catch (const DbError&) {
        // A read-only or locked file: the queries still work, only slower.
    }
}

std::vector<TStoredIndex> TableIndexes(SqliteDb& db, const std::string& table) {
    auto st = db.Prepare("select name, sql from sqlite_master where type = 'index' and "
                         "tbl_name = ? collate nocase and sql is not null order by name");
    st.BindRawText(1, table);
    std::vector<TStoredIndex> indexes;
    while (st.Step())
        indexes.push_back({st.ColumnRaw(0), st.ColumnRaw(1)});
    return indexes;
}

} // namespace sorvex
