// The run log: one row per keyword search in a table of our own, SearchRuns, so that a
// trend can tell "not on the pages read" from "those pages were never read". The store
// makes the table when it opens (core/store/run_log_schema.h); this is its reader and writer.
#pragma once

#include "core/support/date_time.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sorvex {

class SqliteDb;

// One keyword search as the run log keeps it.
struct TSearchRunLog {
    std::int64_t Idx = 0;
    TDateTime StartTime = 0;
    TDateTime EndTime = 0;
    std::string UserName; // the run's IM name, as typed
    std::string KeyWord;
    std::int32_t SearchType = 0;
    std::int32_t SortType = 0;
    std::int32_t PageLimit = 0;
    std::int32_t PagesRead = 0;
    std::vector<std::int32_t> PagesFailed; // page numbers, ascending
    bool Stopped = false;
    bool RecordFailed = false; // the keyword's sightings were rolled back
    std::int32_t EntriesRead = 0;
    std::int32_t OwnCount = 0;
    std::int32_t BestRank = 0; // 0: no own entry
    // A confirming search: the Idx of the run whose changes it searched again (0: none),
    // and whether it bore every one of them out.
    std::int64_t ConfirmsRun = 0;
    bool Confirmed = false;
    // Read only: a confirming search of this run did not bear all its changes out, so what
    // it saw is not trusted (no previous ranks, no trend point).
    bool Unconfirmed = false;
    bool Blocked = false;      // a sign-in or verification page ended the search

    // Every page within the limit was read and every sighting kept: only then does an
    // absent goods mean "not on those pages".
    bool Complete() const { return !Stopped && !RecordFailed && PagesFailed.empty(); }

    bool operator==(const TSearchRunLog&) const = default;
};

// "2,5" and back; unreadable parts are skipped.
std::string PagesFailedText(const std::vector<std::int32_t>& pages);
std::vector<std::int32_t> ParsePagesFailed(const std::string& text);

// Appends one row and returns its Idx. Throws DbError.
std::int64_t WriteSearchRun(SqliteDb& db, const TSearchRunLog& run);

struct TRunLogFilter {
    std::string UserName; // empty: every IM name (letter case aside)
    std::string KeyWord;  // empty: every keyword
    std::optional<std::int32_t> SearchType;
    std::optional<TDateTime> From; // StartTime >= From
    std::optional<TDateTime> To;   // StartTime < To
};

// The rows the filter selects, oldest first; none when the file has no run log.
std::vector<TSearchRunLog> ReadSearchRuns(SqliteDb& db, const TRunLogFilter& filter);

// The row numbered idx; none when there is no such row (or no run log).
std::optional<TSearchRunLog> SearchRunAt(SqliteDb& db, std::int64_t idx);

// The last complete run of this IM name (letter case aside), keyword and search type that
// started before `before`, leaving out runs whose change a confirming search did not
// bear out.
std::optional<TSearchRunLog> PreviousCompleteRun(SqliteDb& db, const std::string& userName,
                                                 const std::string& keyWord,
                                                 std::int32_t searchType, TDateTime before);

// Per keyword, the start of its newest complete run (any IM name or search type).
std::map<std::string, TDateTime> LastCompleteRunStarts(SqliteDb& db);

// A stored sighting as the trend and the rank changes read it.
struct TSighting {
    std::int64_t Idx = 0;
    TDateTime DateTime = 0;
    std::string GoodId;
    std::string GoodName;
    std::string UserName;
    std::int32_t GoodIdx = 0;
    std::int32_t PageIdx = 0;
    double Price = 0;
    std::int32_t SaleCount = 0;
};

// Sightings of a keyword and search type from `from` (inclusive) to `to` (inclusive),
// in time order.
std::vector<TSighting> ReadSightings(SqliteDb& db, const std::string& keyWord,
                                     std::int32_t searchType, std::optional<TDateTime> from,
                                     std::optional<TDateTime> to, bool toInclusive);

// What a run saw: per goods id its best (smallest) rank and that sighting's page.
struct TRunRanks {
    struct Rank {
        std::int32_t GoodIdx = 0;
        std::int32_t PageIdx = 0;
        std::string GoodName;
    };
    std::map<std::string, Rank> ByGoods;
};
TRunRanks RanksOfRun(SqliteDb& db, const TSearchRunLog& run);

// The last `count` complete runs of this IM name, keyword and search type that started
// before `before` (the unconfirmed left out, as for PreviousCompleteRun), oldest first.
std::vector<TSearchRunLog> LastCompleteRuns(SqliteDb& db, const std::string& userName,
                                            const std::string& keyWord, std::int32_t searchType,
                                            TDateTime before, int count);

} // namespace sorvex
