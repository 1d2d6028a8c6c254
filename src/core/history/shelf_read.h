// Reading the shelf (core/store/shelf_schema.h): a run's entries by rank, each goods' name
// and shop once, and which runs of a keyword stand. The competitor view, the share of
// shelf and the reasons of a move all read through here.
#pragma once

#include "core/history/run_log.h"
#include "core/store/sqlite_db.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sorvex {

// One stored entry of a run as the shelf views read it (the goods by their row id).
struct TShelfSighting {
    std::int32_t Rank = 0;                // over every page read, 1-based
    std::optional<std::int32_t> Organic;  // among the unpaid entries; none for a sponsored one
    std::int32_t Page = 0;
    std::int64_t Goods = 0;               // ShelfGoods.Id
    std::optional<std::int64_t> Price;    // fen
    std::optional<std::int64_t> Sales;

    bool Sponsored() const { return !Organic.has_value(); }
};

struct TShelfGoods {
    std::string GoodId;
    std::string Title;
    std::string Shop; // the IM name the page printed for it
};

// True when a shop name is the seller's IM name (ASCII letter case aside, as the parser
// tells own entries).
bool SameSeller(const std::string& shop, const std::string& seller);

// Reads one file's shelf; statements are prepared once and goods are looked up once.
class ShelfReader {
public:
    explicit ShelfReader(SqliteDb& db);

    // False when the file has no shelf tables: every run then reads as empty.
    bool Present() const { return present_; }
    // The run's entries by rank (none when the shelf did not keep it).
    std::vector<TShelfSighting> Entries(std::int64_t run);
    const TShelfGoods& Goods(std::int64_t id);
    // The goods' row id, or none when the shelf never saw it.
    std::optional<std::int64_t> GoodsOf(const std::string& goodId);

    SqliteDb& Db() { return db_; }

private:
    SqliteDb& db_;
    bool present_ = false;
    std::optional<SqliteStatement> entries_;
    std::optional<SqliteStatement> goods_;
    std::map<std::int64_t, TShelfGoods> known_;
};

// The span of runs a shelf view reads.
struct TShelfSpan {
    std::string KeyWord;
    std::string UserName; // the seller whose runs count; empty: every IM name's
    std::int32_t SearchType = 0;
    TDateTime From = 0; // inclusive
    TDateTime To = 0;   // exclusive
};

// The complete runs of the span, oldest first, leaving out a run whose change its
// confirming search did not bear out (the confirming search stands in its place), as the
// trend and the previous-run rule read them.
std::vector<TSearchRunLog> StandingRuns(SqliteDb& db, const TShelfSpan& query);

} // namespace sorvex
