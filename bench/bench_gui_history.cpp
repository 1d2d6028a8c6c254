// The history page on a year of sightings (1,000,000 rows), offscreen: from a query to the
// painted grid, for the start-up filter and for every row, a title click that sorts
// every loaded row and repaints, the memory kept after a year's rows gave way to a week's,
// and the CSV export of every row. The rows load on a thread of their own while the window's
// event loop turns; between the query and the painted grid, "stall_ms" is the longest wall
// time between two turns of the loop and "busy_ms" the most CPU time the window's thread
// spent between two turns (the part that is its own work, not waiting for a core).
//
//   bench_gui_history
// Uses the file bench_history makes (SORVEX_BENCH_DIR, default /tmp/sorvex-bench-history);
// run bench_history first.
#include "core/parse/search_options_view.h"
#include "core/store/rank_store.h"
#include "gui/shell/app_skin.h"
#include "gui/widgets/history_combo_box.h"
#include "gui/history/history_grid.h"
#include "gui/history/history_grid_model.h"
#include "gui/history/history_page.h"
#include "gui/widgets/main_context.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>
#include <cstdlib>
#include <filesystem>
#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

using namespace sorvex;

std::string FullDir() {
    const char* env = std::getenv("SORVEX_BENCH_DIR");
    return std::string(env && *env ? env : "/tmp/sorvex-bench-history") + "/full/";
}

struct Page {
    Page() {
        ctx.ProgramDir = FullDir();
        ctx.Store = std::make_unique<RankStore>(ctx.ProgramDir);
        ctx.Store->OpenRankStore();
        ctx.Run.RunUserName = "小米旗舰店"; // the generator's busiest IM name
        page.resize(1000, 600);
        page.Bind(ctx, options);
        page.show();
        QApplication::processEvents();
    }
    void ShowEveryRow() {
        page.cbbCountSearchType->setCurrentIndex(0);
        page.cbbCountName->setEditText(QStringLiteral("全部"));
        page.bsSkinDateEditStart->setDate(page.bsSkinDateEditEnd->date());
    }
    void Paint() { page.dbgrdCount->viewport()->repaint(); }
    // The query, the event loop until its rows arrived, and the repaint. Returns the
    // longest time between two turns of the event loop meanwhile: wall time (which on a
    // busy machine includes waiting for a core) and the window thread's own CPU time.
    std::pair<double, double> QueryAndPaint() {
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, longest = 0;
        double lastCpu = ThreadCpuMs(), longestCpu = 0;
        auto turn = [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
            const double cpu = ThreadCpuMs();
            longestCpu = std::max(longestCpu, cpu - lastCpu);
            lastCpu = cpu;
        };
        // A beat every millisecond shows each turn without spinning a core the loading
        // threads need.
        QTimer beat;
        beat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&beat, &QTimer::timeout, turn);
        beat.start(1);
        page.QueryHistory();
        turn();
        while (page.Loading())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        Paint();
        turn();
        return {static_cast<double>(longest) / 1e6, longestCpu};
    }
    static double ThreadCpuMs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    }

    TMainContext ctx;
    PlainSearchOptions options;
    THistoryPage page;
};

// The process's peak resident memory so far, in MB (Linux; 0 elsewhere).
double PeakRssMb() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
    std::fclose(status);
    return static_cast<double>(kb) / 1024.0;
}

Page& ThePage() {
    static Page page;
    return page;
}

