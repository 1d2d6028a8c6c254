// The history page's loads and its rank chart's query on a thread of their own: each opens
// its own read-only connections to the file (connections are never shared between threads)
// and can be stopped from another thread through a flag.
#pragma once

#include "core/history/history_query.h"
#include "core/history/trend.h"

#include <atomic>
#include <stdexcept>
#include <string>

namespace sorvex {

// A load stopped through its flag; nothing of its rows is returned.
class HistoryLoadStopped : public std::runtime_error {
public:
    HistoryLoadStopped() : std::runtime_error("the history load was stopped") {}
};

// QueryHistory and QueryNeverShown on a read-only connection to the file at path, with the
// same guarantee: rows and counts come from one state of the file. Throws
// HistoryLoadStopped soon after `stop` turns true (also while a long scan finds no row)
// and DbError for database failures.
THistoryResult LoadHistory(const std::string& path, const THistoryFilter& filter,
                           const std::atomic<bool>& stop);
THistoryResult LoadNeverShown(const std::string& path, const THistoryFilterBoxes& boxes,
                              const std::atomic<bool>& stop);

// LoadTrend on a read-only connection of its own, stopped the same way.
TTrend LoadTrendFrom(const std::string& path, const TTrendQuery& query,
                     const std::atomic<bool>& stop);

} // namespace sorvex
