#include "core/search/auto_search_scheduler.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace sorvex {
namespace {

constexpr double kMsPerDay = 86400000.0;

} // namespace

AutoSearchScheduler::AutoSearchScheduler(SchedulerTimer* timer) : now(NowDateTime), timer_(timer) {
    if (timer_ != nullptr) {
        timer_->SetTimerInterval(intervalMs_);
        timer_->SetTimerEnabled(false);
    }
}

void AutoSearchScheduler::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (enabled) dueAt_ = now() + intervalMs_ / kMsPerDay;
    if (timer_ != nullptr) timer_->SetTimerEnabled(enabled);
}

void AutoSearchScheduler::SetInterval() {
    if (timer_ != nullptr) timer_->SetTimerInterval(intervalMs_);
    // A QTimer restarts its count when its interval changes while it runs.
    if (enabled_) dueAt_ = now() + intervalMs_ / kMsPerDay;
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
    SetInterval();
    SetEnabled(true);
}

void AutoSearchScheduler::SetIntervalMinutes(int minutes) {
    afterRunMs_ = std::clamp(minutes, kMinMinutes, kMaxMinutes) * 60000;
    intervalMs_ = afterRunMs_;
    SetInterval();
}

void AutoSearchScheduler::RunStarted() { SetEnabled(false); }

void AutoSearchScheduler::RunEnded(bool blocked, bool pageRead) {
    if (blocked) {
        blockedRuns_ = std::min(blockedRuns_ + 1, 30);
    } else if (pageRead) {
        blockedRuns_ = 0;
    }
    std::int64_t wait = afterRunMs_;
    if (blockedRuns_ > 0) {
        // Doubling from the interval; an interval already longer than the cap stays as set.
        const std::int64_t cap = std::max<std::int64_t>(afterRunMs_, kMaxBackOffMs);
        for (int i = 0; i < blockedRuns_ && wait < cap; ++i)
            wait *= 2;
        wait = std::min(wait, cap);
    }
    intervalMs_ = static_cast<int>(wait);
    SetInterval();
    if (boxTicked_ || autoRun_) SetEnabled(true);
}

std::optional<TDateTime> AutoSearchScheduler::NextDue() const {
    if (!enabled_) return std::nullopt;
    return dueAt_;
}

bool AutoSearchScheduler::TakeMissedRun() {
    if (!enabled_) return false;
    const TDateTime current = now();
    if (current < dueAt_ + kMissedSlackMs / kMsPerDay) return false;
    dueAt_ = current + intervalMs_ / kMsPerDay;
    return true;
}

std::string NextSearchText(TDateTime due) {
    const auto parts = DecodeDateTime(due);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", parts.hour, parts.minute);
    return std::string("下次搜索 ") + text;
}

} // namespace sorvex
