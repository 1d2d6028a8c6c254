// Told after each keyword search that reached its summary (a keyword ended by a stop is
// not): what the keyword's run-log row says, what its search saw, and its rank changes.
// The alert channels listen here, after the keyword's commit.
#pragma once

#include "core/history/rank_changes.h"
#include "core/history/run_log.h"
#include "core/run/keyword_outcome.h"

namespace sorvex {

struct TKeywordDone {
    const TSearchRunLog& Log;
    const KeywordOutcome& Outcome;
    const RankChanges& Changes;
    // The run log row whose ranks Changes holds (the confirming search's when there was
    // one); 0 when it could not be stored.
    std::int64_t ShownRun = 0;
};

class KeywordObserver {
public:
    virtual ~KeywordObserver() = default;
    virtual void KeywordDone(const TKeywordDone& done) = 0;
};

} // namespace sorvex
