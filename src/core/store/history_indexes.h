// Indexes that keep the history filters fast on years of sightings.
#pragma once

#include <string>
#include <vector>

namespace sorvex {

class SqliteDb;

// The "CREATE INDEX IF NOT EXISTS" statements, in order.
const std::vector<std::string>& HistoryIndexStatements();

// Creates the indexes that are missing. They only make queries faster, so a file where
// they cannot be made (read-only, or without TopInfo) is left as it is.
void EnsureHistoryIndexes(SqliteDb& db);

// One index of a table as the file stores it.
struct TStoredIndex {
    std::string Name;
    std::string Sql; // the CREATE INDEX statement, as stored
};

// The table's indexes made with CREATE INDEX (not those of its constraints), in name order.
std::vector<TStoredIndex> TableIndexes(SqliteDb& db, const std::string& table);

} // namespace sorvex
