// History statements on the store's one statement type: a TSqlStatement prepared with its
// values bound (texts as GBK, like every text of the file), and the ways its rows are read.
#pragma once

#include "core/history/history_filter.h"
#include "core/history/result_table.h"
#include "core/store/sqlite_db.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sorvex {

// Throws DbError when the statement does not prepare or a value does not bind.
SqliteStatement PrepareBound(SqliteDb& db, const TSqlStatement& statement);
// A statement "select <columns> from ..." prepared for reading its rows into a table
// (SqliteDb::PrepareRows), with its values bound.
SqliteStatement PrepareRows(SqliteDb& db, const TSqlStatement& statement);

// Every row of a statement from PrepareRows into a table, each value with its stored type.
ResultTable ReadAll(SqliteStatement& statement, std::vector<std::string> columns);
// The statement's next rows, at most maxRows of them, into a table. Fewer rows mean the
// statement has ended: stepping it once more would start it again.
ResultTable ReadRows(SqliteStatement& statement, std::vector<std::string> columns,
                     std::size_t maxRows);
// The first column of the first row as a number (0 without a row).
std::int64_t ReadCount(SqliteStatement& statement);
// The first column of every row, decoded.
std::vector<std::string> ReadTexts(SqliteStatement& statement);

} // namespace sorvex
