// The run log's table, SearchRuns, and its index. They are made with IF NOT EXISTS when
// the store opens, never in the schema batch: the nine tables stay as they are and earlier
// versions still open the file. Reading and writing runs is core/history/run_log.h.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace sorvex {

class SqliteDb;

// The statements that make the table and the indexes the trend reads by, in order.
const std::vector<std::string>& RunLogStatements();
// Columns added after the table first shipped (name, type), added to an older log with
// ALTER TABLE when the store opens.
const std::vector<std::pair<std::string, std::string>>& RunLogAddedColumns();
// Makes what is missing; a file where it cannot (read-only) is used without a run log.
void EnsureRunLog(SqliteDb& db);
// True when the file has the SearchRuns table.
bool HasRunLog(SqliteDb& db);
// True when the file's SearchRuns has that column (a read-only older file may lack it).
bool HasRunLogColumn(SqliteDb& db, const std::string& column);

} // namespace sorvex
