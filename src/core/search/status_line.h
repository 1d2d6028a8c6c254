// The status line at the bottom of the main window and its one-second timer, as plain state and
// pure steps: the window shows what a tick returns and sets the timer's interval from it.
#pragma once

#include "core/run/run_state.h"
#include "core/support/date_time.h"

#include <string>
#include <string_view>

namespace sorvex {

struct TStatusLine {
    std::string StatusText;     // text to show
    bool StatusPending = false; // a posted message waits to be shown
    bool StatusIsError = false; // the posted message is shown in red
    int StatusInterval = 1000;  // the timer's normal interval
};

// What one tick of the timer shows and how long until the next tick.
struct TStatusTick {
    std::string LastSearchText; // beside "上次搜索:"
    std::string StatusText;     // statusMsg and the tray icon's hint
    bool IsError = false;       // shown in red
    int TimerInterval = 1000;
};

inline constexpr int kPostedStatusHoldMs = 3000;
// The progress line's text while no run has ended since start-up.
inline constexpr const char* kNoRunYetText = "尚未搜索";

// "[HH:NN:SS]" + text, kept for the next tick.
void PostStatus(TStatusLine& status, std::string_view text, bool isError, TDateTime now);

// The last-search label: "HH:NN:SS-" while no run has ended since the last start,
// else "HH:NN:SS-HH:NN:SS".
std::string LastSearchText(const TRunState& state);

// The progress line: "[now]搜索[no,count]:keyword(cur:limit:total)中,N秒" while
// searching, "...完成,N秒" when idle; N is LastRunMs in whole seconds. A run that the
// marketplace blocked says "需要登录或验证" instead of "完成", one that a stop ended
// "已停止", one with a keyword that lost pages or sightings "未完成"; such keywords follow
// in brackets, e.g. "（琴：第2页读取失败）", also while
// the run is still going. Before the first run has ended: "[now]" + kNoRunYetText.
std::string ProgressText(const TRunState& state, TDateTime now);

// One tick: a posted message is shown (and held for three seconds), otherwise the
// progress line (red while a keyword of the run lost pages or sightings); the pending and
// error flags are cleared afterwards.
TStatusTick StatusTimerTick(TStatusLine& status, const TRunState& state, TDateTime now);

// "HH:NN:SS" of a date-time.
std::string ClockText(TDateTime value);

} // namespace sorvex
