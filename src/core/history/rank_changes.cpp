/*
 * RankChanges compares this search's own entries (now_) with the newest complete run before it
 * (before_), using noise bands taken over the latest kNoiseBandRuns complete runs. Start loads the
 * runs, NoteOwnEntry gathers each goods' best rank, MarkRow fills the change column, and Dropped,
 * Falls and Rises compare now_ with before_. StartConfirming clears now_ for a second search
 * against the same base and lets only the given goods' moves count. The free functions turn moves
 * into the alert, summary and note texts.
 */
#include "core/history/rank_changes.h"

#include "core/history/keyword_store.h"
#include "core/history/noise_band.h"

#include <algorithm>

namespace sorvex {

std::string RankChangeText(bool hadPreviousRun, std::optional<std::int32_t> prevGoodIdx,
                           std::int32_t goodIdx) {
    if (!hadPreviousRun) return {};
    if (!prevGoodIdx) return "新";
    // For example, previous 15 and now 12 give "↑3"; previous 12 and now 15 give "↓3".
    if (*prevGoodIdx > goodIdx) return "↑" + std::to_string(*prevGoodIdx - goodIdx);
    if (*prevGoodIdx < goodIdx) return "↓" + std::to_string(goodIdx - *prevGoodIdx);
    return "=";
}

namespace {

std::string Named(const TRankMove& move) {
    // A goods without a name is shown by its id, in quotes.
    return "“" + (move.GoodName.empty() ? move.GoodId : move.GoodName) + "”";
}

} // namespace

std::string ChangeAlertText(const std::string& keyWord, std::int32_t pageLimit,
                            const std::vector<TRankMove>& dropped,
                            const std::vector<TRankMove>& falls) {
    if (dropped.empty() && falls.empty()) return {};
    std::string text = "亲，搜索“" + keyWord + "”：";
    bool first = true;
    // Falls come before drop-outs, joined by "；", and the text ends with "。".
    for (const auto& move : falls) {
        text += (first ? "" : "；") + Named(move) + "从第" + std::to_string(move.PrevGoodIdx) +
                "名降到第" + std::to_string(move.GoodIdx) + "名";
        first = false;
    }
    for (const auto& move : dropped) {
        text += (first ? "" : "；") + Named(move) + "掉出前" + std::to_string(pageLimit) +
                "页（原第" + std::to_string(move.PrevGoodIdx) + "名）";
        first = false;
    }
    return text + "。";
}

std::string DroppedText(bool compared, bool hadPreviousRun, const std::vector<TRankMove>& dropped) {
    // An incomplete search is reported before the lack of a base run is considered.
    if (!compared) return "掉出：本次搜索不完整，未比较";
    if (!hadPreviousRun) return "掉出：没有可比较的上次完整搜索";
    if (dropped.empty()) return "掉出：无";
    std::string text = "掉出：";
    for (std::size_t i = 0; i < dropped.size(); ++i) {
        text += (i > 0 ? "、" : "") + Named(dropped[i]) + "（原第" +
                std::to_string(dropped[i].PrevGoodIdx) + "名）";
    }
    return text;
}

std::string ConfirmationNote(const TConfirmation& confirmation) {
    // For example, 3 goods checked and 1 confirmed give "（2项变化再次搜索未证实，未提醒）".
    const std::size_t unconfirmed = confirmation.Checked.size() - confirmation.Confirmed.size();
    if (unconfirmed == 0) return "（经再次搜索证实）";
    return "（" + std::to_string(unconfirmed) + "项变化再次搜索未证实，未提醒）";
}

void RankChanges::Start(KeywordStore& store, const std::string& userName,
                        const std::string& keyWord, std::int32_t searchType, TDateTime now) {
    // Only runs before now are loaded, so the search being recorded is not among them.
    const auto runs = store.LastCompleteRuns(userName, keyWord, searchType, now, kNoiseBandRuns);
    std::vector<TRunRanks> ranks;
    for (const auto& run : runs)
        ranks.push_back(store.RanksOfRun(run));
    Start(runs, ranks);
}

void RankChanges::Start(SqliteDb& db, const std::string& userName, const std::string& keyWord,
                        std::int32_t searchType, TDateTime now) {
    const auto runs = LastCompleteRuns(db, userName, keyWord, searchType, now, kNoiseBandRuns);
    std::vector<TRunRanks> ranks;
    for (const auto& run : runs)
        ranks.push_back(RanksOfRun(db, run));
    Start(runs, ranks);
}

void RankChanges::Start(const std::vector<TSearchRunLog>& runs,
                        const std::vector<TRunRanks>& ranks) {
    // The runs come oldest first, so back() is the newest complete run, which becomes the base.
    // With no runs there is no base, before_ is empty, and the change column stays empty.
    previous_ = runs.empty() ? std::nullopt : std::optional<TSearchRunLog>(runs.back());
    before_ = ranks.empty() ? TRunRanks{} : ranks.back();
    // The bands span every loaded run, the base included.
    bands_ = NoiseBands(ranks);
    // A new Start leaves confirming mode and forgets the entries of any earlier search.
    confirmable_.reset();
    now_.clear();
    lastGoodId_.clear();
    lastGoodIdx_ = 0;
}

void RankChanges::StartConfirming(const std::vector<std::string>& goods) {
    // previous_, before_ and bands_ are kept, so the confirming search is compared with the same
    // base.
    confirmable_.emplace(goods.begin(), goods.end());
    now_.clear();
    lastGoodId_.clear();
    lastGoodIdx_ = 0;
}

std::int32_t RankChanges::Band(const std::string& goodId) const {
    const auto it = bands_.find(goodId);
    // An unknown goods has band 0, so any fall that meets the threshold counts.
    return it != bands_.end() ? it->second : 0;
}

std::vector<std::string> RankChanges::AlarmingGoods(std::int32_t pageLimit,
                                                    std::int32_t threshold) const {
    std::vector<std::string> goods;
    // No goods appears twice: Dropped takes goods missing from now_, while Falls takes only goods
    // in it.
    for (const auto& move : Dropped(pageLimit))
        goods.push_back(move.GoodId);
    for (const auto& move : Falls(threshold))
        goods.push_back(move.GoodId);
    return goods;
}

void RankChanges::NoteOwnEntry(const TGoodInfo& info) {
    auto [it, added] = now_.try_emplace(info.GoodId);
    // Keeps the best rank of a goods seen twice (seen at 30, then at 8, keeps 8). lastGoodId_ and
    // lastGoodIdx_ still follow every entry.
    if (added || info.GoodIdx < it->second.GoodIdx) {
        it->second = {info.GoodIdx, info.PageIdx, info.GoodName};
    }
    lastGoodId_ = info.GoodId;
    lastGoodIdx_ = info.GoodIdx;
}

void RankChanges::MarkRow(TListRow& row) const {
    // The recorder sees each entry just before the list does: the row is own exactly
    // when it is the entry noted last.
    if (lastGoodId_.empty() || row.GoodId != lastGoodId_ || row.GoodIdx != lastGoodIdx_) return;
    const auto it = before_.ByGoods.find(row.GoodId);
    // When the goods is missing from the base run, PrevGoodIdx is not set here, and the text
    // becomes "新" when a base run exists.
    if (it != before_.ByGoods.end()) row.PrevGoodIdx = it->second.GoodIdx;
    row.RankChange = RankChangeText(HadPreviousRun(), row.PrevGoodIdx, row.GoodIdx);
}

std::vector<TRankMove> RankChanges::Dropped(std::int32_t pageLimit) const {
    std::vector<TRankMove> moves;
    if (!previous_) return moves;
    for (const auto& [id, rank] : before_.ByGoods) {
        // Only base entries within pageLimit count: with pageLimit 3, a goods that was on page 4
        // last time is not reported when it is missing now.
        if (rank.PageIdx <= pageLimit && !now_.contains(id) && MayStand(id)) {
            moves.push_back({id, rank.GoodName, rank.GoodIdx, 0});
        }
    }
    std::sort(moves.begin(), moves.end(),
              [](const TRankMove& a, const TRankMove& b) { return a.PrevGoodIdx < b.PrevGoodIdx; });
    return moves;
}

std::vector<TRankMove> RankChanges::Falls(std::int32_t threshold) const {
    std::vector<TRankMove> moves;
    if (!previous_ || threshold <= 0) return moves;
    for (const auto& [id, rank] : now_) {
        const auto it = before_.ByGoods.find(id);
        // A positive fall means the goods moved down. For example, 12 before and 30 now is a fall
        // of 18, which is not reported with band 20 even at threshold 10.
        const std::int32_t fall =
            it != before_.ByGoods.end() ? rank.GoodIdx - it->second.GoodIdx : 0;
        // Within the goods' usual shuffle a fall is no news, however far.
        if (it != before_.ByGoods.end() && fall >= threshold && fall > Band(id) && MayStand(id)) {
            moves.push_back({id, rank.GoodName, it->second.GoodIdx, rank.GoodIdx});
        }
    }
    std::sort(moves.begin(), moves.end(),
              [](const TRankMove& a, const TRankMove& b) { return a.GoodIdx < b.GoodIdx; });
    return moves;
}

std::vector<TRankMove> RankChanges::Rises(std::int32_t threshold) const {
    std::vector<TRankMove> moves;
    if (!previous_ || threshold <= 0) return moves;
    for (const auto& [id, rank] : now_) {
        // Only goods now on the first page can count as a rise.
        if (rank.PageIdx != 1) continue;
        const auto it = before_.ByGoods.find(id);
        if (it == before_.ByGoods.end()) {
            // Not seen last time at all: further down than any climb we could measure.
            moves.push_back({id, rank.GoodName, 0, rank.GoodIdx});
        } else if (it->second.PageIdx > 1 && it->second.GoodIdx - rank.GoodIdx >= threshold) {
            moves.push_back({id, rank.GoodName, it->second.GoodIdx, rank.GoodIdx});
        }
    }
    std::sort(moves.begin(), moves.end(),
              [](const TRankMove& a, const TRankMove& b) { return a.GoodIdx < b.GoodIdx; });
    return moves;
}

} // namespace sorvex
