// Fills a ranking database with a shelf: keyword searches on the hour, every entry of every
// page they read, written through the run log and WriteShelf as a search writes them. For
// the shelf's benchmarks (a year of 20 keywords hourly over 3 pages of 44 is about 23
// million entries) and for tests that want a shelf of some size.
#pragma once

#include "core/support/date_time.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sorvex::test {

struct TShelfDbOptions {
    int KeyWords = 20;
    int Days = 365;
    int RunsPerDay = 24;       // on the hour
    int Pages = 3;
    int PageSize = 44;
    int AdsPerPage = 4;        // at the start of each quarter of a page
    int GoodsPerKeyWord = 400; // the goods that compete for a keyword's pages
    int ShopsPerKeyWord = 60;
    TDateTime End = 0;         // the last day (midnight); 0 = today
    std::uint64_t Seed = 11;
    std::string UserName = "琴行小铺"; // the seller whose searches these are
};

struct TShelfDbContents {
    std::vector<std::string> KeyWords;
    std::int64_t Runs = 0;
    std::int64_t Entries = 0;
};

// Writes through the ranking store of programDir (created when missing), up to 30 days
// per transaction. Goods drift through the ranks, now and then jump; shops, prices and titles
// change now and then; ads come from a pool of their own.
TShelfDbContents GenerateShelfDb(const std::string& programDir, const TShelfDbOptions& options);

} // namespace sorvex::test
