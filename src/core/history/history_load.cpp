#include "core/history/history_load.h"

#include "core/store/sqlite_db.h"
#include "core/support/errors.h"

namespace sorvex {
namespace {

template <typename Query>
auto LoadOn(const std::string& path, const std::atomic<bool>& stop, Query query) {
    // Checked first: a load stopped before it began must not open the file at all.
    if (stop) throw HistoryLoadStopped();
    try {
        SqliteDb db;
        db.OpenReadOnly(path);
        db.StopWhen(&stop);
        auto result = query(db);
        // A stop that came after the last row still drops the result: the caller no
        // longer wants it.
        if (stop) throw HistoryLoadStopped();
        return result;
    } catch (const DbError&) {
        // A statement stopped by the flag fails with SQLite's "interrupted".
        if (stop) throw HistoryLoadStopped();
        throw;
    }
}

} // namespace

THistoryResult LoadHistory(const std::string& path, const THistoryFilter& filter,
                           const std::atomic<bool>& stop) {
    return LoadOn(path, stop, [&](SqliteDb& db) { return QueryHistory(db, filter, &stop); });
}

THistoryResult LoadNeverShown(const std::string& path, const THistoryFilterBoxes& boxes,
                              const std::atomic<bool>& stop) {
    return LoadOn(path, stop, [&](SqliteDb& db) { return QueryNeverShown(db, boxes); });
}

TTrend LoadTrendFrom(const std::string& path, const TTrendQuery& query,
                     const std::atomic<bool>& stop) {
    return LoadOn(path, stop, [&](SqliteDb& db) { return LoadTrend(db, query); });
}

} // namespace sorvex
