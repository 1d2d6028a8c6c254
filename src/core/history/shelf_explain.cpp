/*
 * Explains why goods moved between two runs, renders the reasons as text, and rebuilds the moves
 * of a run for the reminder. Explain compares one goods across a ShelfPair of the previous and
 * current runs, builds weighted reasons of up to five kinds, and orders them heaviest first.
 * ExplainMoves shares one reader, one pair and two rank tables across all the moves, and
 * ReasonsLine joins the first few reasons of each goods into one line. ChangesOfRun feeds
 * RankChanges with the run's ranks. When a later search confirms the run, it also feeds the
 * confirming run's ranks.
 */
#include "core/history/shelf_explain.h"

#include "core/support/errors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace sorvex {
namespace {

constexpr std::size_t kNamedPassers = 2;  // passers a reason's text names
constexpr std::size_t kReasonsInLine = 3; // reasons per goods in the one-line form

// Converts fen to yuan with two decimals: 1234 gives "12.34" and 5 gives "0.05".
std::string Yuan(std::int64_t fen) {
    const std::int64_t whole = fen / 100, cents = std::llabs(fen % 100);
    return std::to_string(whole) + "." + (cents < 10 ? "0" : "") + std::to_string(cents);
}

// Adds "+" before positive numbers only; negatives already carry "-", and zero stays "0".
std::string Signed(std::int64_t n) {
    return (n > 0 ? "+" : "") + std::to_string(n);
}

// "价格-10%，销量+25": what changed of a goods between the runs, as far as both knew it.
std::string PriceAndSales(const TShelfMove& m) {
    std::string text;
    // The percentage needs a known, non-zero previous price. For example, a price going from 2000
    // to 1800 gives "价格-10%", and sales going from 100 to 125 then add "，销量+25". The result is
    // empty when nothing known on both sides changed.
    if (m.PrevPrice && m.Price && *m.PrevPrice != *m.Price && *m.PrevPrice > 0) {
        const double pct = 100.0 * static_cast<double>(*m.Price - *m.PrevPrice) /
                           static_cast<double>(*m.PrevPrice);
        text += "价格" + Signed(std::llround(pct)) + "%";
    }
    if (m.PrevSales && m.Sales && *m.PrevSales != *m.Sales)
        text += (text.empty() ? "" : "，") + std::string("销量") + Signed(*m.Sales - *m.PrevSales);
    return text;
}

// Falls back to the goods id when the title is empty.
std::string Quoted(const std::string& title, const std::string& id) {
    return "“" + (title.empty() ? id : title) + "”";
}

std::string PassersText(const std::vector<TShelfMove>& passers) {
    std::string text;
    // Names at most kNamedPassers goods: with three passers, two are named and "等" follows.
    for (std::size_t i = 0; i < passers.size() && i < kNamedPassers; ++i) {
        const auto& p = passers[i];
        const std::string change = PriceAndSales(p);
        text += (i > 0 ? "、" : "") + Quoted(p.Title, p.GoodId) + "（" + p.Shop +
                (change.empty() ? "" : "，" + change) + "）";
    }
    if (passers.size() > kNamedPassers) text += "等";
    return text;
}

// Empty when the run has no sighting of the goods, which makes Explain treat the title as
// unchanged.
std::string TitleOf(const TRunRanks& ranks, const std::string& goodId) {
    const auto it = ranks.ByGoods.find(goodId);
    return it != ranks.ByGoods.end() ? it->second.GoodName : std::string();
}

TMoveExplained Explain(ShelfReader& reader, ShelfPair& pair, const TRunRanks& before,
                       const TRunRanks& now, const std::string& seller, const TRankMove& move) {
    // Shelf records whether the pair was found. With no pair, an unknown goods, or goods missing
    // from the previous run's shelf, the move comes back with no reasons.
    TMoveExplained out{move, pair.Present(), {}};
    const auto goods = reader.GoodsOf(move.GoodId);
    if (!out.Shelf || !goods || pair.BeforeOf(*goods) == nullptr) return out;
    const TShelfMove self = pair.MoveOf(*goods);
    const std::int32_t prevRank = self.PrevRank;
    const std::int32_t nowRank = self.Rank;
    // A drop-out fell past every entry read.
    const double fall = std::max<double>(
        1, (nowRank > 0 ? nowRank : static_cast<std::int32_t>(pair.Now().size()) + 1) - prevRank);

    std::vector<TMoveReason> reasons;
    {
        TMoveReason r;
        r.Kind = MoveReasonKind::OwnChange;
        r.Goods = self;
        const std::string prevTitle = TitleOf(before, move.GoodId);
        const std::string title = TitleOf(now, move.GoodId);
        // A title counts as changed only when both runs saw one. Goods then carries the new title
        // beside PrevTitle.
        const bool titleChanged = !prevTitle.empty() && !title.empty() && prevTitle != title;
        if (titleChanged) {
            r.PrevTitle = prevTitle;
            r.Goods.Title = title;
        }
        const bool priceChanged = self.PrevPrice && self.Price && *self.PrevPrice != *self.Price;
        const bool salesFell = self.PrevSales && self.Sales && *self.Sales < *self.PrevSales;
        // What the seller changed comes first: it is the one cause the seller controls.
        r.Weight = titleChanged || priceChanged ? fall + 1 : 1;
        // A fall in sales alone adds this reason at weight 1. Rising sales alone do not add it.
        if (titleChanged || priceChanged || salesFell) reasons.push_back(std::move(r));
    }
    // Weighs one per passing goods that is not the seller's own.
    if (auto passers = pair.Passers(*goods, seller, false); !passers.empty()) {
        TMoveReason r;
        r.Kind = MoveReasonKind::PassedBy;
        r.Weight = static_cast<double>(passers.size());
        r.Passers = std::move(passers);
        reasons.push_back(std::move(r));
    }
    {
        TMoveReason r;
        r.Kind = MoveReasonKind::MoreSponsored;
        r.PrevSponsored = pair.SponsoredAbove(true, prevRank);
        r.Sponsored = pair.SponsoredAbove(false, nowRank);
        // Counts sponsored entries above the goods in each run, at its rank there. The reason
        // stands only when the count grew, and it is weighted by the growth.
        r.Weight = r.Sponsored - r.PrevSponsored;
        if (r.Sponsored > r.PrevSponsored) reasons.push_back(std::move(r));
    }
    if (const auto churn = pair.TopChurn();
        churn.Top > 0 && churn.Changed >= kReshuffleShare * churn.Top) {
        TMoveReason r;
        r.Kind = MoveReasonKind::Reshuffle;
        r.Changed = churn.Changed;
        r.Top = churn.Top;
        r.Weight = fall * churn.Changed / churn.Top;
        reasons.push_back(std::move(r));
    }
    // Weighs one per own goods that passed it.
    if (auto own = pair.Passers(*goods, seller, true); !own.empty()) {
        TMoveReason r;
        r.Kind = MoveReasonKind::OwnGoodsAhead;
        r.Weight = static_cast<double>(own.size());
        r.Passers = std::move(own);
        reasons.push_back(std::move(r));
    }
    // Equal weights keep the order above.
    std::stable_sort(reasons.begin(), reasons.end(),
                     [](const TMoveReason& a, const TMoveReason& b) { return a.Weight > b.Weight; });
    out.Reasons = std::move(reasons);
    return out;
}

// Feeds every goods of the run into RankChanges at its best rank, with the page and name from
// RanksOfRun.
void NoteRun(RankChanges& changes, const TRunRanks& ranks) {
    for (const auto& [id, rank] : ranks.ByGoods) {
        TGoodInfo info;
        info.GoodId = id;
        info.GoodIdx = rank.GoodIdx;
        info.PageIdx = rank.PageIdx;
        info.GoodName = rank.GoodName;
        changes.NoteOwnEntry(info);
    }
}

} // namespace

