// The entries of one keyword search gathered for the shelf while its pages are read: every
// record the parser hands on, in rank order, with the organic rank counted (ads left out)
// and price and sales in the shelf's integer form. The search run writes them after the
// search's run-log row (WriteShelf).
#pragma once

#include "core/parse/good_info.h"
#include "core/store/shelf_store.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace sorvex {

class ShelfEntries {
public:
    // A new keyword search: nothing gathered, no ad counted.
    void Start();
    // One record, in the order the parser hands them on. A record without a goods id is
    // not kept; an ad still moves the organic ranks after it.
    void Add(const TGoodInfo& info);
    const std::vector<TShelfEntry>& Entries() const { return entries_; }

private:
    std::vector<TShelfEntry> entries_;
    std::int32_t adsSoFar_ = 0;
};

// A price in fen (hundredths, rounded); none for a price that is negative, not finite or
// too large to mean anything.
std::optional<std::int64_t> PriceInFen(double price);

} // namespace sorvex
