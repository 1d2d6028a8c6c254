// Fills a ranking database with the runs of one keyword and the sightings of a few goods
// of one shop, through the run log: for the chart's benchmark and screenshot.
#pragma once

#include "core/support/date_time.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sorvex::test {

struct TTrendDbOptions {
    std::string UserName = "琴行小铺";
    std::string KeyWord = "手卷钢琴";
    int Goods = 3;
    int Days = 14;
    int RunsPerDay = 24; // evenly spread over the day
    int PageLimit = 5;
    int PageSize = 44;
    TDateTime End = 0; // the last run's day (midnight); 0 = today
    std::uint64_t Seed = 7;
    int FailedEvery = 37; // every n-th run has a failed page (0: none)
    int SkippedDay = 4;   // this day (counting back from End, 0 = none) has no run
};

struct TTrendDbContents {
    std::vector<std::string> GoodIds;
    int Runs = 0;
    std::int64_t Sightings = 0;
};

// Writes through the ranking store of programDir (created when missing). Each goods walks
// its own way through the ranks; now and then one falls past the page limit.
TTrendDbContents GenerateTrendDb(const std::string& programDir, const TTrendDbOptions& options);

} // namespace sorvex::test
