// Start-up of the window program, offscreen: from the process's entry to a shown main
// window (the application, the skin, the ranking store created in an empty directory, the
// keyword lists, every page), the resident memory of the idle window, and the cost of
// building and showing the main window again in a running application.
#include "gui/app_skin.h"
#include "gui/main_form.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Resident set size of this process in MiB.
double ResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return 0;
}

void BM_MainWindowAgain(benchmark::State& state) {
    sorvex::test::TempDir dir;
    qputenv("SORVEX_DIR", QByteArray::fromStdString(dir.path()));
    for (auto _ : state) {
        sorvex::TMainForm form({});
        form.show();
        if (!QTest::qWaitForWindowExposed(&form)) state.SkipWithError("window not exposed");
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_MainWindowAgain)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const auto entry = std::chrono::steady_clock::now();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    sorvex::test::TempDir dir;
    qputenv("SORVEX_DIR", QByteArray::fromStdString(dir.path()));
    QApplication app(argc, argv);
    sorvex::ApplySkin(app);
    double startupMs = 0;
    double idleMiB = 0;
    {
        sorvex::TMainForm form({});
        form.show();
        if (!QTest::qWaitForWindowExposed(&form)) return 1;
        QCoreApplication::processEvents();
        startupMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                              entry).count();
        QTest::qWait(2000); // idle: the status timer ticks, nothing else happens
        idleMiB = ResidentMiB();
    }
    std::printf("first start, process entry to shown main window: %.1f ms\n", startupMs);
    std::printf("resident memory of the idle main window: %.1f MiB\n", idleMiB);
    std::fflush(stdout);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
