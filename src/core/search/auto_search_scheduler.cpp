#include "core/search/auto_search_scheduler.h"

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

void AutoSearchScheduler::chkAutoSearchClick(bool ticked) {
    boxTicked_ = ticked;
    if (!ticked) autoRun_ = false;
    SetEnabled(ticked);
}

void AutoSearchScheduler::StartAutoRun() {
    autoRun_ = true;
    SetEnabled(true);
}

void AutoSearchScheduler::RunStarted() { SetEnabled(false); }

void AutoSearchScheduler::RunEnded() {
    intervalMs_ = kAfterRunIntervalMs;
    if (timer_ != nullptr) timer_->SetTimerInterval(intervalMs_);
    if (boxTicked_ || autoRun_) SetEnabled(true);
}

} // namespace sorvex
