// Schedule health: for each monitored keyword, when it was last searched completely and when
// the automatic search will search it next, so that a keyword the timer no longer reaches
// (switched off, outside the boxes' choice, a blocked session) shows at a glance.
#pragma once

#include "core/support/date_time.h"

#include <optional>
#include <string>
#include <vector>

namespace sorvex {

class SqliteDb;

struct TKeywordSchedule {
    std::string KeyWord;
    std::optional<TDateTime> LastComplete; // start of its last complete search; none: never
    std::optional<TDateTime> NextRun;      // none: no automatic search will search it
};

// One row per keyword in monitored (in that order, duplicates once); NextRun is nextDue
// for the keywords in nextRunKeywords. A file without a run log (or one that cannot be
// read) gives no last complete search rather than an error.
std::vector<TKeywordSchedule> KeywordSchedules(SqliteDb& db,
                                               const std::vector<std::string>& monitored,
                                               const std::vector<std::string>& nextRunKeywords,
                                               std::optional<TDateTime> nextDue);

// "yyyy-mm-dd hh:nn", or the text for no time at all.
std::string ScheduleTimeText(std::optional<TDateTime> time, const char* none);

} // namespace sorvex
