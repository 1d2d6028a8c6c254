/*
 * Builds the competitor view of one keyword over a span of time from the shelf entries of its
 * standing runs. Tally walks each run's entries once. It gathers per-shop totals and, for each
 * kept run, every shop's best rank and the seller's leading goods, in parallel vectors.
 * LoadCompetitors tallies both the span and the equal span before it, then turns the shops into
 * sorted rows carrying the earlier figures. From the per-run vectors it derives the series and
 * lead swaps, then compares the newest kept run with the previous complete run through ShelfPair.
 */
#include "core/history/shelf_competitors.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

namespace sorvex {
namespace {

// best starts at the int32 maximum so that the first rank replaces it. page1 counts entries: two
// goods on page 1 in each of three runs count 6.
struct ShopTally {
    std::set<std::int64_t> goods;
    std::int32_t best = std::numeric_limits<std::int32_t>::max();
    std::int64_t sumBest = 0;
    std::int32_t runs = 0;
    std::int32_t page1 = 0;
};

// kept, bestByRun and leads grow together, one element per run that has entries, so index k names
// the same run in each.
struct SpanTally {
    std::map<std::string, ShopTally> shops;
    std::int32_t page1All = 0;
    std::vector<TSearchRunLog> kept;                      // runs the shelf kept
    std::vector<std::map<std::string, std::int32_t>> bestByRun; // per kept run
    std::vector<std::optional<TOwnLead>> leads;           // per kept run
};

// A run with no shelf entries is skipped and takes no index. A lead's Run is kept.size() before
// the push, which is the index this run is about to take.
SpanTally Tally(ShelfReader& reader, const std::vector<TSearchRunLog>& runs,
                const std::string& seller) {
    SpanTally tally;
    for (const auto& run : runs) {
        const auto entries = reader.Entries(run.Idx);
        if (entries.empty()) continue;
        std::map<std::string, std::int32_t> best;
        std::optional<TOwnLead> lead;
        for (const auto& e : entries) {
            const TShelfGoods& goods = reader.Goods(e.Goods);
            auto& shop = tally.shops[goods.Shop];
            shop.goods.insert(e.Goods);
            shop.best = std::min(shop.best, e.Rank);
            best.try_emplace(goods.Shop, e.Rank); // entries come by rank
            if (e.Page == 1) {
                ++shop.page1;
                ++tally.page1All;
            }
            if (!lead && SameSeller(goods.Shop, seller)) {
                lead = TOwnLead{tally.kept.size(), goods.GoodId, goods.Title, e.Rank};
            }
        }
        // Each shop adds to sumBest and runs once per run, at its best rank there; Average divides
        // these, so ranks 3 and 7 give 5.0.
        for (const auto& [name, rank] : best) {
            auto& shop = tally.shops[name];
            shop.sumBest += rank;
            ++shop.runs;
        }
        tally.kept.push_back(run);
        tally.bestByRun.push_back(std::move(best));
        tally.leads.push_back(std::move(lead));
    }
    return tally;
}

// For example, 3 page-1 entries out of 12 give 0.25. A span with no page-1 entries gives 0.
double Share(std::int32_t part, std::int32_t all) {
    return all > 0 ? static_cast<double>(part) / all : 0.0;
}

double Average(const ShopTally& shop) {
    return shop.runs > 0 ? static_cast<double>(shop.sumBest) / shop.runs : 0.0;
}

} // namespace

TCompetitorView LoadCompetitors(SqliteDb& db, const TShelfSpan& query) {
    TCompetitorView view;
    ShelfReader reader(db);
    if (!reader.Present() || !(query.From < query.To)) return view;
    const auto runs = StandingRuns(db, query);
    view.Seller = query.UserName.empty() && !runs.empty() ? runs.back().UserName : query.UserName;

    SpanTally now = Tally(reader, runs, view.Seller);
    TShelfSpan before = query;
    before.To = query.From;
    // For example, From 10 and To 13 are compared against [7, 10).
    before.From = query.From - (query.To - query.From);
    const SpanTally prev = Tally(reader, StandingRuns(db, before), view.Seller);
    view.PrevRuns = static_cast<std::int32_t>(prev.kept.size());

    // Only shops of the current span get rows. The Prev values stay unset for shops absent from
    // the span before.
    for (const auto& [name, shop] : now.shops) {
        TCompetitor c;
        c.Shop = name;
        c.Own = SameSeller(name, view.Seller);
        c.GoodsShown = static_cast<std::int32_t>(shop.goods.size());
        c.BestRank = shop.best;
        c.AverageRank = Average(shop);
        c.Runs = shop.runs;
        c.Page1Entries = shop.page1;
        c.Page1Share = Share(shop.page1, now.page1All);
        if (const auto it = prev.shops.find(name); it != prev.shops.end()) {
            c.PrevPage1Share = Share(it->second.page1, prev.page1All);
            c.PrevAverageRank = Average(it->second);
        }
        view.Shops.push_back(std::move(c));
    }
    std::sort(view.Shops.begin(), view.Shops.end(), [](const TCompetitor& a, const TCompetitor& b) {
        if (a.Page1Share != b.Page1Share) return a.Page1Share > b.Page1Share;
        if (a.BestRank != b.BestRank) return a.BestRank < b.BestRank;
        return a.Shop < b.Shop;
    });

    view.Runs = now.kept;
    const auto seriesOf = [&](const TCompetitor& shop) {
        TShopSeries series{shop.Shop, shop.Own, {}};
        for (const auto& best : now.bestByRun) {
            const auto it = best.find(shop.Shop);
            series.BestRank.push_back(it != best.end() ? std::optional(it->second) : std::nullopt);
        }
        return series;
    };
    // Takes up to kTopShops other shops in sorted order, then every shop that SameSeller matches.
    // Each series has one slot per kept run, empty where the shop had no entry.
    for (const auto& shop : view.Shops) {
        if (!shop.Own && view.Series.size() < kTopShops) view.Series.push_back(seriesOf(shop));
    }
    for (const auto& shop : view.Shops) {
        if (shop.Own) view.Series.push_back(seriesOf(shop));
    }

    // Runs with no own goods are skipped, so a swap is judged against the last run that had an own
    // lead.
    for (const auto& lead : now.leads) {
        if (!lead) continue;
        if (!view.Leads.empty() && view.Leads.back().GoodId != lead->GoodId)
            view.LeadSwaps.push_back(*lead);
        view.Leads.push_back(*lead);
    }

    if (now.kept.empty()) return view;
    const TSearchRunLog& latest = now.kept.back();
    const auto previous =
        PreviousCompleteRun(db, latest.UserName, latest.KeyWord, latest.SearchType, latest.StartTime);
    if (!previous) return view;
    // LatestRun and PreviousRun stay unset unless the shelf holds both runs.
    ShelfPair pair(reader, previous->Idx, latest.Idx);
    if (!pair.Present()) return view;
    view.LatestRun = latest.Idx;
    view.PreviousRun = previous->Idx;
    view.NewOnPage1 = pair.NewOnPage1();
    // Only the first own entry of the previous run's list is used.
    for (const auto& e : pair.Before()) {
        if (!SameSeller(reader.Goods(e.Goods).Shop, view.Seller)) continue;
        view.Defended = pair.MoveOf(e.Goods);
        view.PassedOwn = pair.Passers(e.Goods, view.Seller, false);
        break;
    }
    return view;
}

} // namespace sorvex
