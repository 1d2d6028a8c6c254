#include "core/store/shelf_schema.h"

#include "core/store/sqlite_db.h"
#include "core/support/errors.h"

namespace sorvex {

const std::vector<std::string>& ShelfStatements() {
    // Sightings without a rowid, keyed by (run, rank): a keyword search appends at the end
    // of the tree, and each row costs its few integers only.
    static const std::vector<std::string> statements = {
        "CREATE TABLE IF NOT EXISTS ShelfGoods( Id INTEGER PRIMARY KEY, GoodId TEXT NOT NULL "
        "UNIQUE, Title TEXT, Shop TEXT, Location TEXT, FirstSeen TEXT, LastSeen TEXT )",
        "CREATE TABLE IF NOT EXISTS ShelfSightings( Run INTEGER NOT NULL, Rank INTEGER NOT "
        "NULL, Organic INTEGER, Page INTEGER NOT NULL, Goods INTEGER NOT NULL, Price INTEGER, "
        "Sales INTEGER, PRIMARY KEY(Run, Rank) ) WITHOUT ROWID",
        "CREATE INDEX IF NOT EXISTS ShelfSightingsGoods ON ShelfSightings(Goods, Run)"};
    return statements;
}

void EnsureShelf(SqliteDb& db) {
    try {
        if (!ContainsName(db.TableNames(), "TopInfo")) return;
        for (const auto& statement : ShelfStatements())
            db.Exec(statement);
    } catch (const DbError&) {
        // Read-only or locked: searches and history work without the shelf.
    }
}

bool HasShelf(SqliteDb& db) {
    const auto names = db.TableNames();
    return ContainsName(names, "ShelfGoods") && ContainsName(names, "ShelfSightings");
}

} // namespace sorvex
