/*
 * Builds the summary of one keyword's search in three stages that must run in order. ResetSummary
 * clears both records and stores the keyword. AccumulateEntry folds each entry into the counts,
 * sums and extremes, and stores in TLinkInfo the goods id behind each extreme. FinishSummary
 * derives the three percentages through PercentOf once the last entry is in.
 */
#include "core/parse/search_summary.h"

#include "core/parse/entry_owner.h"
#include "core/support/text.h"

#include <algorithm>
#include <cmath>

namespace sorvex {

void ResetSummary(TCountInfo& count, TLinkInfo& link, const std::string& keyWord) {
    count = TCountInfo{};
    link = TLinkInfo{};
    count.KeyWord = keyWord;
}

void AccumulateEntry(TCountInfo& count, TLinkInfo& link, const TGoodInfo& info,
                     const TRunState& state) {
    // The parser only hands on digit texts, so the sales are never negative.
    const auto sale = static_cast<std::uint32_t>(std::max(0, ToIntDef(info.SaleCount, 0)));
    // A negative rank counts as 0.
    const auto rank = static_cast<std::uint32_t>(std::max(0, info.GoodIdx));

    // Both bucket fields are overwritten by every entry from the run state's texts, so the last
    // entry's reading stands; a text that is not an integer gives the fallback.
    count.BucketID = ToIntDef(state.BucketIdText, 3);
    count.BucketCell = ToIntDef(state.BucketCellText, 79);
    count.AllSale += sale;
    count.AllCount += 1;

    // Ownership here follows the run's user name alone (IsRunUserEntry), not the wider rule the
    // result list uses.
    if (IsRunUserEntry(info, state.RunUserName)) {
        count.OwnCount += 1;
        count.OwnSale += sale;
        // HighTop 0 means none yet, so the first own rank is always taken; own ranks 5, 2, 9 end
        // as HighTop 2 and LowTop 9.
        if (count.HighTop == 0 || rank < count.HighTop) {
            count.HighTop = rank;
            link.HighTop = info.GoodId;
        }
        if (rank > count.LowTop) {
            count.LowTop = rank;
            link.LowTop = info.GoodId;
        }
        if (sale > count.OwnTopSale) {
            count.OwnTopSale = sale;
            link.OwnTopSale = info.GoodId;
        }
    }
    // TopSalePrice is the price of the overall best seller, not the highest price.
    if (sale > count.AllTopSale) {
        count.AllTopSale = sale;
        count.TopSalePrice = info.Price;
        link.AllTopSale = info.GoodId;
        link.TopSalePrice = info.GoodId;
    }
    if (count.LowPrice == 0 || count.LowPrice > info.Price) {
        count.LowPrice = info.Price;
        count.LowPriceSale = sale;
        link.LowPrice = info.GoodId;
        link.LowPriceSale = info.GoodId;
    }
    if (info.Price > count.HighPrice) {
        count.HighPrice = info.Price;
        count.HighPriceSale = sale;
        link.HighPrice = info.GoodId;
        link.HighPriceSale = info.GoodId;
    }
}

double PercentOf(std::uint64_t part, std::uint64_t whole) {
    if (whole == 0) return 0;
    // Scaled to hundredths of a percent before rounding: 1 of 3 gives 3333.33, which rounds to
    // 3333 and returns 33.33.
    const double scaled = static_cast<double>(part) / static_cast<double>(whole) * 10000.0;
    // Round half to even, independent of the floating-point rounding mode.
    double rounded = std::floor(scaled);
    const double rest = scaled - rounded;
    // A tie goes to the even neighbour: 1 of 32 gives 312.5, which stays 312 (3.12); 3 of 32 gives
    // 937.5, which becomes 938 (9.38).
    if (rest > 0.5 || (rest == 0.5 && std::fmod(rounded, 2.0) != 0)) rounded += 1;
    return rounded / 100.0;
}

void FinishSummary(TCountInfo& count) {
    count.CountPercent = PercentOf(count.OwnCount, count.AllCount);
    count.SalePercent = PercentOf(count.OwnSale, count.AllSale);
    // The own best seller's sales measured against the overall best seller's sales, not against
    // the total.
    count.TopSalePercent = PercentOf(count.OwnTopSale, count.AllTopSale);
}

} // namespace sorvex
