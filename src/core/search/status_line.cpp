#include "core/search/status_line.h"

#include <cstdio>

namespace sorvex {

std::string ClockText(TDateTime value) {
    const auto parts = DecodeDateTime(value);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", parts.hour, parts.minute, parts.second);
    return text;
}

void PostStatus(TStatusLine& status, std::string_view text, bool isError, TDateTime now) {
    status.StatusText.assign(1, '[');
    status.StatusText += ClockText(now);
    status.StatusText += ']';
    status.StatusText += text;
    status.StatusPending = true;
    status.StatusIsError = isError;
}

std::string LastSearchText(const TRunState& state) {
    if (state.RunStartTime >= state.RunEndTime) return ClockText(state.RunStartTime) + "-";
    return ClockText(state.RunStartTime) + "-" + ClockText(state.RunEndTime);
}

std::string ProgressText(const TRunState& state, TDateTime now) {
    std::string text(1, '[');
    // Before the first run there is no result to report.
    if (!state.Searching && !state.RunDone) return text + ClockText(now) + "]" + kNoRunYetText;
    text += ClockText(now) + "]搜索[" + std::to_string(state.RunKeyWordNo) + "," +
                       std::to_string(state.RunKeyWordCount) + "]:" + state.RunKeyWord + "(" +
                       std::to_string(state.CurPage) + ":" + std::to_string(state.PageLimit) + ":" +
                       std::to_string(state.TotalPage) + ")";
    text += state.Searching ? "中," : "完成,";
    text += std::to_string(state.LastRunMs / 1000) + "秒";
    return text;
}

TStatusTick StatusTimerTick(TStatusLine& status, const TRunState& state, TDateTime now) {
    TStatusTick tick;
    tick.LastSearchText = LastSearchText(state);
    if (status.StatusPending) {
        tick.TimerInterval = kPostedStatusHoldMs;
    } else {
        status.StatusText = ProgressText(state, now);
        tick.TimerInterval = status.StatusInterval;
    }
    tick.StatusText = status.StatusText;
    tick.IsError = status.StatusIsError;
    status.StatusIsError = false;
    status.StatusPending = false;
    return tick;
}

} // namespace sorvex
