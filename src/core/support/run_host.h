// The one thing a long synchronous operation needs from its host: a chance to let the
// window (or whatever hosts it) handle what arrived meanwhile, and to learn that what it
// handled asked the work to stop.
#pragma once

#include <cstdint>
#include <functional>

namespace sorvex {

class RunHost {
public:
    virtual ~RunHost() = default;
    // Dispatches pending window messages; a no-op without a window.
    virtual void pump() = 0;
    // True once a stop request is pending: waits and transfers end at once instead of
    // running their course (a stalled server or a long pacing wait must not outlast it).
    virtual bool StopRequested() const { return false; }
};

// A host without a window.
class NullRunHost final : public RunHost {
public:
    void pump() override {}
};

// Adapts any callable (tests count calls with it); stop, when given, answers StopRequested.
class FunctionRunHost final : public RunHost {
public:
    explicit FunctionRunHost(std::function<void()> fn, std::function<bool()> stop = {})
        : fn_(std::move(fn)), stop_(std::move(stop)) {}
    void pump() override {
        if (fn_) fn_();
    }
    bool StopRequested() const override { return stop_ && stop_(); }

private:
    std::function<void()> fn_;
    std::function<bool()> stop_;
};

// Returns at once for less than 1 ms; otherwise waits until ms milliseconds have passed
// since the call, pumping the host all the while. A stop request ends the wait early.
void WaitWithMessages(std::int64_t ms, RunHost& host);

} // namespace sorvex
