// Two runs' shelves side by side: where each goods stood before and now, the goods that
// passed one, the newcomers on page 1, the sponsored entries above a rank, and how much
// of the top of the list changed. The competitor view and the reasons of a move both
// compare runs through here.
#pragma once

#include "core/history/shelf_read.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sorvex {

// The entries of the first page, as TopInfo numbers them: the top of the list.
inline constexpr std::int32_t kShelfTop = 44;

// A goods in two runs.
struct TShelfMove {
    std::string GoodId;
    std::string Title;
    std::string Shop;
    std::int32_t PrevRank = 0; // 0: not in the previous run
    std::int32_t Rank = 0;     // 0: not in this run
    std::int32_t PrevPage = 0;
    std::int32_t Page = 0;
    std::optional<std::int64_t> PrevPrice, Price; // fen
    std::optional<std::int64_t> PrevSales, Sales;

    bool operator==(const TShelfMove&) const = default;
};

class ShelfPair {
public:
    ShelfPair(ShelfReader& reader, std::int64_t prevRun, std::int64_t run);
    // The best entries point into the pair's own lists.
    ShelfPair(const ShelfPair&) = delete;
    ShelfPair& operator=(const ShelfPair&) = delete;

    // True when the shelf kept both runs.
    bool Present() const { return !before_.empty() && !now_.empty(); }
    const std::vector<TShelfSighting>& Before() const { return before_; }
    const std::vector<TShelfSighting>& Now() const { return now_; }

    // The goods' best entry in either run (null when it was not there).
    const TShelfSighting* BeforeOf(std::int64_t goods) const { return Find(beforeBest_, goods); }
    const TShelfSighting* NowOf(std::int64_t goods) const { return Find(nowBest_, goods); }
    TShelfMove MoveOf(std::int64_t goods);

    // Goods with an organic entry now ahead of `goods` (of every entry now when it is gone)
    // that were behind it before or not there at all, by rank now. Goods of the seller
    // when own, else of the other shops. The longest climbs come first.
    std::vector<TShelfMove> Passers(std::int64_t goods, const std::string& seller, bool own);
    // Goods on page 1 now that were not on page 1 before, by rank now.
    std::vector<TShelfMove> NewOnPage1();
    // Sponsored entries ranked above `rank` (every one for rank 0).
    std::int32_t SponsoredAbove(bool before, std::int32_t rank) const;
    // Of the goods in the top kShelfTop now, how many were not in it before.
    struct Churn {
        std::int32_t Changed = 0;
        std::int32_t Top = 0;
    };
    Churn TopChurn() const;

private:
    using Best = std::map<std::int64_t, const TShelfSighting*>;
    static const TShelfSighting* Find(const Best& best, std::int64_t goods);
    static Best BestOf(const std::vector<TShelfSighting>& entries);

    ShelfReader& reader_;
    std::vector<TShelfSighting> before_, now_;
    Best beforeBest_, nowBest_;
};

} // namespace sorvex
