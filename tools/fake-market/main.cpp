// fake-market SCENARIO.json [PORT]: serves the scenario on 127.0.0.1 until interrupted,
// for demos and manual runs of the window program and sorvex-cli against it.
#include "support/fake_market.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

namespace {

// Set only by the signal handler and polled by main, hence a volatile sig_atomic_t.
volatile std::sig_atomic_t stopRequested = 0;

void OnSignal(int) { stopRequested = 1; }

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: fake-market SCENARIO.json [PORT]\n"
                     "Serves the scenario on 127.0.0.1 (PORT 0 or none: a free port).\n";
        return 2;
    }
    int port = 0;
    if (argc == 3) {
        char* end = nullptr;
        const long value = std::strtol(argv[2], &end, 10);
        // strtol must consume the whole argument, and the value must fit a TCP port; 0 asks for a
        // free port.
        if (end == argv[2] || *end != '\0' || value < 0 || value > 65535) {
            std::cerr << "fake-market: bad port " << argv[2] << '\n';
            return 2;
        }
        port = static_cast<int>(value);
    }
    try {
        sorvex::test::FakeMarket market(sorvex::test::LoadScenarioFile(argv[1]), port);
        // Handlers are installed only once the market is constructed, so an interrupt before that
        // ends the program the default way.
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        std::cout << "fake-market listening on " << market.BaseUrl() << std::endl;
        // Ready to paste into sorvex.ini as they stand.
        std::cout << "[Market]\nSearchHost=" << market.Host() << "\nHomeUrl=" << market.BaseUrl()
                  << "/\nItemHost=" << market.Host() << std::endl;
        while (!stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // On stop, every request the market received is listed on stderr as method and target.
        for (const auto& request : market.Requests()) {
            std::cerr << request.method << ' ' << request.target << '\n';
        }
    } catch (const std::exception& e) {
        // Any exception from loading the scenario or running the market ends with exit code 1,
        // while usage errors give 2.
        std::cerr << "fake-market: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
