// The shelf: every entry of the result pages a keyword search read, the seller's and the
// other shops', in two tables of our own. ShelfGoods names each goods once; ShelfSightings
// holds one row per (run, overall rank). Made with IF NOT EXISTS when the store opens,
// never in the schema batch, so the nine tables stay as they are. Text here is UTF-8 (the
// legacy tables keep GBK): bind it with BindRawText and read it with ColumnRaw.
#pragma once

#include <string>
#include <vector>

namespace sorvex {

class SqliteDb;

// The statements that make the two tables and the goods index, in order.
const std::vector<std::string>& ShelfStatements();

// Makes what is missing; a file where it cannot (read-only) is used without a shelf.
void EnsureShelf(SqliteDb& db);
// True when the file has both shelf tables.
bool HasShelf(SqliteDb& db);

} // namespace sorvex
