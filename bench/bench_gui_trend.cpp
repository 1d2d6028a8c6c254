// The rank chart on a year of hourly runs of one keyword for 10 goods of one shop
// (8,760 runs), offscreen: the trend query, drawing it into the chart, and the whole page
// from a range button to the painted chart.
//
//   bench_gui_trend
// Makes the file once in SORVEX_BENCH_DIR (default /tmp/sorvex-bench-trend); every 37th
// run has a failed page unless SORVEX_BENCH_FAILED_EVERY says otherwise.
#include "core/history/trend.h"
#include "core/store/rank_store.h"
#include "gui/shell/app_skin.h"
#include "gui/widgets/main_context.h"
#include "gui/history/trend_chart.h"
#include "gui/history/trend_chart_page.h"
#include "support/trend_db_generator.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QPixmap>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

using namespace sorvex;

const test::TTrendDbOptions& YearOptions() {
    static const test::TTrendDbOptions options = [] {
        test::TTrendDbOptions o;
        o.Goods = 10;
        o.Days = 365;
        o.RunsPerDay = 24;
        o.SkippedDay = 100;
        // SORVEX_BENCH_FAILED_EVERY=0: no incomplete runs, so no gaps but the skipped day.
        if (const char* every = std::getenv("SORVEX_BENCH_FAILED_EVERY"))
            o.FailedEvery = std::atoi(every);
        return o;
    }();
    return options;
}

std::string BenchDir() {
    const char* env = std::getenv("SORVEX_BENCH_DIR");
    return std::string(env && *env ? env : "/tmp/sorvex-bench-trend") + "/";
}

struct Page {
    Page() {
        ctx.ProgramDir = BenchDir();
        ctx.Store = std::make_unique<RankStore>(ctx.ProgramDir);
        ctx.Store->OpenRankStore();
        page.resize(1000, 600);
        page.Bind(ctx);
        page.show();
        QApplication::processEvents();
    }
    TTrendQuery Query() const {
        TTrendQuery q;
        q.KeyWord = YearOptions().KeyWord;
        q.UserName = YearOptions().UserName;
        q.From = TodayDate() + 1 - 365;
        q.To = TodayDate() + 1;
        return q;
    }
    TMainContext ctx;
    TTrendChartPage page;
};

Page& ThePage() {
    static Page page;
    return page;
}

void BM_TrendQuery(benchmark::State& state) {
    Page& p = ThePage();
    TTrend trend;
    for (auto _ : state) {
        trend = LoadTrend(p.ctx.Store->Analysis(), p.Query());
        benchmark::DoNotOptimize(trend.Points.data());
    }
    state.counters["runs"] = static_cast<double>(trend.Runs.size());
    state.counters["points"] = static_cast<double>(trend.Points.size());
}
BENCHMARK(BM_TrendQuery)->Unit(benchmark::kMillisecond);

// Series built and the chart painted into a pixmap of the view's size.
void BM_DrawChart(benchmark::State& state) {
    Page& p = ThePage();
    const TTrend trend = LoadTrend(p.ctx.Store->Analysis(), p.Query());
    QChart chart;
    std::size_t series = 0;
    for (auto _ : state) {
        series = BuildTrendChart(chart, trend).size();
        QChartView view(&chart);
        view.resize(1000, 560);
        const QPixmap pixmap = view.grab();
        benchmark::DoNotOptimize(pixmap.cacheKey());
        view.setChart(new QChart); // the view must not delete our chart
    }
    state.counters["lines"] = static_cast<double>(series);
}
BENCHMARK(BM_DrawChart)->Unit(benchmark::kMillisecond);

// The parts of drawing: the series alone, and painting a chart already built.
void BM_BuildSeries(benchmark::State& state) {
    Page& p = ThePage();
    const TTrend trend = LoadTrend(p.ctx.Store->Analysis(), p.Query());
    QChart chart;
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildTrendChart(chart, trend).size());
}
BENCHMARK(BM_BuildSeries)->Unit(benchmark::kMillisecond);

void BM_PaintBuiltChart(benchmark::State& state) {
    Page& p = ThePage();
    const TTrend trend = LoadTrend(p.ctx.Store->Analysis(), p.Query());
    auto* chart = new QChart;
    BuildTrendChart(*chart, trend);
    QChartView view(chart);
    view.resize(1000, 560);
    for (auto _ : state)
        benchmark::DoNotOptimize(view.grab().cacheKey());
}
BENCHMARK(BM_PaintBuiltChart)->Unit(benchmark::kMillisecond);

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The page's "最近一年" button: query (on a thread of its own), series, and the view
// repainted. "busy_ms": the most CPU time the window's thread spent between two turns of
// its event loop, the query's wait included.
void BM_YearButtonToPaintedChart(benchmark::State& state) {
    Page& p = ThePage();
    p.page.ShowTrend(YearOptions().UserName, YearOptions().KeyWord, "", 0);
    while (p.page.Loading())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    double busy = 0;
    for (auto _ : state) {
        double lastCpu = ThreadCpuMs();
        auto turn = [&] {
            const double cpu = ThreadCpuMs();
            busy = std::max(busy, cpu - lastCpu);
            lastCpu = cpu;
        };
        QTimer beat;
        beat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&beat, &QTimer::timeout, turn);
        beat.start(1);
        p.page.SetRangeDays(365);
        turn();
        while (p.page.Loading())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        p.page.chartView->viewport()->repaint();
        turn();
    }
    state.counters["runs"] = static_cast<double>(p.page.Trend().Runs.size());
    state.counters["busy_ms"] = busy;
}
BENCHMARK(BM_YearButtonToPaintedChart)->Unit(benchmark::kMillisecond)->UseRealTime();

void QuietHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (message.contains(QStringLiteral("propagateSizeHints"))) return;
    if (type != QtDebugMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int main(int argc, char** argv) {
    if (!std::filesystem::exists(BenchDir() + RankStore::kFileName)) {
        std::filesystem::create_directories(BenchDir());
        const auto made = test::GenerateTrendDb(BenchDir(), YearOptions());
        std::fprintf(stderr, "made %s: %d runs, %lld sightings\n", BenchDir().c_str(), made.Runs,
                     static_cast<long long>(made.Sightings));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietHandler);
    QApplication app(argc, argv);
    ApplySkin(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
