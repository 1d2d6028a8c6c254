#include "core/store/shelf_schema.h"

#include "core/store/sqlite_db.h"
#include "core/support/errors.h"
#include "core/support/text.h"

namespace sorvex {

const std::vector<std::string>& ShelfStatements() {
    // Run first in the key: a run's rows are one range. The goods index serves one goods
    // over time (its price and sales between two runs, when it was last seen).
    static const std::vector<std::string> statements = {
        "CREATE TABLE IF NOT EXISTS ShelfGoods( Id INTEGER PRIMARY KEY, GoodId TEXT NOT NULL "
        "UNIQUE, Title TEXT, Shop TEXT, Location TEXT, FirstSeen TEXT, LastSeen TEXT )",
        "CREATE TABLE IF NOT EXISTS ShelfSightings( Run INTEGER NOT NULL, Rank INTEGER NOT "
        "NULL, Organic INTEGER, Page INTEGER NOT NULL, Goods INTEGER NOT NULL, Price INTEGER, "
        "Sales INTEGER, PRIMARY KEY(Run, Rank) ) WITHOUT ROWID",
        "CREATE INDEX IF NOT EXISTS ShelfSightingsGoods ON ShelfSightings(Goods, Run)",
    };
    return statements;
}

void EnsureShelf(SqliteDb& db) {
    try {
        if (!ContainsName(db.TableNames(), "TopInfo")) return;
        for (const auto& statement : ShelfStatements())
            db.Exec(statement);
    } catch (const DbError&) {
        // Read-only or locked: the shelf's views say there is nothing to show.
    }
}

bool HasShelf(SqliteDb& db) {
    const auto tables = db.TableNames();
    return ContainsName(tables, "ShelfGoods") && ContainsName(tables, "ShelfSightings");
}

} // namespace sorvex