void BM_QueryToPaintedGrid_DefaultFilter(benchmark::State& state) {
    Page& p = ThePage();
    p.page.cbbCountSearchType->setCurrentIndex(1);
    p.page.cbbCountName->setEditText(QStringLiteral("小米旗舰店"));
    p.page.btnLastWeek->click(); // also queries once
    double stall = 0, busy = 0;
    for (auto _ : state) {
        const auto [wall, cpu] = p.QueryAndPaint();
        stall = std::max(stall, wall);
        busy = std::max(busy, cpu);
    }
    state.counters["rows"] = p.page.GridModel->rowCount();
    state.counters["stall_ms"] = stall;
    state.counters["busy_ms"] = busy;
}
BENCHMARK(BM_QueryToPaintedGrid_DefaultFilter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QueryToPaintedGrid_EveryRow(benchmark::State& state) {
    Page& p = ThePage();
    p.ShowEveryRow();
    double stall = 0, busy = 0;
    for (auto _ : state) {
        const auto [wall, cpu] = p.QueryAndPaint();
        stall = std::max(stall, wall);
        busy = std::max(busy, cpu);
    }
    state.counters["rows"] = p.page.GridModel->rowCount();
    state.counters["stall_ms"] = stall;
    state.counters["busy_ms"] = busy;
    state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(BM_QueryToPaintedGrid_EveryRow)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// A title click on every loaded row: the in-memory sort and the repaint.
void BM_SortByTitle(benchmark::State& state) {
    Page& p = ThePage();
    if (p.page.GridModel->rowCount() < 1000000) {
        p.ShowEveryRow();
        p.QueryAndPaint();
    }
    const int column = static_cast<int>(state.range(0));
    for (auto _ : state) {
        p.page.GridModel->dbgrdCountTitleClick(column);
        p.Paint();
    }
    state.SetLabel(p.page.GridModel->Layout()[static_cast<size_t>(column)].Title.toStdString());
    state.counters["rows"] = p.page.GridModel->rowCount();
}
// 价格 (numbers), 商品名 (titles), 入库时间 (date-times), 商品编号 (goods ids).
BENCHMARK(BM_SortByTitle)->Arg(5)->Arg(3)->Arg(4)->Arg(7)->Unit(benchmark::kMillisecond)->Iterations(4);

// Resident memory now, in MB (Linux; 0 elsewhere).
double RssMb() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
    std::fclose(status);
    return static_cast<double>(kb) / 1024.0;
}

// Bytes the C library has handed out and not had back, in MB (glibc; 0 elsewhere): what
// the program holds, whatever the heaps keep besides.
double HeapInUseMb() {
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    // Blocks of the heaps and blocks mapped on their own (big ones).
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
#else
    return 0;
#endif
}

// Every row, then the start-up week again: what the window holds afterwards, once the
// year's rows were freed on their thread.
void BM_MemoryAfterYearThenWeek(benchmark::State& state) {
    Page& p = ThePage();
    double before = 0, year = 0, week = 0, heapBefore = 0, heapYear = 0, heapWeek = 0;
    for (auto _ : state) {
        p.page.cbbCountSearchType->setCurrentIndex(1);
        p.page.cbbCountName->setEditText(QStringLiteral("小米旗舰店"));
        p.page.btnLastWeek->click();
        while (p.page.Loading())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        before = RssMb();
        heapBefore = HeapInUseMb();
        p.ShowEveryRow();
        p.QueryAndPaint();
        year = RssMb();
        heapYear = HeapInUseMb();
        p.page.cbbCountSearchType->setCurrentIndex(1);
        p.page.cbbCountName->setEditText(QStringLiteral("小米旗舰店"));
        p.page.btnLastWeek->click();
        while (p.page.Loading())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The discard's thread reports back through the loop.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 1500)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        week = RssMb();
        heapWeek = HeapInUseMb();
    }
    state.counters["rss_week_before_mb"] = before;
    state.counters["rss_year_mb"] = year;
    state.counters["rss_week_after_mb"] = week;
    state.counters["heap_week_before_mb"] = heapBefore;
    state.counters["heap_year_mb"] = heapYear;
    state.counters["heap_week_after_mb"] = heapWeek;
    state.counters["week_rows"] = p.page.GridModel->rowCount();
}
BENCHMARK(BM_MemoryAfterYearThenWeek)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The CSV export of every row: its wall time, and the longest time the window's event loop
// went without a turn meanwhile.
void BM_ExportEveryRowCsv(benchmark::State& state) {
    Page& p = ThePage();
    if (p.page.GridModel->rowCount() < 1000000) {
        p.ShowEveryRow();
        p.QueryAndPaint();
    }
    const QString path = QString::fromStdString(FullDir() + "export.csv");
    double stall = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, longest = 0;
        QTimer beat;
        beat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        beat.start(1);
        if (!p.page.ExportCsv(path)) state.SkipWithError("the export failed");
        stall = std::max(stall, static_cast<double>(longest) / 1e6);
    }
    std::filesystem::remove(path.toStdString());
    state.counters["rows"] = p.page.GridModel->rowCount();
    state.counters["stall_ms"] = stall;
}
BENCHMARK(BM_ExportEveryRowCsv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The offscreen platform warns about every window it cannot size by hints.
void QuietHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (message.contains(QStringLiteral("propagateSizeHints"))) return;
    if (type != QtDebugMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int main(int argc, char** argv) {
    if (!std::filesystem::exists(FullDir() + RankStore::kFileName)) {
        std::fprintf(stderr, "run bench_history first: it makes %s\n", FullDir().c_str());
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietHandler);
    QApplication app(argc, argv);
    ApplySkin(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
