// Which lines a keyword search's alert holds, and the observer that posts it to every
// channel after the keyword's commit.
#pragma once

#include "core/alerts/alert_message.h"
#include "core/history/keyword_observer.h"
#include "core/platform/alert_channel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace sorvex {

class AlertSender;
class KeywordStore;
class RankStore;
struct Settings;

struct TAlertRules {
    int RankDrop = 10;  // falls of at least this many places, and drop-outs; 0 = off
    int RankRise = 0;   // climbs onto the first page; 0 = off
    int FailStreak = 3; // incomplete runs in a row; 0 = off
    int StaleHours = 6; // hours without a complete run; 0 = off

    static TAlertRules FromSettings(const Settings& settings);
};

// The monitor's own trouble, from the keyword's earlier runs (oldest first) and what this
// search saw: the streak line once, when the streak of incomplete runs reaches
// failStreak; the unreachable line when no page at all was read and the run before did
// read one; the blocked line when a sign-in or verification page ended the search and the
// run before was not blocked (a blocked search says nothing else); the stale line once,
// when this search (started at nowStart) is incomplete and the last complete one started
// staleHours or more before it (without any, the keyword's first run); the recovery line
// when a complete search follows trouble that was alerted. Runs only stopped (no page
// failed) neither count nor break a streak.
std::vector<TAlertLine> TroubleLines(const std::vector<TSearchRunLog>& earlier,
                                     const KeywordOutcome& now, int failStreak,
                                     TDateTime nowStart = 0, int staleHours = 0);

// The rank lines of a complete search: falls, drop-outs, climbs onto the first page.
std::vector<TAlertLine> RankLines(const RankChanges& changes, std::int32_t pageLimit,
                                  const TAlertRules& rules);

class KeywordAlerts final : public KeywordObserver {
public:
    // The keyword's earlier runs come from the ranking file, or from the store the run
    // writes to (which outlives this).
    KeywordAlerts(RankStore& store, AlertSender& sender, std::vector<TAlertChannel> channels,
                  TAlertRules rules);
    KeywordAlerts(KeywordStore& store, AlertSender& sender, std::vector<TAlertChannel> channels,
                  TAlertRules rules);
    ~KeywordAlerts() override;

    // The channels dialog saved other ones; the next keyword uses them.
    void SetChannels(std::vector<TAlertChannel> channels);

    void KeywordDone(const TKeywordDone& done) override;

    // Epoch milliseconds of the signatures (tests fix it).
    std::function<std::int64_t()> unixMs;

private:
    std::unique_ptr<KeywordStore> ownStore_;
    KeywordStore& store_;
    AlertSender& sender_;
    std::vector<TAlertChannel> channels_;
    TAlertRules rules_;
};

// Milliseconds since 1970 (UTC) now.
std::int64_t UnixMsNow();

} // namespace sorvex
