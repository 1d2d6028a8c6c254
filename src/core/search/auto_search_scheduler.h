// The automatic-search timer as a small object: the window program wires
// its timer to it and runs the start button's handler on a tick while no run is going.
#pragma once

#include "core/support/date_time.h"

#include <string>

namespace sorvex {

// The timer the scheduler drives (a QTimer in the window program).
class SchedulerTimer {
public:
    virtual ~SchedulerTimer() = default;
    virtual void SetTimerEnabled(bool enabled) = 0;
    virtual void SetTimerInterval(int ms) = 0;
};

class AutoSearchScheduler {
public:
    static constexpr int kCreatedIntervalMs = 300000;  // 5 minutes
    static constexpr int kAfterRunIntervalMs = 600000; // 10 minutes, until the seller sets one
    static constexpr int kMinMinutes = 1;              // the interval box's range
    static constexpr int kMaxMinutes = 1500;

    // timer may be null (no window); the state is kept either way.
    explicit AutoSearchScheduler(SchedulerTimer* timer = nullptr);

    bool Enabled() const { return enabled_; }
    int IntervalMs() const { return intervalMs_; }
    // What the interval box "间隔分钟" shows.
    int IntervalMinutes() const { return intervalMs_ / 60000; }

    // The interval box "间隔分钟" changed: the wait before the next automatic run (counted
    // from now when the timer is on) and after every later run, clamped to the box's range.
    void SetIntervalMinutes(int minutes);

    // "自动搜索" ticked or unticked: the timer follows the box. Unticking also ends the
    // automatic searching that "-AUTORUN" started.
    void AutoSearchTicked(bool ticked);
    // Start-up with "-AUTORUN": on with the created interval (five minutes, also when the
    // interval box holds another value); the box is not changed.
    void StartAutoRun();
    // A run begins: the timer is off while it lasts.
    void RunStarted();
    // A run ended: the interval box's minutes (10 unless set) until the next one, and on again
    // while the box is ticked or since "-AUTORUN", so automatic searching goes on until the box is
    // unticked.
    void RunEnded();

    // True when a tick should start a run: never while one is going.
    static bool TickStartsRun(bool searching) { return !searching; }

private:
    void SetEnabled(bool enabled);

    SchedulerTimer* timer_;
    bool enabled_ = false;
    int intervalMs_ = kCreatedIntervalMs;
    int afterRunMs_ = kAfterRunIntervalMs;
    bool boxTicked_ = false;
    bool autoRun_ = false;
};

// What the window shows beside the interval box while the timer is on: "下次搜索 HH:MM".
std::string NextSearchText(TDateTime due);

} // namespace sorvex
