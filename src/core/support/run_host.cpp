/*
 * Waits out a span of milliseconds while pumping the host, so its messages and stop requests are
 * handled during the wait.
 */
#include "core/support/run_host.h"

#include <chrono>
#include <thread>

namespace sorvex {

void WaitWithMessages(std::int64_t ms, RunHost& host) {
    if (ms < 1) return;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        host.pump();
        if (host.StopRequested()) return;
        const auto now = Clock::now();
        if (now >= deadline) return;
        // Steps of at most 10 ms keep a stop request answered promptly.
        std::this_thread::sleep_for(
            std::min<Clock::duration>(deadline - now, std::chrono::milliseconds(10)));
    }
}

} // namespace sorvex
