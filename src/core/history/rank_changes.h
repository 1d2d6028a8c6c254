// Rank changes of one keyword search against the previous complete run of the same IM
// name, keyword and search type: the result list's change column, the goods that
// dropped out, and the change alert. The search run keeps one per keyword.
#pragma once

#include "core/history/run_log.h"
#include "core/parse/good_info.h"
#include "core/parse/result_list.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorvex {

class KeywordStore;
class SqliteDb;

inline constexpr const char* kChangeAlertTitle = "排名变化提醒";
inline constexpr int kDefaultRankDropAlert = 10;

// An own goods that moved down (GoodIdx > PrevGoodIdx) or dropped out (GoodIdx 0).
struct TRankMove {
    std::string GoodId;
    std::string GoodName;
    std::int32_t PrevGoodIdx = 0;
    std::int32_t GoodIdx = 0;

    bool operator==(const TRankMove&) const = default;
};

// The change column: "↑3" (climbed 3 places), "↓12", "=" (same place), "新" (not in the
// previous complete run), or empty when there was no previous complete run.
std::string RankChangeText(bool hadPreviousRun, std::optional<std::int32_t> prevGoodIdx,
                           std::int32_t goodIdx);

// The alert's text for the moves worth one (dropped goods, falls of at least the
// threshold); empty when there are none.
std::string ChangeAlertText(const std::string& keyWord, std::int32_t pageLimit,
                            const std::vector<TRankMove>& dropped,
                            const std::vector<TRankMove>& falls);

// The summary area's line about the goods that dropped out: "掉出：…", "掉出：无", or why
// nothing was compared.
std::string DroppedText(bool compared, bool hadPreviousRun, const std::vector<TRankMove>& dropped);

// What the confirming search of a keyword made of the first search's alarming moves.
struct TConfirmation {
    std::string KeyWord;
    std::vector<std::string> Checked;   // goods whose drop-out or fall was searched again
    std::vector<std::string> Confirmed; // those the confirming search bore out
    bool operator==(const TConfirmation&) const = default;
};

// The summary's note after a confirming search: "（经再次搜索证实）", or
// "（2项变化再次搜索未证实，未提醒）" when some were not borne out.
std::string ConfirmationNote(const TConfirmation& confirmation);

class RankChanges {
public:
    // Before the keyword's transaction: the previous complete run, what it saw, and the
    // goods' noise bands over the latest complete runs.
    void Start(KeywordStore& store, const std::string& userName, const std::string& keyWord,
               std::int32_t searchType, TDateTime now);
    // The same read from a ranking file (the shelf's explanations of a past run).
    void Start(SqliteDb& db, const std::string& userName, const std::string& keyWord,
               std::int32_t searchType, TDateTime now);
    // Before a confirming search of the same keyword: compared with the same previous run,
    // and from then on only these goods' moves count (a confirmed change is one both
    // searches saw).
    void StartConfirming(const std::vector<std::string>& goods);
    // The confirming search could not bear anything out (it did not read every page).
    void ConfirmNothing() { confirmable_.emplace(); }
    // True while the moves are a confirming search's.
    bool Confirming() const { return confirmable_.has_value(); }

    bool HadPreviousRun() const { return previous_.has_value(); }
    const std::optional<TSearchRunLog>& PreviousRun() const { return previous_; }

    // An own entry the recorder stored.
    void NoteOwnEntry(const TGoodInfo& info);
    // Sets PrevGoodIdx and the change text of the row when it is the own entry noted last.
    void MarkRow(TListRow& row) const;

    // Own goods of the previous complete run on a page within pageLimit that this run did
    // not see, by previous rank.
    std::vector<TRankMove> Dropped(std::int32_t pageLimit) const;
    // Own goods that moved down by at least threshold places and by more than their noise
    // band (none for threshold <= 0).
    std::vector<TRankMove> Falls(std::int32_t threshold) const;
    // The goods of Dropped and Falls: what a confirming search must see again.
    std::vector<std::string> AlarmingGoods(std::int32_t pageLimit, std::int32_t threshold) const;
    // The goods' noise band (0 when the latest complete runs tell none).
    std::int32_t Band(const std::string& goodId) const;
    // Own goods now on the first page that were on a later page of the previous complete
    // run and climbed at least threshold places, or were not in it at all (PrevGoodIdx 0);
    // none for threshold <= 0.
    std::vector<TRankMove> Rises(std::int32_t threshold) const;

private:
    // From the latest complete runs before the search (oldest first) and what each saw.
    void Start(const std::vector<TSearchRunLog>& runs, const std::vector<TRunRanks>& ranks);
    std::optional<TSearchRunLog> previous_;
    TRunRanks before_;
    std::map<std::string, TRunRanks::Rank> now_;
    std::string lastGoodId_;
    std::int32_t lastGoodIdx_ = 0;
    std::map<std::string, std::int32_t> bands_;
    // Set during and after a confirming search: the goods whose moves may stand.
    std::optional<std::set<std::string>> confirmable_;

    bool MayStand(const std::string& goodId) const {
        return !confirmable_ || confirmable_->contains(goodId);
    }
};

} // namespace sorvex
