// Writing the shelf (core/store/shelf_schema.h) and keeping it to its length of days. The
// search run buffers a keyword search's entries while it pages and hands them to
// WriteShelf right after the search's run-log row, inside the keyword's transaction: a
// keyword that rolls back keeps no shelf rows either.
#pragma once

#include "core/support/date_time.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorvex {

class SqliteDb;

// One entry of a result page as the shelf keeps it.
struct TShelfEntry {
    std::int32_t Rank = 0;               // over all pages read, from 1 (TopInfo's GoodIdx)
    std::optional<std::int32_t> Organic; // the rank among entries that are not ads; none for an ad
    std::int32_t Page = 0;               // result page, from 1
    std::string GoodId;
    std::string Title; // UTF-8, as are the two below
    std::string Shop;  // the IM name the page prints for the entry
    std::string Location;
    std::optional<std::int64_t> PriceFen; // none when the page gave no usable price
    std::optional<std::int64_t> Sales;    // none when the sale-count text could not be read
    bool operator==(const TShelfEntry&) const = default;
};

// Writes the entries of the keyword search whose run-log row is `run`, seen at `seen`
// (the search's start): each goods gets its row or has it brought up to date, then one
// sighting per entry. Entries without a goods id are skipped. Throws DbError; the caller's
// transaction then rolls the whole keyword back.
void WriteShelf(SqliteDb& db, std::int64_t run, TDateTime seen,
                const std::vector<TShelfEntry>& entries);

// One small step of pruning: the sightings of at most maxRuns of the oldest keyword
// searches that started before `before` (or whose run-log row is gone), and the goods no
// sighting refers to any more, in one transaction of its own. The number of sightings
// removed; 0 when nothing is that old or the file has no shelf. Throws DbError.
std::int64_t PruneShelf(SqliteDb& db, TDateTime before, int maxRuns);

} // namespace sorvex
