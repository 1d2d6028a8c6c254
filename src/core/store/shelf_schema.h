// The shelf: every entry of every result page read, per keyword search. Two tables of our
// own, made with IF NOT EXISTS when the store opens (never in the schema batch: the nine
// tables stay as they are and earlier versions still open and record into the file):
//  - ShelfGoods: one row per goods id with its latest title, shop (the IM name the page
//    prints) and location, and when it was first and last seen;
//  - ShelfSightings: one row per entry of a keyword search, keyed by the run-log row
//    (SearchRuns.Idx) and the entry's rank over all pages read.
// Texts are UTF-8 (the legacy tables keep GBK); date-times are the store's 23-character
// text. Writing and pruning are core/store/shelf_store.h.
#pragma once

#include <string>
#include <vector>

namespace sorvex {

class SqliteDb;

// The statements that make the tables and the index by goods, in order.
const std::vector<std::string>& ShelfStatements();

// Makes what is missing; a file where it cannot (read-only, locked) is used without a
// shelf: searches go on, and nothing of the shelf is written.
void EnsureShelf(SqliteDb& db);
// True when the file has both shelf tables.
bool HasShelf(SqliteDb& db);

} // namespace sorvex
