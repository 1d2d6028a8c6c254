// TCountInfo and TLinkInfo: the summary of one keyword's search and the goods ids behind
// its values, with the steps that build them entry by entry.
#pragma once

#include "core/parse/good_info.h"
#include "core/run/run_state.h"

#include <cstdint>
#include <string>

namespace sorvex {

struct TCountInfo {
    std::string KeyWord;
    std::uint32_t OwnCount = 0;
    std::uint32_t AllCount = 0;
    std::uint32_t LowPriceSale = 0;
    std::uint32_t LowTop = 0; // largest own rank: the worst position
    // Sums of up to 4400 sales of up to 2^31 - 1 each: 32 bits would wrap.
    std::uint64_t OwnSale = 0;
    std::uint64_t AllSale = 0;
    std::uint32_t HighPriceSale = 0;
    double SalePercent = 0;
    double HighPrice = 0;
    double CountPercent = 0;
    double LowPrice = 0; // 0 means none yet
    double TopSalePercent = 0;
    double TopSalePrice = 0;
    std::uint32_t HighTop = 0; // smallest own rank: the best position; 0 means none yet
    std::uint32_t OwnTopSale = 0;
    std::uint32_t AllTopSale = 0;
    std::int32_t BucketID = 0;
    std::int32_t BucketCell = 0;

    bool operator==(const TCountInfo&) const = default;
};

// The goods id behind each TCountInfo value from KeyWord to AllTopSale; empty when the
// value stands for no single entry.
struct TLinkInfo {
    std::string KeyWord;
    std::string OwnCount;
    std::string AllCount;
    std::string LowPriceSale;
    std::string LowTop;
    std::string OwnSale;
    std::string AllSale;
    std::string HighPriceSale;
    std::string SalePercent;
    std::string HighPrice;
    std::string CountPercent;
    std::string LowPrice;
    std::string TopSalePercent;
    std::string TopSalePrice;
    std::string HighTop;
    std::string OwnTopSale;
    std::string AllTopSale;

    bool operator==(const TLinkInfo&) const = default;
};

// Both records cleared, the keyword stored: the start of a keyword's search.
void ResetSummary(TCountInfo& count, TLinkInfo& link, const std::string& keyWord);

// Adds one entry that has a goods address. Strict comparisons throughout, so among equal
// values the first entry in page order keeps the value and its link.
void AccumulateEntry(TCountInfo& count, TLinkInfo& link, const TGoodInfo& info,
                     const TRunState& state);

// The three percentages, rounded to two decimals (ties to even); 0 for a zero divisor.
void FinishSummary(TCountInfo& count);

// part of whole in percent, rounded to two decimals with ties to even; 0 when whole is 0.
double PercentOf(std::uint64_t part, std::uint64_t whole);

} // namespace sorvex
