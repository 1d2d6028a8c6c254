// Rank over time: the runs of one keyword (from the run log, and for sightings the log
// does not cover, runs grouped from the sightings themselves) and, per run and goods,
// whether the goods was seen, surely absent, or unknown. The chart and `trend` read it.
#pragma once

#include "core/history/run_log.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvex {

class SqliteDb;

// Longest pause between two sightings of one run on the same page, and the most a run
// can spend per page between them (fetch, retries, pacing): a longer gap starts a new run.
inline constexpr double kOldRunSamePageSeconds = 5;
inline constexpr double kOldRunSecondsPerPage = 20;

enum class TrendState { Seen, NotFound, Unknown };
// "seen", "not-found", "unknown".
const char* TrendStateText(TrendState state);

struct TTrendRun {
    TDateTime StartTime = 0;
    TDateTime EndTime = 0;
    std::string UserName;
    bool Logged = false;   // from the run log; otherwise grouped from old sightings
    bool Complete = false; // logged, and every page within the limit read and kept
    std::int32_t PageLimit = 0;
    std::int32_t PagesRead = 0;
    std::int32_t OwnCount = 0; // logged: own entries the run saw (and stored)
};

struct TTrendGoods {
    std::string GoodId;
    std::string GoodName; // as last seen
    std::string UserName; // the seller, as last seen
    // The goods' noise band over the range's last complete runs (core/history/noise_band.h).
    std::int32_t Band = 0;
};

struct TTrendPoint {
    std::size_t Run = 0;   // index into TTrend::Runs
    std::size_t Goods = 0; // index into TTrend::Goods
    TrendState State = TrendState::Unknown;
    // The best sighting of the goods in the run (Seen only).
    std::int32_t GoodIdx = 0;
    std::int32_t PageIdx = 0;
    double Price = 0;
    std::int32_t SaleCount = 0;
    TDateTime DateTime = 0;
};

struct TTrend {
    std::vector<TTrendRun> Runs;     // by start time
    std::vector<TTrendGoods> Goods;  // by goods id
    std::vector<TTrendPoint> Points; // by run, then goods
    // Largest PageIdx seen, and a page size that fits every sighting (44 when none).
    std::int32_t PageSize = 44;
    // Most pages a complete run read: "not in the first N pages".
    std::int32_t PagesCovered = 0;
};

struct TTrendQuery {
    std::string KeyWord;
    std::string UserName; // the goods' seller; empty: every seller
    std::string GoodId;   // empty: every goods
    std::int32_t SearchType = 0;
    std::optional<TDateTime> From; // inclusive
    std::optional<TDateTime> To;   // exclusive
};

// Groups sightings the run log does not cover into runs of unknown outcome: per seller
// (letter case aside), in time order, a new run starts where a rank does not follow the
// previous one (ranks of one run only grow) or where the pause is longer than the pages
// in between could take.
std::vector<TTrendRun> GroupOldSightings(const std::vector<const TSighting*>& sightings,
                                         std::vector<std::size_t>* runOfSighting = nullptr);

// Takes out the runs whose change a confirming search did not bear out, and their
// sightings: the trend shows the confirming search in their place.
void DropUnconfirmedRuns(std::vector<TSearchRunLog>& runs, std::vector<TSighting>& sightings);

// Sets each goods' Band from the trend's last complete runs.
void SetNoiseBands(TTrend& trend);

// A pair (run, goods) gets a point when the run saw the goods, or the run watched the
// goods' seller: seen, else not-found after a complete run, else unknown.
TTrend LoadTrend(SqliteDb& db, const TTrendQuery& query);
// The same from the runs the query's filter read (TrendRunFilter) and its sightings,
// from whatever store holds them; lastSeen gives a goods asked for by id with its name
// and seller from its last sighting of the keyword (none when never seen).
TRunLogFilter TrendRunFilter(const TTrendQuery& query);
TTrend BuildTrend(const TTrendQuery& query, std::vector<TSearchRunLog> logged,
                  std::vector<TSighting> sightings,
                  const std::function<std::optional<TTrendGoods>()>& lastSeen);

// The CSV/JSON fields of a point: Time, GoodId, GoodIdx, PageIdx, State. Time is the run's
// start as the history writes date-times: CsvDateTimeText's form in CSV, the stored text in
// JSON.
std::vector<std::string> TrendTitles();
std::string TrendCsvLine(const TTrend& trend, const TTrendPoint& point);
std::string TrendJsonLine(const TTrend& trend, const TTrendPoint& point);

} // namespace sorvex
