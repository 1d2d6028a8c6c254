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
    // Before the first search there is nothing to show.
    if (!state.Searching && !state.RunDone) return {};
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
    // A run is "完成" only when it read and stored everything it set out to.
    std::string problems;
    bool blocked = false;
    for (const auto& outcome : state.Outcomes) {
        if (!outcome.Failed()) continue;
        blocked = blocked || outcome.Blocked;
        std::string what = FailedPagesText(outcome.PagesFailed, outcome.PageReasons);
        if (outcome.Blocked) what += std::string("，") + kBlockedText;
        if (outcome.RecordFailed) what += what.empty() ? "排名记录保存失败" : "，排名记录保存失败";
        if (!problems.empty()) problems += "；";
        problems += outcome.KeyWord + "：" + what;
    }
    if (!state.UnlistedKeyWord.empty()) {
        if (!problems.empty()) problems += "；";
        problems += state.UnlistedKeyWord + "：不在关键字列表中，搜索中止";
    }
    if (state.Searching) {
        text += "中,";
    } else if (blocked) {
        // The seller must act before any run can read a page: said before anything else.
        text += std::string(kBlockedText) + ",";
    } else if (state.RunStopped) {
        text += "已停止,";
    } else {
        text += problems.empty() ? "完成," : "未完成,";
    }
    text += std::to_string(state.LastRunMs / 1000) + "秒";
    if (!problems.empty()) text += "（" + problems + "）";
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
    if (!status.StatusPending) {
        // Lost pages or sightings keep the progress line red until the next run.
        for (const auto& outcome : state.Outcomes)
            tick.IsError = tick.IsError || outcome.Failed();
    }
    status.StatusIsError = false;
    status.StatusPending = false;
    return tick;
}

} // namespace sorvex
