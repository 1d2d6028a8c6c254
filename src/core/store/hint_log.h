// The reminder history ("历史提醒") kept in a table of our own, HintLog, so that its rows
// survive a restart. Made with IF NOT EXISTS when the store opens, never in the schema
// batch: the nine tables stay as they are and earlier versions still open the file. Only
// the newest kHintLogLimit rows are kept. Texts are stored as UTF-8 as given (a reminder
// may hold characters GBK has not).
#pragma once

#include "core/support/date_time.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex {

class SqliteDb;

inline constexpr std::size_t kHintLogLimit = 1000;

struct THintLogEntry {
    TDateTime When = 0;
    std::string Title;
    std::string Text;
    bool operator==(const THintLogEntry&) const = default;
};

// Makes the table when missing; a file where it cannot (read-only) is used without it.
void EnsureHintLog(SqliteDb& db);
// Appends one reminder and drops the rows past the limit, oldest first. Never throws:
// a reminder that cannot be kept is still shown.
void AppendHintLog(SqliteDb& db, const THintLogEntry& entry, std::size_t limit = kHintLogLimit);
// The kept reminders, oldest first, at most limit of the newest; none without the table.
std::vector<THintLogEntry> LoadHintLog(SqliteDb& db, std::size_t limit = kHintLogLimit);

} // namespace sorvex
