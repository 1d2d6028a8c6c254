#include "core/search/auto_search_scheduler.h"

#include <algorithm>
#include <cstdio>

namespace sorvex {

AutoSearchScheduler::AutoSearchScheduler(SchedulerTimer* timer) : timer_(timer) {
    if (timer_ != nullptr) {
        timer_->SetTimerInterval(intervalMs_);
        timer_->SetTimerEnabled(false);
    }
}

void AutoSearchScheduler::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (timer_ != nullptr) timer_->SetTimerEnabled(enabled);
}

void AutoSearchScheduler::AutoSearchTicked(bool ticked) {
    boxTicked_ = ticked;
    if (!ticked) autoRun_ = false;
    SetEnabled(ticked);
}

void AutoSearchScheduler::StartAutoRun() {
    autoRun_ = true;
    // The first automatic run of a start with the system comes five minutes after start-up,
    // whatever the interval box says; the box governs the waits after it.
    intervalMs_ = kCreatedIntervalMs;
    if (timer_ != nullptr) timer_->SetTimerInterval(intervalMs_);
    SetEnabled(true);
}

void AutoSearchScheduler::SetIntervalMinutes(int minutes) {
    afterRunMs_ = std::clamp(minutes, kMinMinutes, kMaxMinutes) * 60000;
    intervalMs_ = afterRunMs_;
    if (timer_ != nullptr) timer_->SetTimerInterval(intervalMs_);
}

void AutoSearchScheduler::RunStarted() { SetEnabled(false); }

void AutoSearchScheduler::RunEnded() {
    intervalMs_ = afterRunMs_;
    if (timer_ != nullptr) timer_->SetTimerInterval(intervalMs_);
    if (boxTicked_ || autoRun_) SetEnabled(true);
}

std::string NextSearchText(TDateTime due) {
    const auto parts = DecodeDateTime(due);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", parts.hour, parts.minute);
    return std::string("下次搜索 ") + text;
}

} // namespace sorvex
