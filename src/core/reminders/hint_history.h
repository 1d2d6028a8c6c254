// The reminder history ("历史提醒") rows and the start-up notices: what the main window
// shows, decided here so the window only places it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorvex {

struct DateTimeParts;

// One row of the reminder history list.
struct THintHistoryRow {
    std::string Title;
    std::string Text;
    std::string Time;   // "YYYY-MM-DD H:M:S"
    std::string Status; // always "已读"
};

// The time column: four-digit year, two-digit month and day, and hour, minute and second
// without leading zeros ("2014-11-17 9:5:3").
std::string HintHistoryTime(const DateTimeParts& when);

THintHistoryRow MakeHintHistoryRow(std::string_view title, std::string_view text,
                                   const DateTimeParts& when);

// The title every start-up notice shares.
inline constexpr std::string_view StartupNoticeTitle = "温馨提示";

// The start-up notices, in the order they are shown: with no monitored keyword only the
// notice that asks for one; otherwise the start-with-the-system notice when that is off,
// then the closing notice.
std::vector<std::string> StartupNoticeTexts(bool haveKeywords, bool autoStartOn);

} // namespace sorvex
