#include "core/parse/shelf_entries.h"

#include "core/support/text.h"

#include <cmath>

namespace sorvex {

std::optional<std::int64_t> PriceInFen(double price) {
    // A thousand billion yuan is no price; beyond it the fen would not fit anyway.
    if (!std::isfinite(price) || price < 0 || price > 1e12) return std::nullopt;
    return std::llround(price * 100.0);
}

void ShelfEntries::Start() {
    entries_.clear();
    adsSoFar_ = 0;
}

void ShelfEntries::Add(const TGoodInfo& info) {
    // The organic rank is the overall rank less the ads before the entry: an element that
    // is not handed on (a theme card) and a page that was not read count as organic
    // places, as they count as places of the overall rank.
    std::optional<std::int32_t> organic;
    if (!info.Sponsored) organic = info.GoodIdx - adsSoFar_;
    if (info.Sponsored) ++adsSoFar_;
    if (info.GoodId.empty()) return;
    TShelfEntry entry;
    entry.Rank = info.GoodIdx;
    entry.Organic = organic;
    entry.Page = info.PageIdx;
    entry.GoodId = info.GoodId;
    entry.Title = info.GoodName;
    entry.Shop = info.UserName;
    entry.Location = info.Address;
    entry.PriceFen = PriceInFen(info.Price);
    if (info.SaleCountRead) entry.Sales = ToIntDef(info.SaleCount, 0);
    entries_.push_back(std::move(entry));
}

} // namespace sorvex
