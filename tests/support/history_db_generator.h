// Builds a ranking database full of realistic sightings, for the history benchmarks and
// for tests that compare query results on a large file.
#pragma once

#include "core/support/date_time.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sorvex::test {

struct THistoryDbOptions {
    std::int64_t Rows = 10000;   // TopInfo rows
    std::uint64_t Seed = 1;
    TDateTime End = 0;           // the newest sighting's moment; 0 = now
    int Days = 365;              // the sightings spread over this many days before End
    int UserNames = 4;
    int KeyWords = 20;
    int GoodsPerUser = 60;       // GoodInfo rows per IM name; some are never sighted
};

// What the file holds, in UTF-8, so callers can build filters that hit it.
struct THistoryDbContents {
    std::vector<std::string> UserNames; // the first one has the most sightings
    std::vector<std::string> KeyWords;
    std::vector<std::string> GoodIds;   // of every IM name
};

// Creates (or adds to) "ZoroVuzV3.db" in programDir through the ranking store, so the
// schema and indexes are the program's own: TopInfo rows written as the rank recorder
// writes them (GBK text, 23-character date-times, oldest first), the GoodInfo rows of
// every shop and a KeyWords row per (IM name, keyword) pair.
THistoryDbContents GenerateHistoryDb(const std::string& programDir,
                                     const THistoryDbOptions& options);

} // namespace sorvex::test
