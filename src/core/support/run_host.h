// The one thing a long synchronous operation needs from its host: a chance to let the
// window (or whatever hosts it) handle what arrived meanwhile.
#pragma once

#include <functional>

namespace sorvex {

class RunHost {
public:
    virtual ~RunHost() = default;
    // Dispatches pending window messages; a no-op without a window.
    virtual void pump() = 0;
};

// A host without a window.
class NullRunHost final : public RunHost {
public:
    void pump() override {}
};

// Adapts any callable (tests count calls with it).
class FunctionRunHost final : public RunHost {
public:
    explicit FunctionRunHost(std::function<void()> fn) : fn_(std::move(fn)) {}
    void pump() override {
        if (fn_) fn_();
    }

private:
    std::function<void()> fn_;
};

// Returns at once for less than 1 ms; otherwise waits until ms milliseconds have passed
// since the call, pumping the host all the while.
void WaitWithMessages(int ms, RunHost& host);

} // namespace sorvex
