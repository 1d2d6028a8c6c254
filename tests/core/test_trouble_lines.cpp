// The monitor's own trouble from a keyword's run log: a blocked session said once and its
// recovery once, and "no complete search for N hours" once per stretch.
#include "core/alerts/keyword_alerts.h"

#include <gtest/gtest.h>

namespace sorvex {
namespace {

// One hour as a fraction of a day, since TDateTime counts days.
constexpr double kHour = 1.0 / 24;
// A fixed base time, so every run time below is an exact offset in hours from it.
const TDateTime kT0 = EncodeDate(2026, 12, 14);

// The kinds of run the cases are built from; each maps to a combination of pages read, failed
// pages and flags in LogOf.
enum class Was { Complete, Failed, Blocked, Unreachable, Stopped };

// Complete and Stopped runs read two pages with none failed; Failed reads two with page 1 failed;
// Blocked and Unreachable read none with page 1 failed, and only Blocked sets the Blocked flag.
TSearchRunLog LogOf(Was was, double hours) {
    TSearchRunLog run;
    run.StartTime = kT0 + hours * kHour;
    run.PagesRead = was == Was::Blocked || was == Was::Unreachable ? 0 : 2;
    if (was == Was::Failed || was == Was::Blocked || was == Was::Unreachable) run.PagesFailed = {1};
    run.Blocked = was == Was::Blocked;
    run.Stopped = was == Was::Stopped;
    return run;
}

// The current search as TroubleLines takes it: the same fields as a log made at hour 0, with the
// current time passed separately.
KeywordOutcome OutcomeOf(Was was) {
    const auto log = LogOf(was, 0);
    KeywordOutcome outcome;
    outcome.PagesRead = log.PagesRead;
    outcome.PagesFailed = log.PagesFailed;
    outcome.Blocked = log.Blocked;
    outcome.Stopped = log.Stopped;
    return outcome;
}

TEST(TroubleLines, BlockedAndStaleAreSaidOnceAndTheirRecoveryOnce) {
    using Kinds = std::vector<AlertLineKind>;
    const struct {
        const char* rule;
        // Incomplete runs of every kind take part in the stretch measured against the limit of 6
        // hours passed below, while blocked runs yield only the blocked line.
        std::vector<std::pair<Was, double>> earlier; // oldest first, hours after kT0
        Was now;
        double nowHours;
        Kinds lines;
    } cases[] = {
        {"the first blocked search says so", {{Was::Complete, 0}}, Was::Blocked, 1,
         {AlertLineKind::Blocked}},
        {"blocked again says nothing", {{Was::Complete, 0}, {Was::Blocked, 1}}, Was::Blocked, 2,
         {}},
        {"a stop between blocked searches does not repeat it",
         {{Was::Blocked, 1}, {Was::Stopped, 2}}, Was::Blocked, 3, {}},
        {"blocked for long is still only blocked: no streak, no stale line",
         {{Was::Complete, 0}, {Was::Blocked, 1}, {Was::Blocked, 5}}, Was::Blocked, 20, {}},
        {"a complete search after a block recovers", {{Was::Complete, 0}, {Was::Blocked, 1}},
         Was::Complete, 2, {AlertLineKind::Recovered}},
        {"blocked after another trouble is told", {{Was::Complete, 0}, {Was::Failed, 1}},
         Was::Blocked, 2, {AlertLineKind::Blocked}},
        {"incomplete within the hours is quiet", {{Was::Complete, 0}}, Was::Failed, 5.9, {}},
        {"incomplete at the hours is stale", {{Was::Complete, 0}, {Was::Failed, 3}},
         Was::Failed, 6, {AlertLineKind::Stale}},
        {"stale once per stretch", {{Was::Complete, 0}, {Was::Failed, 6}}, Was::Failed, 9, {}},
        {"never complete: counted from the first search", {{Was::Failed, 0}}, Was::Failed, 7,
         {AlertLineKind::Stale}},
        {"a complete search after stale recovers", {{Was::Complete, 0}, {Was::Failed, 7}},
         Was::Complete, 8, {AlertLineKind::Recovered}},
        {"a complete search after quiet trouble says nothing",
         {{Was::Complete, 0}, {Was::Failed, 1}}, Was::Complete, 2, {}},
        {"no earlier search: nothing to be stale against", {}, Was::Failed, 100, {}},
    };
    // The case table covers first-time, repeated and recovered lines for both blocked and stale
    // trouble, plus the edge at exactly 6 hours (5.9 stays quiet) and an empty history.
    for (const auto& c : cases) {
        std::vector<TSearchRunLog> earlier;
        for (const auto& [was, hours] : c.earlier)
            earlier.push_back(LogOf(was, hours));
        Kinds kinds;
        for (const auto& line :
             TroubleLines(earlier, OutcomeOf(c.now), 0, kT0 + c.nowHours * kHour, 6)) {
            kinds.push_back(line.Kind);
            if (line.Kind == AlertLineKind::Stale) {
                // Every stale case expects Runs to equal the 6 passed as the hour limit, although
                // those cases hold only two or three runs.
                EXPECT_EQ(line.Runs, 6) << c.rule;
            }
        }
        EXPECT_EQ(kinds, c.lines) << c.rule;
    }
}

TEST(TroubleLines, StaleHoursZeroIsOff) {
    const std::vector<TSearchRunLog> earlier = {LogOf(Was::Complete, 0)};
    // A limit of 0 turns the stale check off: 100 hours without a complete search still yield no
    // line.
    EXPECT_TRUE(TroubleLines(earlier, OutcomeOf(Was::Failed), 0, kT0 + 100 * kHour, 0).empty());
}

} // namespace
} // namespace sorvex