// Gives a fixed name per kind, and the empty string for any other value.
const char* MoveReasonKindName(MoveReasonKind kind) {
    switch (kind) {
    case MoveReasonKind::OwnChange:
        return "own-change";
    case MoveReasonKind::PassedBy:
        return "passed-by";
    case MoveReasonKind::MoreSponsored:
        return "more-sponsored";
    case MoveReasonKind::Reshuffle:
        return "reshuffle";
    case MoveReasonKind::OwnGoodsAhead:
        return "own-goods-ahead";
    }
    return "";
}

std::vector<TMoveExplained> ExplainMoves(SqliteDb& db, const TSearchRunLog& previous,
                                         const TSearchRunLog& run,
                                         const std::vector<TRankMove>& moves) {
    std::vector<TMoveExplained> out;
    // Returns before opening the shelf when there is nothing to explain.
    if (moves.empty()) return out;
    ShelfReader reader(db);
    // One reader, one pair and both rank tables serve every move. The seller is the run's IM name,
    // and the output keeps the order of moves.
    ShelfPair pair(reader, previous.Idx, run.Idx);
    const TRunRanks before = RanksOfRun(db, previous);
    const TRunRanks now = RanksOfRun(db, run);
    for (const auto& move : moves)
        out.push_back(Explain(reader, pair, before, now, run.UserName, move));
    return out;
}

