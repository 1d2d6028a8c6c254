// Share of shelf: how many of a run's entries were the seller's, on page 1 and on every
// page read, organic and sponsored entries counted apart.
#pragma once

#include "core/history/shelf_read.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorvex {

struct TShelfCount {
    std::int32_t Own = 0;
    std::int32_t All = 0;
    bool operator==(const TShelfCount&) const = default;
};

struct TShelfPart {
    TShelfCount Organic;
    TShelfCount Sponsored;
    TShelfCount Both() const {
        return {Organic.Own + Sponsored.Own, Organic.All + Sponsored.All};
    }
    bool operator==(const TShelfPart&) const = default;
};

struct TShelfShare {
    TShelfPart Page1;
    TShelfPart Pages; // every page read, page 1 included
    bool operator==(const TShelfShare&) const = default;
};

// Own / all, 0 for no entries.
double ShareOf(const TShelfCount& count);

// The seller's share of the entries; none when the shelf kept no entry of the run.
std::optional<TShelfShare> ShareOfShelf(const std::vector<TShelfSighting>& entries,
                                        ShelfReader& reader, const std::string& seller);
std::optional<TShelfShare> ShareOfRun(ShelfReader& reader, std::int64_t run,
                                      const std::string& seller);

} // namespace sorvex
