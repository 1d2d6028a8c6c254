// Why a rank moved: for a fall or drop-out of one of the seller's goods between two
// complete runs, the likely reasons the two runs' shelves show, most telling first.
#pragma once

#include "core/history/rank_changes.h"
#include "core/history/shelf_pair.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorvex {

enum class MoveReasonKind {
    OwnChange,     // the goods' own price, title or sales changed
    PassedBy,      // other shops' goods passed it
    MoreSponsored, // more sponsored entries above it
    Reshuffle,     // much of the top of the list changed
    OwnGoodsAhead, // another of the seller's goods took its place
};
// "own-change", "passed-by", "more-sponsored", "reshuffle", "own-goods-ahead".
const char* MoveReasonKindName(MoveReasonKind kind);

// Of the top kShelfTop, at least this share new: the whole shelf moved, not just this goods.
inline constexpr double kReshuffleShare = 0.25;

struct TMoveReason {
    MoveReasonKind Kind = MoveReasonKind::OwnChange;
    // Places of the fall the reason accounts for; the reasons are sorted by it.
    double Weight = 0;
    TShelfMove Goods;                   // OwnChange: the goods itself, before and now
    std::string PrevTitle;              // OwnChange: the title before, when it changed
    std::vector<TShelfMove> Passers;    // PassedBy, OwnGoodsAhead
    std::int32_t PrevSponsored = 0;     // MoreSponsored: sponsored entries above it before
    std::int32_t Sponsored = 0;         // and now
    std::int32_t Changed = 0;           // Reshuffle: goods of the top not in it before
    std::int32_t Top = 0;               // and the top's size

    bool operator==(const TMoveReason&) const = default;
};

struct TMoveExplained {
    TRankMove Move;    // GoodIdx 0: dropped out
    bool Shelf = false; // the shelf kept both runs; without it there are no reasons
    std::vector<TMoveReason> Reasons;
};

// The reasons of each move of an own goods of the run's seller from run `previous` to
// run `run` (both complete). Titles come from the runs' own sightings (the shelf keeps the
// last title only).
std::vector<TMoveExplained> ExplainMoves(SqliteDb& db, const TSearchRunLog& previous,
                                         const TSearchRunLog& run,
                                         const std::vector<TRankMove>& moves);

// One reason in a few words, e.g. "被3个宝贝超过（“X”价格-10%，销量+25）".
std::string MoveReasonText(const TMoveReason& reason);
// The reminder's and the phone alert's line: "可能原因：“A”：reason；reason / “B”：…",
// at most three reasons a goods; empty when no move has a reason.
std::string ReasonsLine(const std::vector<TMoveExplained>& moves);

// The line for the moves a search reported, `run` being the run whose ranks they hold
// (the confirming search's, when one bore them out); empty when the shelf did not keep
// both runs, no move has a reason, or the file cannot be read.
std::string ReasonsLineOfRun(SqliteDb& db, const TSearchRunLog& previous, std::int64_t run,
                             const std::vector<TRankMove>& moves);

// The changes a run's change reminder reported, as stored: the drop-outs and falls of
// `run` against the previous complete run (falls of at least rankDrop places and beyond
// the noise band), narrowed to those its confirming search bore out when there was one.
struct TRunChanges {
    TSearchRunLog Run;
    std::optional<TSearchRunLog> Previous;
    std::optional<TSearchRunLog> Confirming;
    std::vector<TRankMove> Moves; // falls, then drop-outs
    // The run whose ranks the moves hold: the confirming search when there was one.
    const TSearchRunLog& Shown() const { return Confirming ? *Confirming : Run; }
};
TRunChanges ChangesOfRun(SqliteDb& db, const TSearchRunLog& run, std::int32_t rankDrop);

} // namespace sorvex
