// Start-up of the window program, offscreen: from the process's entry to a shown main
// window (the application, the skin, the ranking store created in an empty directory, the
// keyword lists, every page), the resident memory of the idle window, and the cost of
// building and showing the main window again in a running application.
#include "gui/shell/app_skin.h"
#include "gui/shell/main_form.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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

// Milliseconds since the kernel started this process (exec, dynamic loading included), at
// the 10 ms resolution of /proc.
double MsSinceExec() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    const double startTicks = std::strtod(field.c_str(), nullptr);
    std::ifstream uptime("/proc/uptime");
    double upSeconds = 0;
    uptime >> upSeconds;
    return upSeconds * 1000.0 - startTicks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The offscreen platform warns about every window it cannot size by hints.
void QuietHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (message.contains(QStringLiteral("propagateSizeHints"))) return;
    if (type != QtDebugMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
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

// One start of the program in a fresh process (this program run again with
// SORVEX_BENCH_START set): prints its figures and exits.
int MeasureStart(int argc, char** argv, const char* label) {
    const auto entry = std::chrono::steady_clock::now();
    const auto since = [&entry] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - entry)
            .count();
    };
    QApplication app(argc, argv);
    const double appMs = since();
    sorvex::ApplySkin(app);
    const double skinMs = since();
    double formMs = 0;
    double startupMs = 0;
    double execMs = 0;
    double cpuMs = 0;
    double idleMiB = 0;
    {
        sorvex::TMainForm form({});
        formMs = since();
        form.show();
        if (!QTest::qWaitForWindowExposed(&form)) return 1;
        QCoreApplication::processEvents();
        startupMs = since();
        execMs = MsSinceExec();
        cpuMs = 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
        QTest::qWait(2000); // idle: the status timer ticks, nothing else happens
        idleMiB = ResidentMiB();
    }
    std::printf("%s:\n", label);
    std::printf("  process entry to shown main window: %.1f ms (application %.1f, skin %.1f, "
                "main window built %.1f)\n",
                startupMs, appMs, skinMs - appMs, formMs - skinMs);
    std::printf("  exec to shown main window: %.0f ms (10 ms resolution)\n", execMs);
    std::printf("  CPU time of the process until shown: %.0f ms\n", cpuMs);
    std::printf("  resident memory of the idle main window: %.1f MiB\n", idleMiB);
    std::fflush(stdout);
    return 0;
}

// Runs this program again for one start in programDir.
void RunStart(char* self, const std::string& programDir, const char* label) {
    const pid_t child = fork();
    if (child == 0) {
        setenv("SORVEX_DIR", programDir.c_str(), 1);
        setenv("SORVEX_BENCH_START", label, 1);
        char* args[] = {self, nullptr};
        execv(self, args);
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietHandler);
    if (const char* label = std::getenv("SORVEX_BENCH_START"))
        return MeasureStart(argc, argv, label);

    // The first start ever (the store is created), then an ordinary one.
    sorvex::test::TempDir dir;
    RunStart(argv[0], dir.path(), "first start (empty program directory, store created)");
    RunStart(argv[0], dir.path(), "later start (store exists)");

    QApplication app(argc, argv);
    sorvex::ApplySkin(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
