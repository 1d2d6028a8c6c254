// The automatic-search timer as a small object: the window program wires
// its timer to it and runs the start button's handler on a tick while no run is going.
#pragma once

#include "core/support/date_time.h"

#include <functional>
#include <optional>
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
    // The longest wait a blocked session's back-off grows to (unless the interval is longer).
    static constexpr int kMaxBackOffMs = 4 * 3600 * 1000;
    // How late the timer may be before a check counts it as missed (the machine slept).
    static constexpr int kMissedSlackMs = 5000;

    // timer may be null (no window); the state is kept either way.
    explicit AutoSearchScheduler(SchedulerTimer* timer = nullptr);

    bool Enabled() const { return enabled_; }
    int IntervalMs() const { return intervalMs_; }
    // What the interval box "间隔分钟" shows: the seller's interval, not a blocked
    // session's longer wait (the box would make that wait the interval for good).
    int IntervalMinutes() const { return afterRunMs_ / 60000; }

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
    // unticked. A run the marketplace blocked doubles the wait after each such run (at most
    // kMaxBackOffMs, never below the interval); a run that read a page again, unblocked,
    // goes back to the interval. A run that read nothing and was not blocked changes neither.
    void RunEnded(bool blocked = false, bool pageRead = true);
    // Blocked runs in a row behind the current wait (0: the plain interval).
    int BlockedRuns() const { return blockedRuns_; }

    // When the timer comes due by the wall clock; none while it is off.
    std::optional<TDateTime> NextDue() const;
    // True once when the timer is on and its due time passed more than kMissedSlackMs ago
    // (a timer held up while the machine slept); the next due time is then an interval
    // from now, so a long sleep gives one run on waking, never one per missed interval.
    bool TakeMissedRun();

    // The wall clock; tests set their own.
    std::function<TDateTime()> now;

    // True when a tick should start a run: never while one is going.
    static bool TickStartsRun(bool searching) { return !searching; }

private:
    void SetEnabled(bool enabled);
    // The timer's interval is now intervalMs_; when on, it comes due that long from now.
    void SetInterval();

    SchedulerTimer* timer_;
    bool enabled_ = false;
    int intervalMs_ = kCreatedIntervalMs;
    int afterRunMs_ = kAfterRunIntervalMs;
    bool boxTicked_ = false;
    bool autoRun_ = false;
    int blockedRuns_ = 0;
    TDateTime dueAt_ = 0;
};

// What the window shows beside the interval box while the timer is on: "下次搜索 HH:MM".
std::string NextSearchText(TDateTime due);

} // namespace sorvex
