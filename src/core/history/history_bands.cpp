#include "core/history/history_bands.h"

#include "core/history/bound_query.h"
#include "core/store/sqlite_db.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace sorvex {
namespace {

// Bands per connection at most: small enough that a filter whose rows crowd into a few
// bands still keeps every connection busy, and that the connections end close together
// (the last band is read alone).
constexpr unsigned kBandsPerWorker = 16;
// Idx values a band covers at least: a band costs a part of its own, whose dictionary
// decodes again the texts the other parts hold too, and a walk of a few thousand rows
// outweighs that many times over.
constexpr std::uint64_t kMinBandSpan = 2048;
constexpr unsigned kMaxWorkers = 4;
constexpr int kBandBusyTimeoutMs = 100;
// A filter selecting at least this share of the Idx span is read in bands.
constexpr std::uint64_t kManyRowsShare = 8;
// A walk of part of the Idx range is shared among connections from this many rows of the
// index-served part of the filter on: fewer are read before the connections are open.
constexpr std::int64_t kBandedWalkMinRows = 4096;

std::string Joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts)
        out += (out.empty() ? "" : ", ") + part;
    return out;
}

// The history statement limited to one band. NOT INDEXED leaves the Idx range as the
// only way in, so each band is a plain walk over its part of the table.
TSqlStatement BandStatement(const TSqlStatement& filter, std::int64_t low, std::int64_t high) {
    constexpr std::string_view kWhere = " where ";
    std::string conditions = "idx >= ? and idx <= ?";
    if (!filter.Sql.empty()) {
        std::string_view sql = filter.Sql;
        if (sql.substr(0, kWhere.size()) == kWhere) sql.remove_prefix(kWhere.size());
        conditions = "(" + std::string(sql) + ") and " + conditions;
    }
    TSqlStatement band{"select " + Joined(HistoryFields()) + " from topinfo not indexed where " +
                           conditions + " order by idx desc",
                       filter.Values};
    band.Values.emplace_back(low);
    band.Values.emplace_back(high);
    return band;
}

// True when the statement's plan walks the whole table rather than an index.
bool ScansTable(SqliteDb& db, const TSqlStatement& statement) {
    auto plan = PrepareBound(db, {"explain query plan " + statement.Sql, statement.Values});
    while (plan.Step()) {
        if (plan.ColumnRaw(3).find("INDEX") != std::string::npos) return false;
    }
    return true;
}

// What the index-served part of the filter selects, counted on the index alone and
// stopping at `enough` rows: below that, its lowest and highest Idx as well.
struct IndexedRows {
    std::int64_t Count = 0;
    std::int64_t Low = 0;
    std::int64_t High = 0;
};

IndexedRows ProbeIndexedRows(SqliteDb& db, const TSqlStatement& indexed, std::int64_t enough) {
    // The lowest and highest are kept here: min() and max() in the statement cost SQLite
    // more than handing over each Idx.
    TSqlStatement probe{"select idx from topinfo " + indexed.Sql + " limit ?", indexed.Values};
    probe.Values.emplace_back(enough);
    auto st = PrepareBound(db, probe);
    IndexedRows rows;
    while (st.Step()) {
        const std::int64_t idx = st.ColumnInt64(0);
        if (rows.Count++ == 0) rows.Low = rows.High = idx;
        rows.Low = std::min(rows.Low, idx);
        rows.High = std::max(rows.High, idx);
    }
    return rows;
}

// The lowest and highest Idx; false for an empty table.
bool IdxRange(SqliteDb& db, std::int64_t& low, std::int64_t& high) {
    // Apart, each is one step to an end of the table; together they walk all of it.
    auto first = db.Prepare("select min(idx) from topinfo");
    auto last = db.Prepare("select max(idx) from topinfo");
    low = ReadCount(first);
    high = ReadCount(last);
    return !first.ColumnIsNull(0);
}

bool SpansAtLeast(std::int64_t low, std::int64_t high, std::int64_t count) {
    if (high < low) return false;
    const std::uint64_t span = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
    return span == UINT64_MAX ||
           span + 1 >= static_cast<std::uint64_t>(std::max<std::int64_t>(count, 1));
}

