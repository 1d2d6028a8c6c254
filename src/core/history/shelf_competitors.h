// "同行分析": the shops that hold the pages of one keyword over a span of time, against the
// span before it; the best rank over time of the top five shops and the seller's; the
// goods that passed the seller's best goods and the newcomers on page 1 since the
// previous complete run; and which of the seller's own goods led, and when that swapped.
#pragma once

#include "core/history/shelf_pair.h"
#include "core/history/shelf_read.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorvex {

inline constexpr std::size_t kTopShops = 5;

struct TCompetitor {
    std::string Shop;
    bool Own = false;             // the seller's own shop
    std::int32_t GoodsShown = 0;  // distinct goods on the pages read
    std::int32_t BestRank = 0;
    double AverageRank = 0;       // of its best rank per run it was in
    std::int32_t Runs = 0;        // runs it was in
    std::int32_t Page1Entries = 0;
    double Page1Share = 0;        // of every page-1 entry of the span's runs
    // The span before, of the same length: none when the shop was not in it (or the
    // shelf kept no run of it).
    std::optional<double> PrevPage1Share;
    std::optional<double> PrevAverageRank;

    bool operator==(const TCompetitor&) const = default;
};

// Best rank per run (none: not on the pages read).
struct TShopSeries {
    std::string Shop;
    bool Own = false;
    std::vector<std::optional<std::int32_t>> BestRank; // by TCompetitorView::Runs

    bool operator==(const TShopSeries&) const = default;
};

// Which own goods led a run, and a change of leader.
struct TOwnLead {
    std::size_t Run = 0; // index into TCompetitorView::Runs
    std::string GoodId;
    std::string Title;
    std::int32_t Rank = 0;
    bool operator==(const TOwnLead&) const = default;
};

struct TCompetitorView {
    std::string Seller;                // the IM name whose goods are "own"
    std::vector<TSearchRunLog> Runs;   // the span's standing runs the shelf kept
    std::int32_t PrevRuns = 0;         // such runs in the span before
    std::vector<TCompetitor> Shops;    // by page-1 share, then best rank, then name
    std::vector<TShopSeries> Series;   // the top five other shops, then the seller's
    // The newest run against the previous complete run (both kept by the shelf).
    std::optional<std::int64_t> LatestRun;
    std::optional<std::int64_t> PreviousRun;
    std::optional<TShelfMove> Defended; // the seller's best goods of the previous run
    std::vector<TShelfMove> PassedOwn;  // "超过你的宝贝"
    std::vector<TShelfMove> NewOnPage1; // "新进首页"
    std::vector<TOwnLead> Leads;        // per run the own goods ranked best
    std::vector<TOwnLead> LeadSwaps;    // the runs where another own goods took the lead
};

// The view of the span [From, To) against [From - (To - From), From). With no IM name
// given, the newest run's IM name is the seller.
TCompetitorView LoadCompetitors(SqliteDb& db, const TShelfSpan& query);

} // namespace sorvex