std::string MoveReasonText(const TMoveReason& r) {
    switch (r.Kind) {
    case MoveReasonKind::OwnChange: {
        std::string text;
        const auto& g = r.Goods;
        // Unlike PriceAndSales, this shows absolute prices in yuan and lists any sales change, up
        // or down.
        if (g.PrevPrice && g.Price && *g.PrevPrice != *g.Price)
            text += "价格" + Yuan(*g.PrevPrice) + "→" + Yuan(*g.Price) + "元";
        if (!r.PrevTitle.empty()) text += (text.empty() ? "" : "，") + std::string("标题改过");
        if (g.PrevSales && g.Sales && *g.PrevSales != *g.Sales) {
            text += (text.empty() ? "" : "，") + std::string("销量") + std::to_string(*g.PrevSales) +
                    "→" + std::to_string(*g.Sales);
        }
        return "宝贝自身有变化：" + text;
    }
    case MoveReasonKind::PassedBy:
        return "被" + std::to_string(r.Passers.size()) + "个宝贝超过：" + PassersText(r.Passers);
    case MoveReasonKind::MoreSponsored:
        return "上方推广位多了" + std::to_string(r.Sponsored - r.PrevSponsored) + "个（" +
               std::to_string(r.PrevSponsored) + "→" + std::to_string(r.Sponsored) + "）";
    case MoveReasonKind::Reshuffle:
        return "整体洗牌：前" + std::to_string(r.Top) + "名中" + std::to_string(r.Changed) +
               "个是新面孔";
    case MoveReasonKind::OwnGoodsAhead: {
        // Explain adds this kind only with at least one passer, so front() has an element.
        const auto& first = r.Passers.front();
        if (r.Passers.size() == 1) {
            return "你的另一宝贝" + Quoted(first.Title, first.GoodId) + "排到了它前面（第" +
                   std::to_string(first.Rank) + "名）";
        }
        return "你的" + std::to_string(r.Passers.size()) + "个其他宝贝排到了它前面：" +
               Quoted(first.Title, first.GoodId) + "等";
    }
    }
    return {};
}

std::string ReasonsLine(const std::vector<TMoveExplained>& moves) {
    std::string line;
    for (const auto& m : moves) {
        // Goods without reasons are left out. The first goods kept opens the line with "可能原因：",
        // and later ones follow " / ". Each goods shows at most kReasonsInLine reasons, and with
        // no reasons at all the line is empty.
        if (m.Reasons.empty()) continue;
        line += line.empty() ? "可能原因：" : " / ";
        line += Quoted(m.Move.GoodName, m.Move.GoodId) + "：";
        for (std::size_t i = 0; i < m.Reasons.size() && i < kReasonsInLine; ++i)
            line += (i > 0 ? "；" : "") + MoveReasonText(m.Reasons[i]);
    }
    return line;
}

std::string ReasonsLineOfRun(SqliteDb& db, const TSearchRunLog& previous, std::int64_t run,
                             const std::vector<TRankMove>& moves) {
    // A run of 0 gives no line, as does a row that SearchRunAt cannot find.
    if (moves.empty() || run == 0) return {};
    try {
        const auto row = SearchRunAt(db, run);
        if (!row) return {};
        return ReasonsLine(ExplainMoves(db, previous, *row, moves));
    } catch (const DbError&) {
        // The reasons are a help, never a reason for the reminder itself to fail.
        return {};
    }
}

TRunChanges ChangesOfRun(SqliteDb& db, const TSearchRunLog& run, std::int32_t rankDrop) {
    TRunChanges out;
    out.Run = run;
    if (rankDrop <= 0) return out; // the reminder is off: it reports nothing
    RankChanges changes;
    changes.Start(db, run.UserName, run.KeyWord, run.SearchType, run.StartTime);
    // With no previous run there is nothing to compare, so no moves are reported.
    out.Previous = changes.PreviousRun();
    if (!out.Previous) return out;
    NoteRun(changes, RanksOfRun(db, run));
    TRunLogFilter filter;
    filter.KeyWord = run.KeyWord;
    filter.SearchType = run.SearchType;
    filter.From = run.StartTime;
    // Looks at runs of this keyword and search type from this run's start, under any IM name. When
    // several confirm this run, the last in start order wins.
    for (const auto& later : ReadSearchRuns(db, filter)) {
        if (later.ConfirmsRun == run.Idx) out.Confirming = later;
    }
    if (out.Confirming) {
        // As the search did it: only moves the second look saw again stand.
        changes.StartConfirming(changes.AlarmingGoods(run.PageLimit, rankDrop));
        // The confirming run's ranks are noted only after StartConfirming has been given the goods
        // to recheck.
        NoteRun(changes, RanksOfRun(db, *out.Confirming));
        if (!out.Confirming->Complete()) changes.ConfirmNothing();
    }
    // Falls come first, then what Dropped reports for the run's page limit.
    out.Moves = changes.Falls(rankDrop);
    for (auto& move : changes.Dropped(run.PageLimit))
        out.Moves.push_back(std::move(move));
    return out;
}

} // namespace sorvex