// True when a new connection reads the rows db reads: db holds a read transaction without
// changes of its own, and the file's rollback journal keeps writers from committing while
// it does (in WAL mode a writer could commit and new readers would see it).
bool OthersSeeWhatItSees(SqliteDb& db) {
    if (!db.InReadTransaction()) return false;
    auto mode = db.Prepare("PRAGMA main.journal_mode");
    if (!mode.Step() || mode.ColumnIsNull(0)) return false;
    return mode.ColumnRaw(0) != "wal";
}

// How the history statement's rows are read.
struct ReadPlan {
    // Walk: down the Idx range [Low, High], which holds every row of the filter.
    // ByIdx: HistoryByIdxStatement, the index picking the rows one by one.
    enum Kind { Walk, ByIdx } How = ByIdx;
    std::int64_t Low = 0;
    std::int64_t High = 0;
    // Enough rows to share the walk among connections.
    bool Bands = false;
    // The whole Idx range of the table.
    bool Whole = false;
};

// The whole Idx range [low, high] is walked when the table spans at least minRows Idx
// values and the filter would walk the whole table anyway, or its indexes would lead to
// rows one by one for an eighth of the span or more. Otherwise, when the index-served part
// of the filter (indexed, a superset of its rows) lies in an Idx range at most kDenseSpan
// times its rows, as the newest rows of the start-up filter do, that range is walked:
// reading neighbouring rows in order costs less than finding each through the index and
// then in the table.
ReadPlan ChooseReadIn(SqliteDb& db, const TSqlStatement& filter, const TSqlStatement& indexed,
                      std::int64_t minRows, std::int64_t low, std::int64_t high) {
    constexpr std::uint64_t kDenseSpan = 2;
    const bool large = SpansAtLeast(low, high, minRows);
    if (large && (filter.Sql.empty() || ScansTable(db, HistoryStatement(filter)))) {
        return {ReadPlan::Walk, low, high, true, true};
    }
    if (filter.Sql.empty() || indexed.Sql.empty()) {
        return large ? ReadPlan{ReadPlan::Walk, low, high, true, true} : ReadPlan{};
    }
    // Less one, the span of two int64 values fits an unsigned one.
    const std::uint64_t span = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
    const auto enough =
        static_cast<std::int64_t>(std::max<std::uint64_t>(span / kManyRowsShare, 1));
    const IndexedRows rows = ProbeIndexedRows(db, indexed, enough);
    if (rows.Count >= enough)
        return large ? ReadPlan{ReadPlan::Walk, low, high, true, true} : ReadPlan{};
    if (rows.Count == 0) return {};
    const std::uint64_t rowsSpan =
        static_cast<std::uint64_t>(rows.High) - static_cast<std::uint64_t>(rows.Low);
    if (rowsSpan / kDenseSpan < static_cast<std::uint64_t>(rows.Count)) {
        return {ReadPlan::Walk, rows.Low, rows.High, rows.Count >= kBandedWalkMinRows};
    }
    return {};
}

ReadPlan ChooseRead(SqliteDb& db, const THistoryFilter& filter, std::int64_t minRows) {
    std::int64_t low = 0, high = 0;
    if (!IdxRange(db, low, high)) return {};
    return ChooseReadIn(db, filter.Clause(), filter.IndexedClause(), minRows, low, high);
}

} // namespace

ResultTable ReadHistoryRows(SqliteDb& db, const THistoryFilter& chosen, std::int64_t minRows,
                            const std::atomic<bool>* stop) {
    const TSqlStatement& filter = chosen.Clause();
    const unsigned workers = std::min(std::thread::hardware_concurrency(), kMaxWorkers);
    const ReadPlan plan = ChooseRead(db, chosen, minRows);
    if (plan.How == ReadPlan::Walk) {
        const std::string file = db.FileName();
        if (workers >= 2 && plan.Bands && !file.empty() && OthersSeeWhatItSees(db)) {
            // A short walk is shared with the caller's connection, whose pages are at hand,
            // rather than opening one more.
            SqliteDb* own = plan.Whole ? nullptr : &db;
            if (auto rows =
                    ReadHistoryBands(file, filter, plan.Low, plan.High, workers, stop, own)) {
                return std::move(*rows);
            }
        }
        // One core, a short range, or the bands could not be read (a writer waiting to
        // commit, say): one walk over the range here.
        auto rows = PrepareRows(db, BandStatement(filter, plan.Low, plan.High));
        return ReadAll(rows, HistoryFields());
    }
    auto rows = PrepareRows(db, HistoryByIdxStatement(filter));
    return ReadAll(rows, HistoryFields());
}

