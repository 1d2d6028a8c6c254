#include "core/search/schedule_health.h"

#include "core/history/run_log.h"
#include "core/support/errors.h"
#include "core/support/text.h"

#include <algorithm>

namespace sorvex {

std::vector<TKeywordSchedule> KeywordSchedules(SqliteDb& db,
                                               const std::vector<std::string>& monitored,
                                               const std::vector<std::string>& nextRunKeywords,
                                               std::optional<TDateTime> nextDue) {
    std::map<std::string, TDateTime> last;
    try {
        last = LastCompleteRunStarts(db);
    } catch (const DbError&) {
        // The schedule still shows what comes next.
    }
    std::vector<TKeywordSchedule> rows;
    for (const auto& keyword : monitored) {
        const bool listed = std::any_of(rows.begin(), rows.end(),
                                        [&](const auto& row) { return row.KeyWord == keyword; });
        if (listed) continue;
        TKeywordSchedule row;
        row.KeyWord = keyword;
        if (const auto it = last.find(keyword); it != last.end()) row.LastComplete = it->second;
        const bool next = std::any_of(nextRunKeywords.begin(), nextRunKeywords.end(),
                                      [&](const auto& line) { return Trim(line) == keyword; });
        if (next) row.NextRun = nextDue;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string ScheduleTimeText(std::optional<TDateTime> time, const char* none) {
    return time ? DateTimeToText(*time).substr(0, 16) : std::string(none);
}

} // namespace sorvex
