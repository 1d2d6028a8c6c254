// The run log's table, SearchRuns, and its index. They are made with IF NOT EXISTS when
// the store opens, never in the schema batch: the nine tables stay as they are and earlier
// versions still open the file. Reading and writing runs is core/history/run_log.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorvex {

class SqliteDb;

// The statements that make the table and the indexes the trend reads by, in order.
const std::vector<std::string>& RunLogStatements();
// A column added to SearchRuns after its first version; an earlier file gets it with
// ALTER TABLE ... ADD COLUMN when the store opens.
struct TRunLogColumn {
    const char* Name;
    const char* Type;
};
const std::vector<TRunLogColumn>& RunLogAddedColumns();
// True when the file's SearchRuns has the column (a read-only earlier file may lack it).
bool RunLogHasColumn(SqliteDb& db, std::string_view column);

// Makes what is missing; a file where it cannot (read-only) is used without a run log.
void EnsureRunLog(SqliteDb& db);
// True when the file has the SearchRuns table.
bool HasRunLog(SqliteDb& db);

} // namespace sorvex