TSqlStatement HistoryReadStatement(SqliteDb& db, const THistoryFilter& chosen,
                                   std::int64_t minRows) {
    const TSqlStatement& filter = chosen.Clause();
    const ReadPlan plan = ChooseRead(db, chosen, minRows);
    if (plan.How == ReadPlan::Walk) return BandStatement(filter, plan.Low, plan.High);
    return HistoryByIdxStatement(filter);
}

std::optional<ResultTable> ReadHistoryBands(const std::string& path, const TSqlStatement& filter,
                                            std::int64_t low, std::int64_t high, unsigned workers,
                                            const std::atomic<bool>* stop, SqliteDb* own) {
    workers = std::min(workers, kMaxWorkers);
    if (high < low || workers == 0) return std::nullopt;
    // Band edges in unsigned arithmetic: the span of two int64 values may not fit one.
    const std::uint64_t span = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
    if (span == UINT64_MAX) return std::nullopt;
    const auto count = static_cast<unsigned>(std::min<std::uint64_t>(
        std::clamp<std::uint64_t>(span / kMinBandSpan, workers, workers * kBandsPerWorker),
        span + 1));
    // Band i covers [edge(i), edge(i + 1) - 1], the last one up to high.
    const std::uint64_t step = span / count, extra = span % count;
    auto edge = [&](unsigned i) {
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(low) + step * i +
                                         std::min<std::uint64_t>(i, extra));
    };

    std::vector<std::optional<ResultTable>> parts(count);
    std::atomic<unsigned> next{0};
    std::atomic<bool> failed{false};
    auto readBands = [&](SqliteDb& connection) {
        // One statement per connection, its last two values the band's edges.
        std::optional<SqliteStatement> rows;
        const int lowIndex = static_cast<int>(filter.Values.size()) + 1;
        while (!failed) {
            // A band too small for the engine's own check still sees the stop.
            if (stop != nullptr && *stop) throw std::runtime_error("stopped");
            const unsigned band = next++;
            if (band >= count) break;
            // Band 0 holds the highest Idx values: the statement's order is newest first.
            const unsigned i = count - 1 - band;
            const std::int64_t bandLow = edge(i);
            const std::int64_t bandHigh = i + 1 == count ? high : edge(i + 1) - 1;
            if (!rows) {
                rows = PrepareRows(connection, BandStatement(filter, bandLow, bandHigh));
            } else {
                rows->Reset();
                rows->BindInt64(lowIndex, bandLow).BindInt64(lowIndex + 1, bandHigh);
            }
            parts[band] = ReadAll(*rows, HistoryFields());
        }
    };
    auto work = [&] {
        try {
            SqliteDb connection;
            connection.OpenReadOnly(path);
            if (stop != nullptr) connection.StopWhen(stop);
            // A writer waiting to commit keeps new readers out, and waiting for it would
            // wait on ourselves: the caller's lock keeps it from committing. The short wait
            // only rides out another reader taking its lock at the same moment.
            connection.SetBusyTimeout(kBandBusyTimeoutMs);
            // One lock for all of this connection's bands.
            SqliteTransaction bands(connection);
            readBands(connection);
            bands.Commit();
        } catch (...) {
            failed = true;
        }
    };
    {
        std::vector<std::jthread> helpers;
        try {
            for (unsigned w = 1; w < workers; ++w)
                helpers.emplace_back(work);
        } catch (const std::system_error&) {
            // No more threads to be had: the ones started and this one read every band.
        }
        if (own == nullptr) {
            work();
        } else {
            try {
                readBands(*own);
            } catch (...) {
                failed = true;
            }
        }
    }
    if (failed) return std::nullopt;

    ResultTable rows(HistoryFields());
    for (auto& part : parts)
        rows.Append(std::move(*part));
    return rows;
}

} // namespace sorvex
