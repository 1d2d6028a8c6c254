// Reading the history rows of a large file quickly: when a filter selects much of the
// table, the rows are read in bands of Idx on several connections at once, each band
// into its own part, and the parts are joined in the statement's order (newest first).
// The rows and their order are exactly those of the history statement.
#pragma once

#include "core/history/history_filter.h"
#include "core/history/result_table.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace sorvex {

class SqliteDb;

// Whole tables spanning fewer Idx values are always read on one connection.
inline constexpr std::int64_t kBandedLoadMinRows = 200000;

// The history statement's rows for the filter. The whole table is walked down its
// Idx range, in bands, when it spans at least minRows Idx values and the filter would
// otherwise walk the whole table, or the indexes would lead to rows one by one for an
// eighth of the Idx span or more. A filter whose indexed part (IM name, goods id, dates)
// selects rows lying close together in Idx, as the newest rows do, walks just their range,
// in bands from a few thousand rows on (db reading some of them). Bands need db inside a
// read transaction of its own (no changes of its own) on a file with a rollback journal:
// its shared lock, taken by the first read, then keeps writers from committing while other
// connections read, so every band sees db's rows. Otherwise, or on one core, db reads the
// rows alone. With a stop flag, the band connections stop soon after it turns true (db
// itself stops as its owner set with StopWhen).
ResultTable ReadHistoryRows(SqliteDb& db, const THistoryFilter& filter,
                            std::int64_t minRows = kBandedLoadMinRows,
                            const std::atomic<bool>* stop = nullptr);

// The statement reading the history rows on one connection, in the history statement's
// order and with its rows: when ReadHistoryRows would walk an Idx range, one walk down
// that range, whose rows come out as they are read, with no sort first; otherwise the
// history statement itself.
TSqlStatement HistoryReadStatement(SqliteDb& db, const THistoryFilter& filter,
                                   std::int64_t minRows = kBandedLoadMinRows);

// The rows with low <= Idx <= high in bands read on `workers` connections to the file;
// nothing when a connection could not read (a writer waiting to commit holds the lock,
// say) — the caller then reads the rows itself; nothing as well once the stop flag turned
// true. With `own`, the calling thread reads its share on that connection instead of a
// new one: it must be in a read transaction seeing what new connections see (see
// ReadHistoryRows).
std::optional<ResultTable> ReadHistoryBands(const std::string& path, const TSqlStatement& filter,
                                            std::int64_t low, std::int64_t high, unsigned workers,
                                            const std::atomic<bool>* stop = nullptr,
                                            SqliteDb* own = nullptr);

} // namespace sorvex
