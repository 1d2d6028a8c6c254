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
};

class KeywordObserver {
public:
    virtual ~KeywordObserver() = default;
    virtual void KeywordDone(const TKeywordDone& done) = 0;
};

} // namespace sorvex
