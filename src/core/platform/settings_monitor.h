// What the automatic monitoring covers (the search page's 采集全部关键字, 采集全部旺旺,
// 自动搜索 and 间隔分钟), kept in sorvex.ini's [Monitor] as soon as the seller changes it:
// a start with the system resumes all of it, also after a reboot that never closed the
// window.
#pragma once

#include <optional>
#include <string>

namespace sorvex {

struct TMonitorChoices {
    bool SearchAllKeywords = false;  // 采集全部关键字
    bool SearchAllUserNames = false; // 采集全部旺旺
    bool AutoSearch = false;         // 自动搜索
    int IntervalMinutes = 10;        // 间隔分钟, 1 to 1500

    bool operator==(const TMonitorChoices&) const = default;
};

// The stored choices; nothing when the file holds no [Monitor] section (or cannot be
// read). Values that cannot be read keep the defaults; the interval is kept in its range.
std::optional<TMonitorChoices> LoadMonitorChoices(const std::string& programDir);

// Writes [Monitor], keeping the rest of the file; false when it cannot be read or written.
bool SaveMonitorChoices(const std::string& programDir, const TMonitorChoices& choices);

} // namespace sorvex
