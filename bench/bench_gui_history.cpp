// The history page on a year of sightings (1,000,000 rows), offscreen: from a query to the
// painted grid, for the start-up filter and for every row, and a title click that sorts
// every loaded row and repaints.
//
//   bench_gui_history
// Uses the file bench_history makes (SORVEX_BENCH_DIR, default /tmp/sorvex-bench-history);
// run bench_history first.
#include "core/parse/search_options_view.h"
#include "core/store/rank_store.h"
#include "gui/app_skin.h"
#include "gui/history_combo_box.h"
#include "gui/history_grid.h"
#include "gui/history_grid_model.h"
#include "gui/history_page.h"
#include "gui/main_context.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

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

    TMainContext ctx;
    PlainSearchOptions options;
    THistoryPage page;
};

Page& ThePage() {
    static Page page;
    return page;
}

void BM_QueryToPaintedGrid_DefaultFilter(benchmark::State& state) {
    Page& p = ThePage();
    p.page.cbbCountSearchType->setCurrentIndex(1);
    p.page.cbbCountName->setEditText(QStringLiteral("小米旗舰店"));
    p.page.btnLastWeek->click(); // also queries once
    for (auto _ : state) {
        p.page.QueryHistory();
        p.Paint();
    }
    state.counters["rows"] = p.page.GridModel->rowCount();
}
BENCHMARK(BM_QueryToPaintedGrid_DefaultFilter)->Unit(benchmark::kMillisecond);

void BM_QueryToPaintedGrid_EveryRow(benchmark::State& state) {
    Page& p = ThePage();
    p.ShowEveryRow();
    for (auto _ : state) {
        p.page.QueryHistory();
        p.Paint();
    }
    state.counters["rows"] = p.page.GridModel->rowCount();
}
BENCHMARK(BM_QueryToPaintedGrid_EveryRow)->Unit(benchmark::kMillisecond)->Iterations(3);

// A title click on every loaded row: the in-memory sort and the repaint.
void BM_SortByTitle(benchmark::State& state) {
    Page& p = ThePage();
    if (p.page.GridModel->rowCount() < 1000000) {
        p.ShowEveryRow();
        p.page.QueryHistory();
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
