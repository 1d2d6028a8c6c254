/*
 * Loads both runs' entries once and indexes each goods' best entry per run; every query then walks
 * the rank-ordered lists and looks goods up in those indexes. The indexes hold pointers into the
 * pair's own lists, which is why a pair cannot be copied. Names and shops come through the reader,
 * which fetches each goods once.
 */
#include "core/history/shelf_pair.h"

#include <algorithm>
#include <limits>
#include <set>

namespace sorvex {

// The initializers rely on declaration order: before_ and now_ are declared ahead of the best
// maps, so they are filled before BestOf takes pointers into them.
ShelfPair::ShelfPair(ShelfReader& reader, std::int64_t prevRun, std::int64_t run)
    : reader_(reader), before_(reader.Entries(prevRun)), now_(reader.Entries(run)),
      beforeBest_(BestOf(before_)), nowBest_(BestOf(now_)) {}

// try_emplace keeps the first pointer and ignores later entries of the same goods. A goods listed
// at ranks 3 and 17 maps to rank 3.
ShelfPair::Best ShelfPair::BestOf(const std::vector<TShelfSighting>& entries) {
    Best best;
    // Entries come by rank: the first of a goods is its best.
    for (const auto& e : entries)
        best.try_emplace(e.Goods, &e);
    return best;
}

const TShelfSighting* ShelfPair::Find(const Best& best, std::int64_t goods) {
    const auto it = best.find(goods);
    return it != best.end() ? it->second : nullptr;
}

// A run where the goods was absent leaves its fields at 0 or none, so PrevRank 0 marks a newcomer
// and Rank 0 marks a goods that is gone.
TShelfMove ShelfPair::MoveOf(std::int64_t goods) {
    const TShelfGoods& g = reader_.Goods(goods);
    TShelfMove move;
    move.GoodId = g.GoodId;
    move.Title = g.Title;
    move.Shop = g.Shop;
    if (const auto* e = BeforeOf(goods)) {
        move.PrevRank = e->Rank;
        move.PrevPage = e->Page;
        move.PrevPrice = e->Price;
        move.PrevSales = e->Sales;
    }
    if (const auto* e = NowOf(goods)) {
        move.Rank = e->Rank;
        move.Page = e->Page;
        move.Price = e->Price;
        move.Sales = e->Sales;
    }
    return move;
}

std::vector<TShelfMove> ShelfPair::Passers(std::int64_t goods, const std::string& seller,
                                           bool own) {
    std::vector<TShelfMove> passers;
    const auto* before = BeforeOf(goods);
    const auto* now = NowOf(goods);
    // A goods that was not there before has no place it could have been passed from.
    if (before == nullptr) return passers;
    // When the goods is gone now, every entry of the run is scanned.
    const std::int32_t nowRank = now != nullptr ? now->Rank : std::numeric_limits<std::int32_t>::max();
    std::set<std::int64_t> seen;
    for (const auto& e : now_) {
        if (e.Rank >= nowRank) break;
        // The sponsored test comes before the insert. A goods seen first as an ad is still counted
        // at its later organic entry.
        if (e.Sponsored() || e.Goods == goods || !seen.insert(e.Goods).second) continue;
        if (SameSeller(reader_.Goods(e.Goods).Shop, seller) != own) continue;
        const auto* then = BeforeOf(e.Goods);
        // For a goods at 5 before and 12 now: one at 8 now and 20 before passes it, while one at 3
        // now and 4 before was already ahead.
        if (then == nullptr || then->Rank > before->Rank) passers.push_back(MoveOf(e.Goods));
    }
    // The longest climbs first (from outside the pages read the longest of all), then by
    // rank now.
    const std::int32_t outside = static_cast<std::int32_t>(before_.size()) + 1;
    // If before_ held 88 entries, a newcomer now at 10 climbs 89 − 10 = 79, and one from 20 to 8
    // climbs 12. stable_sort keeps the rank order among equal climbs.
    const auto climb = [&](const TShelfMove& m) { return (m.PrevRank > 0 ? m.PrevRank : outside) - m.Rank; };
    std::stable_sort(passers.begin(), passers.end(),
                     [&](const TShelfMove& a, const TShelfMove& b) { return climb(a) > climb(b); });
    return passers;
}

std::vector<TShelfMove> ShelfPair::NewOnPage1() {
    std::vector<TShelfMove> entrants;
    std::set<std::int64_t> seen;
    for (const auto& e : now_) {
        // Entries come by rank, so the first entry off page 1 ends it. Sponsored entries count as
        // entrants too.
        if (e.Page != 1) break;
        if (!seen.insert(e.Goods).second) continue;
        const auto* then = BeforeOf(e.Goods);
        if (then == nullptr || then->Page != 1) entrants.push_back(MoveOf(e.Goods));
    }
    return entrants;
}

std::int32_t ShelfPair::SponsoredAbove(bool before, std::int32_t rank) const {
    std::int32_t count = 0;
    for (const auto& e : before ? before_ : now_) {
        // A rank of 0 or below never stops the walk, so every sponsored entry is counted. An entry
        // at exactly `rank` is not counted as above it.
        if (rank > 0 && e.Rank >= rank) break;
        if (e.Sponsored()) ++count;
    }
    return count;
}

ShelfPair::Churn ShelfPair::TopChurn() const {
    std::set<std::int64_t> was, is;
    for (const auto& e : before_) {
        if (e.Rank > kShelfTop) break;
        was.insert(e.Goods);
    }
    for (const auto& e : now_) {
        if (e.Rank > kShelfTop) break;
        is.insert(e.Goods);
    }
    Churn churn;
    // Top counts distinct goods, so it can fall below kShelfTop when a goods repeats. With 40
    // distinct goods now, 12 of them absent before, the result is Changed 12 and Top 40.
    churn.Top = static_cast<std::int32_t>(is.size());
    for (const auto goods : is) {
        if (!was.contains(goods)) ++churn.Changed;
    }
    return churn;
}

} // namespace sorvex
