/*
 * Builds and posts one alert for each finished keyword search. KeywordDone first collects rank
 * lines, but only for a complete search. It then adds a reasons line explaining falls and
 * drop-outs, using the shelf file. Next come trouble lines, taken from the keyword's earlier run
 * log once confirming runs are removed. The finished alert is rendered once and posted to every
 * channel. TroubleLines sorts each run into a RunState through StateOf and walks the runs newest
 * first, so that streak, stale and recovery lines each fire only once per episode.
 */
#include "core/alerts/keyword_alerts.h"

#include "core/alerts/alert_sender.h"
#include "core/history/shelf_explain.h"
#include "core/history/sqlite_keyword_store.h"
#include "core/platform/settings.h"
#include "core/support/errors.h"

#include <chrono>
#include <optional>

namespace sorvex {
namespace {

enum class RunState { Complete, Failed, Unreachable, Blocked, StoppedOnly };

// The checks run in order of precedence. Blocked beats everything. Failed pages with none read,
// such as pagesFailed {1,2} and pagesRead 0, is Unreachable. Failed pages {3} with 2 pages read is
// Failed. A stop counts only when nothing failed.
RunState StateOf(const std::vector<std::int32_t>& pagesFailed, bool recordFailed,
                 std::int32_t pagesRead, bool stopped, bool blocked) {
    if (blocked) return RunState::Blocked;
    if (!pagesFailed.empty() && pagesRead == 0) return RunState::Unreachable;
    if (!pagesFailed.empty() || recordFailed) return RunState::Failed;
    return stopped ? RunState::StoppedOnly : RunState::Complete;
}

// Complete and StoppedOnly are the two states that never lengthen a streak.
bool Incomplete(RunState state) {
    return state == RunState::Failed || state == RunState::Unreachable ||
           state == RunState::Blocked;
}

// TDateTime counts days, so a staleHours of 6 becomes 0.25 days.
constexpr double kHoursPerDay = 24.0;

// Only the good's identity and its two positions are copied; every other field keeps its default.
TAlertLine MoveLine(AlertLineKind kind, const TRankMove& move) {
    TAlertLine line;
    line.Kind = kind;
    line.GoodId = move.GoodId;
    line.GoodName = move.GoodName;
    line.PrevGoodIdx = move.PrevGoodIdx;
    line.GoodIdx = move.GoodIdx;
    return line;
}

// The reasons line of the falls and drop-outs among the lines (the reminder's line).
std::string ReasonsOf(KeywordStore& store, const TKeywordDone& done,
                      const std::vector<TAlertLine>& lines) {
    // Reasons are sought only for Fall and Dropped lines, so they depend on the rank lines already
    // built.
    std::vector<TRankMove> moves;
    for (const auto& line : lines) {
        if (line.Kind == AlertLineKind::Fall || line.Kind == AlertLineKind::Dropped)
            moves.push_back({line.GoodId, line.GoodName, line.PrevGoodIdx, line.GoodIdx});
    }
    const auto& previous = done.Changes.PreviousRun();
    SqliteDb* shelf = store.ShelfFile();
    // There is no reasons line without a fall, a previous run or a shelf file. A DbError also
    // yields no reasons line, and the rest of the alert still goes.
    if (moves.empty() || !previous || shelf == nullptr) return {};
    try {
        return ReasonsLineOfRun(*shelf, *previous, done.ShownRun, moves);
    } catch (const DbError&) {
        return {};
    }
}

} // namespace

TAlertRules TAlertRules::FromSettings(const Settings& settings) {
    // The values follow the field order of TAlertRules.
    return {settings.RankDrop, settings.RankRise, settings.FailStreak, settings.StaleHours};
}

std::vector<TAlertLine> TroubleLines(const std::vector<TSearchRunLog>& earlier,
                                     const KeywordOutcome& now, int failStreak, TDateTime nowStart,
                                     int staleHours) {
    // The earlier runs that count, newest first, with their start times.
    std::vector<RunState> before;
    std::vector<TDateTime> beforeStart;
    std::optional<TDateTime> lastComplete;
    // Walking in reverse makes index 0 of before and beforeStart the newest counted run. The first
    // Complete met is therefore the newest complete one.
    for (auto it = earlier.rbegin(); it != earlier.rend(); ++it) {
        const RunState state =
            StateOf(it->PagesFailed, it->RecordFailed, it->PagesRead, it->Stopped, it->Blocked);
        if (state == RunState::StoppedOnly) continue;
        before.push_back(state);
        beforeStart.push_back(it->StartTime);
        if (state == RunState::Complete && !lastComplete) lastComplete = it->StartTime;
    }
    // Without a complete run ever, the monitoring of the keyword began with its first run.
    if (!lastComplete && !beforeStart.empty()) lastComplete = beforeStart.back();
    const double staleDays = staleHours > 0 ? staleHours / kHoursPerDay : 0;
    const auto staleAt = [&](TDateTime start) {
        // A millisecond of slack: times are days in a double.
        return staleDays > 0 && lastComplete && start - *lastComplete >= staleDays - 1e-8;
    };

    std::size_t streakBefore = 0; // incomplete runs right before this one
    bool unreachableInStreak = false;
    bool blockedInStreak = false;
    // Counts the run of incomplete states from the newest backwards. For [Failed, Unreachable,
    // Complete], streakBefore is 2 and unreachableInStreak is true.
    while (streakBefore < before.size() && Incomplete(before[streakBefore])) {
        unreachableInStreak = unreachableInStreak || before[streakBefore] == RunState::Unreachable;
        blockedInStreak = blockedInStreak || before[streakBefore] == RunState::Blocked;
        ++streakBefore;
    }
    // The newest run of the streak was already past the stale limit: that was alerted.
    const bool staleInStreak = streakBefore > 0 && staleAt(beforeStart.front());

    std::vector<TAlertLine> lines;
    const RunState state =
        StateOf(now.PagesFailed, now.RecordFailed, now.PagesRead, now.Stopped, now.Blocked);
    // A negative failStreak is treated like 0, which means off.
    const auto limit = static_cast<std::size_t>(failStreak > 0 ? failStreak : 0);
    // Blocked is an incomplete state, but this branch is taken first, so a blocked run never adds
    // a streak or stale line.
    if (state == RunState::Blocked) {
        // Said once; the seller has to act, and every blocked run after it says nothing new.
        if (before.empty() || before.front() != RunState::Blocked) {
            lines.push_back({AlertLineKind::Blocked, {}, {}, 0, 0, 0, {}});
        }
    } else if (Incomplete(state)) {
        // Equality makes the line fire only on the run that reaches the limit. With failStreak 3,
        // it fires on the third incomplete run in a row, not on the fourth.
        if (limit > 0 && streakBefore + 1 == limit) {
            TAlertLine line;
            line.Kind = AlertLineKind::FailStreak;
            // Runs carries the streak length here; on the stale line it carries hours.
            line.Runs = failStreak;
            lines.push_back(line);
        }
        // Consecutive unreachable runs are alerted only once: the line needs no earlier run, or a
        // previous run that was not Unreachable.
        const bool readBefore = before.empty() || before.front() != RunState::Unreachable;
        if (state == RunState::Unreachable && readBefore) {
            lines.push_back({AlertLineKind::Unreachable, {}, {}, 0, 0, 0, {}});
        }
        // Example: the last complete run started at day 10.0, this one at day 10.25, and
        // staleHours is 6. Then 0.25 >= 0.25 - 1e-8, so the run is stale, unless the previous run
        // of the streak already was.
        if (staleAt(nowStart) && !staleInStreak) {
            TAlertLine line;
            line.Kind = AlertLineKind::Stale;
            line.Runs = staleHours;
            lines.push_back(line);
        }
    } else if (state == RunState::Complete && streakBefore > 0 &&
               ((limit > 0 && streakBefore >= limit) || unreachableInStreak || blockedInStreak ||
                staleInStreak)) {
        lines.push_back({AlertLineKind::Recovered, {}, {}, 0, 0, 0, {}});
    }
    return lines;
}

std::vector<TAlertLine> RankLines(const RankChanges& changes, std::int32_t pageLimit,
                                  const TAlertRules& rules) {
    std::vector<TAlertLine> lines;
    // A RankDrop of 0 turns off both falls and drop-outs. The lines come in the order falls,
    // drop-outs, then rises.
    if (rules.RankDrop > 0) {
        for (const auto& move : changes.Falls(rules.RankDrop)) {
            lines.push_back(MoveLine(AlertLineKind::Fall, move));
        }
        for (const auto& move : changes.Dropped(pageLimit)) {
            lines.push_back(MoveLine(AlertLineKind::Dropped, move));
        }
    }
    for (const auto& move : changes.Rises(rules.RankRise)) {
        lines.push_back(MoveLine(AlertLineKind::Rise, move));
    }
    return lines;
}

std::int64_t UnixMsNow() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// ownStore_ is declared before store_, so the owned SqliteKeywordStore exists before store_ binds
// to it.
KeywordAlerts::KeywordAlerts(RankStore& store, AlertSender& sender,
                             std::vector<TAlertChannel> channels, TAlertRules rules)
    : unixMs(UnixMsNow), ownStore_(std::make_unique<SqliteKeywordStore>(store)), store_(*ownStore_),
      sender_(sender), channels_(std::move(channels)), rules_(rules) {}

// The store is borrowed here and ownStore_ stays empty.
KeywordAlerts::KeywordAlerts(KeywordStore& store, AlertSender& sender,
                             std::vector<TAlertChannel> channels, TAlertRules rules)
    : unixMs(UnixMsNow), store_(store), sender_(sender), channels_(std::move(channels)),
      rules_(rules) {}

KeywordAlerts::~KeywordAlerts() = default;

void KeywordAlerts::SetChannels(std::vector<TAlertChannel> channels) {
    // The new channels take effect at the next KeywordDone.
    channels_ = std::move(channels);
}

void KeywordAlerts::KeywordDone(const TKeywordDone& done) {
    if (channels_.empty()) return; // no channel: not even the run log is read
    const TSearchRunLog& log = done.Log;
    TKeywordAlert alert;
    alert.UserName = log.UserName;
    alert.KeyWord = log.KeyWord;
    alert.Time = log.EndTime;
    alert.PageLimit = log.PageLimit;
    alert.Outcome = done.Outcome;
    alert.OwnCount = log.OwnCount;
    alert.AllCount = log.EntriesRead;
    alert.HighTop = log.BestRank;
    // Never a rank line after an incomplete search: an unread page is no fall.
    if (done.Outcome.Complete()) alert.Lines = RankLines(done.Changes, log.PageLimit, rules_);
    // Reasons depend on the lines built so far, so an incomplete search, which has no Fall lines,
    // gets no reasons line.
    if (auto reasons = ReasonsOf(store_, done, alert.Lines); !reasons.empty()) {
        TAlertLine line;
        line.Kind = AlertLineKind::Reasons;
        line.Text = std::move(reasons);
        alert.Lines.push_back(std::move(line));
    }

    TRunLogFilter filter;
    filter.UserName = log.UserName;
    filter.KeyWord = log.KeyWord;
    filter.SearchType = log.SearchType;
    // Runs are read up to this run's start time, for the same user, keyword and search type.
    filter.To = log.StartTime;
    std::vector<TSearchRunLog> earlier;
    try {
        earlier = store_.ReadRuns(filter);
        // A confirming search is the same look again, not a run of the schedule: it
        // neither lengthens nor breaks a streak.
        std::erase_if(earlier, [](const TSearchRunLog& run) { return run.ConfirmsRun != 0; });
    } catch (const DbError&) {
        // Without the log there is no streak to tell; the rank lines still go.
    }
    for (auto& line :
         TroubleLines(earlier, done.Outcome, rules_.FailStreak, log.StartTime, rules_.StaleHours)) {
        alert.Lines.push_back(std::move(line));
    }
    // Nothing to say means nothing is posted.
    if (alert.Lines.empty()) return;

    // Text, JSON and the timestamp are computed once, so every channel's post carries the same
    // content and time.
    const std::string text = AlertText(alert);
    const std::string json = AlertJson(alert);
    const std::int64_t ms = unixMs();
    // What a list of alerts given up calls this one: keyword and IM name.
    const std::string what = "“" + alert.KeyWord + "”（" + alert.UserName + "）";
    for (const auto& channel : channels_)
        sender_.Post(channel, BuildAlertPost(channel, text, json, ms), what);
}

} // namespace sorvex
