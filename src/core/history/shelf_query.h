// Reading the shelf of one keyword (core/store/shelf_schema.h): every entry of every page
// its searches read, search by search, oldest first, by rank within a search. The command
// line's `shelf` streams these rows; a search's completeness is the run log's own rule
// (TSearchRunLog::Complete).
#pragma once

#include "core/support/date_time.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvex {

class SqliteDb;

struct TShelfQuery {
    std::string KeyWord;             // as stored: trimmed, ASCII letters lower
    std::optional<std::int64_t> Run; // only this search (SearchRuns.Idx)
    std::optional<TDateTime> From;   // searches started at or after
    std::optional<TDateTime> To;     // searches started before
};

struct TShelfRow {
    std::int64_t Run = 0;
    TDateTime Time = 0;    // the search's start
    bool Complete = false; // every page read and kept (TSearchRunLog::Complete)
    std::int32_t PageIdx = 0;
    std::int32_t GoodIdx = 0;
    std::optional<std::int32_t> Organic; // none for an ad
    std::string GoodId;
    std::string Shop; // the goods' latest shop, title and location
    std::string Title;
    std::string Location;
    std::optional<std::int64_t> PriceFen;
    std::optional<std::int64_t> Sales;
    bool Sponsored() const { return !Organic.has_value(); }
};

// Hands every row the query selects to each, as it is read. None when the file has no
// shelf or no run log. Throws DbError.
void ReadShelf(SqliteDb& db, const TShelfQuery& query,
               const std::function<void(const TShelfRow&)>& each);

// The output's field names, in order, and a row's values as texts in that order (empty for
// NULL; the time as the store writes it) and as one JSON line.
const std::vector<std::string>& ShelfFields();
std::vector<std::string> ShelfTexts(const TShelfRow& row);
std::string ShelfJsonLine(const TShelfRow& row);
// Fen as yuan with two decimals: 1999 gives "19.99", -5 gives "-0.05".
std::string FenText(std::int64_t fen);

} // namespace sorvex
