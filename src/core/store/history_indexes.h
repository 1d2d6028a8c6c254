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

} // namespace sorvex
