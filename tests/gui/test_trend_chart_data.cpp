// "曲线图显示" on data as sellers have it: sightings older than the run log, ranks deep in
// the pages, months of hourly runs (drawn per day, zoomed back to runs), long goods names,
// the history's filter, and an export's progress notice that can be cancelled.
#include "gui_test_base.h"
#include "history_wait.h"

#include "core/history/run_log.h"
#include "core/history/trend_view.h"
#include "core/parse/search_options_view.h"
#include "core/store/rank_store.h"
#include "core/store/sqlite_db.h"
#include "gui/history/history_grid_model.h"
#include "gui/history/history_page.h"
#include "gui/history/trend_chart_page.h"
#include "gui/widgets/main_context.h"
#include "gui/widgets/busy_work.h"
#include "support/trend_db_generator.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QDateTimeAxis>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QProgressDialog>
#include <QPushButton>
#include <QScatterSeries>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace sorvex;
using namespace sorvex::test;

namespace {

struct Fixture {
    Fixture() {
        ctx.ProgramDir = dir.path();
        ctx.Store = std::make_unique<RankStore>(dir.path());
        ctx.Store->OpenRankStore();
        ctx.Run.RunUserName = "琴行";
    }
    void Bind() {
        page.resize(1000, 600);
        page.Bind(ctx, options);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
    }
    void Sighting(TDateTime at, const std::string& id, int rank, const std::string& name = {}) {
        auto st = ctx.Store->Recording().Prepare(
            "insert into TopInfo(GoodId, GoodName, GoodIdx, PageIdx, KeyWord, UserName, price, "
            "SaleCount, DateTime, SearchType) values(?, ?, ?, ?, ?, ?, 88.5, 12, ?, 0)");
        // Texts bound, so that they are stored as the program stores them (GBK).
        st.Bind(1, id).Bind(2, name.empty() ? "钢琴 " + id : name).Bind(3, rank);
        st.Bind(4, (rank - 1) / 44 + 1).Bind(5, "钢琴").Bind(6, "琴行").BindDateTime(7, at);
        st.Run();
    }
    void Logged(TDateTime start, int pages) {
        TSearchRunLog log;
        log.StartTime = start;
        log.EndTime = start + 60.0 / 86400;
        log.UserName = "琴行";
        log.KeyWord = "钢琴";
        log.PageLimit = pages;
        log.PagesRead = pages;
        WriteSearchRun(ctx.Store->Recording(), log);
    }
    QChart& Chart() const { return *page.tsChart->chartView->chart(); }
    template <class T> std::vector<T*> SeriesOf() const {
        std::vector<T*> found;
        for (auto* s : Chart().series()) {
            if (auto* typed = qobject_cast<T*>(s)) found.push_back(typed);
        }
        return found;
    }

    GuiTestDir dir;
    TMainContext ctx;
    PlainSearchOptions options;
    THistoryPage page;
};

} // namespace

class TestTrendChartData : public QObject {
    Q_OBJECT
private slots:
    void sightingsOlderThanTheRunLogAreNoFailures();
    void deepRanksKeepAReadableAxis();
    void monthsOfRunsDrawPerDayAndZoomBackToRuns();
    void longNamesAreElidedAndTheIdIsInTheTip();
    void theChartAnswersTheGridsFilter();
    void theQueryLeavesTheWindowsThread();
    void anExportShowsProgressAndCanBeCancelled();
};

void TestTrendChartData::sightingsOlderThanTheRunLogAreNoFailures() {
    Fixture f;
    // Two goods seen on and off over three days, by a program that kept no run log: most
    // old runs saw one goods and not the other.
    const TDateTime day = TodayDate() - 3;
    for (int run = 0; run < 12; ++run) {
        const TDateTime at = day + run * 0.2;
        f.Sighting(at, run % 2 == 0 ? "1" : "2", 5 + run);
    }
    f.Bind();
    f.page.ShowTrendOf("琴行", "钢琴", "", 0);
    QVERIFY(HistoryLoaded(f.page));
    const TTrend& trend = f.page.tsChart->Trend();
    QCOMPARE(trend.Runs.size(), std::size_t(12));
    QVERIFY(std::none_of(trend.Runs.begin(), trend.Runs.end(),
                         [](const TTrendRun& r) { return r.Logged; }));
    // No failed-search markers at all, and each goods' sightings stay on one line per day.
    QVERIFY(f.SeriesOf<QScatterSeries>().empty());
    int points = 0;
    for (auto* line : f.SeriesOf<QLineSeries>()) {
        if (line->name().startsWith(QStringLiteral("钢琴"))) points += line->count();
    }
    QCOMPARE(points, 12);
    for (auto* marker : f.Chart().legend()->markers())
        QVERIFY(marker->label() != QStringLiteral("未读完的搜索"));
}

void TestTrendChartData::deepRanksKeepAReadableAxis() {
    Fixture f;
    // 73 pages read; goods seen at rank ~3,000.
    const TDateTime start = TodayDate() - 1 + 0.5;
    f.Logged(start, 73);
    f.Sighting(start + 1.0 / 86400, "1", 3001);
    f.Logged(start + 0.1, 73);
    f.Sighting(start + 0.1 + 1.0 / 86400, "1", 2950);
    f.Bind();
    f.page.ShowTrendOf("琴行", "钢琴", "", 0);
    QVERIFY(HistoryLoaded(f.page));
    QCOMPARE(f.page.tsChart->Layout().Pages, 73);
    auto* axis = qobject_cast<QCategoryAxis*>(f.Chart().axes(Qt::Vertical).value(0));
    QVERIFY(axis != nullptr);
    const QStringList labels = axis->categoriesLabels();
    // "1", a dozen page ends at most, and the bottom edge; each with its rank number.
    QVERIFY2(labels.size() <= 15, qPrintable(labels.join(QStringLiteral(" | "))));
    QVERIFY(labels.size() >= 4);
    static const QRegularExpression number(QStringLiteral("\\d"));
    static const QRegularExpression pageEnd(QStringLiteral("^第(\\d+)页末 (\\d+)$"));
    int pageEnds = 0;
    for (const auto& label : labels) {
        QVERIFY2(label.contains(number), qPrintable(label));
        const auto match = pageEnd.match(label);
        if (!match.hasMatch()) continue;
        ++pageEnds;
        QCOMPARE(match.captured(2).toInt(), match.captured(1).toInt() * 44);
    }
    QVERIFY2(pageEnds >= 3, qPrintable(labels.join(QStringLiteral(" | "))));
}

void TestTrendChartData::monthsOfRunsDrawPerDayAndZoomBackToRuns() {
    Fixture f;
    TTrendDbOptions options;
    options.UserName = "琴行";
    options.KeyWord = "钢琴";
    options.Goods = 2;
    options.Days = 30;
    options.RunsPerDay = 24; // 720 runs: more than a line shows apart
    options.SkippedDay = 0;
    options.FailedEvery = 0;
    GenerateTrendDb(f.dir.path(), options);
    f.Bind();
    f.page.ShowTrendOf("琴行", "钢琴", "", 0);
    QVERIFY(HistoryLoaded(f.page));
    TTrendChartPage& chart = *f.page.tsChart;
    chart.SetRangeDays(30); // through the filter's date button
    QVERIFY(HistoryLoaded(f.page));
    QVERIFY(chart.Trend().Runs.size() > kMostSingleRuns);
    QVERIFY(chart.Layout().Days);
    // Per goods a band from best to worst and a median line, a point a day.
    // The page bands have no name; the day bands carry their goods', and a line's noise
    // band its goods' with a mark of its own.
    auto dayBands = [&] {
        const auto areas = f.SeriesOf<QAreaSeries>();
        return static_cast<int>(std::count_if(areas.begin(), areas.end(), [](QAreaSeries* a) {
            return !a->name().isEmpty() && !a->name().endsWith(QStringLiteral("噪声带"));
        }));
    };
    QCOMPARE(dayBands(), 2);
    for (auto* line : f.SeriesOf<QLineSeries>()) {
        if (line->name().startsWith(QStringLiteral("钢琴"))) QVERIFY(line->count() <= 31);
    }
    QVERIFY(!chart.btnZoomReset->isEnabled());

    // A drag across the middle of the plot zooms the time axis in to a few days: runs again.
    QWidget* viewport = chart.chartView->viewport();
    const QRectF plot = f.Chart().plotArea();
    const QPoint from(static_cast<int>(plot.left() + plot.width() * 0.50),
                      static_cast<int>(plot.center().y()));
    const QPoint to(static_cast<int>(plot.left() + plot.width() * 0.55), from.y());
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    QVERIFY(QTest::qWaitFor([&] { return chart.Zoomed(); }, 5000));
    QVERIFY(!chart.Layout().Days);
    QCOMPARE(dayBands(), 0);
    QVERIFY(chart.btnZoomReset->isEnabled());
    auto* x = qobject_cast<QDateTimeAxis*>(f.Chart().axes(Qt::Horizontal).value(0));
    QVERIFY(x != nullptr);
    const double days = x->min().msecsTo(x->max()) / 86400000.0;
    QVERIFY2(days > 1 && days < 3, qPrintable(QString::number(days)));

    // A right click goes back to the whole range, drawn per day.
    QTest::mouseClick(viewport, Qt::RightButton, {}, from);
    QVERIFY(!chart.Zoomed());
    QVERIFY(chart.Layout().Days);
}

void TestTrendChartData::longNamesAreElidedAndTheIdIsInTheTip() {
    Fixture f;
    const std::string common = "雅马哈电钢琴88键重锤专业考级成人初学者";
    const TDateTime start = TodayDate() - 4 + 0.5;
    for (int run = 0; run < 4; ++run) {
        f.Logged(start + run, 3);
        f.Sighting(start + run + 1.0 / 86400, "1001", 5 + run, common + "黑色");
        f.Sighting(start + run + 2.0 / 86400, "1002", 9 + run, common + "白色");
    }
    f.Bind();
    f.page.ShowTrendOf("琴行", "钢琴", "", 0);
    QVERIFY(HistoryLoaded(f.page));
    TTrendChartPage& chart = *f.page.tsChart;
    auto shownLabels = [&] {
        QStringList labels;
        for (auto* marker : f.Chart().legend()->markers()) {
            if (marker->isVisible()) labels << marker->label();
        }
        return labels;
    };
    QTRY_COMPARE(shownLabels().size(), 2);
    const QStringList labels = shownLabels();
    for (const auto& label : labels) {
        QVERIFY2(label.endsWith(QStringLiteral("…")), qPrintable(label));
        QCOMPARE(label.size(), 16);
    }
    for (auto* line : f.SeriesOf<QLineSeries>()) {
        const QString tip = chart.LegendTip(line);
        QVERIFY(tip.contains(QStringLiteral("商品编号：100")));
        QVERIFY(tip.contains(QString::fromStdString(common)));
    }
    // Three days of runs, 8 ticks: the ticks are under a day apart, so the time shows too.
    auto* x = qobject_cast<QDateTimeAxis*>(f.Chart().axes(Qt::Horizontal).value(0));
    QVERIFY(x != nullptr);
    QCOMPARE(x->format(), QStringLiteral("MM-dd HH:mm"));
}

void TestTrendChartData::theChartAnswersTheGridsFilter() {
    Fixture f;
    // Runs today only.
    const TDateTime start = TodayDate() + 0.01;
    f.Logged(start, 3);
    f.Sighting(start + 1.0 / 86400, "1", 5);
    f.Bind();
    f.page.QueryHistory();
    QVERIFY(HistoryLoaded(f.page));
    f.page.ShowTrendOf("琴行", "钢琴", "", 0);
    QVERIFY(HistoryLoaded(f.page));
    TTrendChartPage& chart = *f.page.tsChart;
    QCOMPARE(chart.Trend().Runs.size(), std::size_t(1));

    // 昨天: the grid is empty, and so is the chart, with the grid's message.
    f.page.btnYesterday->click();
    QVERIFY(HistoryLoaded(f.page));
    QCOMPARE(f.page.GridModel->rowCount(), 0);
    QVERIFY(chart.Trend().Points.empty());
    QVERIFY(chart.lblTrendEmpty->isVisibleTo(&chart));
    QVERIFY(!chart.chartView->isVisibleTo(&chart));
    QCOMPARE(chart.lblTrendEmpty->text(), QString::fromStdString(std::string(HistoryStatus(0))));

    // The chart's 最近一周 is the filter's: the date boxes move, the grid and chart fill.
    chart.btnRangeWeek->click();
    QVERIFY(HistoryLoaded(f.page));
    QCOMPARE(f.page.bsSkinDateEditEnd->date(), QDate::currentDate().addDays(1));
    QVERIFY(f.page.GridModel->rowCount() > 0);
    QCOMPARE(chart.Trend().Runs.size(), std::size_t(1));
    QVERIFY(chart.chartView->isVisibleTo(&chart));
    QVERIFY(!chart.lblTrendEmpty->isVisibleTo(&chart));
}

void TestTrendChartData::theQueryLeavesTheWindowsThread() {
    Fixture f;
    f.Logged(TodayDate() - 1 + 0.5, 1);
    f.Sighting(TodayDate() - 1 + 0.5 + 1.0 / 86400, "1", 3);
    f.Bind();
    QVERIFY(HistoryLoaded(f.page));
    TTrendChartPage& chart = *f.page.tsChart;
    // Another connection keeps the file locked: the query waits inside SQLite until the
    // lock goes, which a query on the window's thread would never see go.
    SqliteDb locker;
    locker.Open(f.ctx.Store->FilePath());
    locker.Exec("begin exclusive");
    f.page.ShowTrendOf("琴行", "钢琴", "", 0);
    QVERIFY(chart.Loading());
    QCOMPARE(chart.lblTrendEmpty->text(), TTrendChartPage::kQueryingText);
    QVERIFY(chart.lblTrendEmpty->isVisibleTo(&chart));
    QVERIFY(!chart.btnExportCsv->isEnabled());
    // The window's events go on meanwhile.
    bool turned = false;
    QTimer::singleShot(0, &chart, [&] { turned = true; });
    QVERIFY(QTest::qWaitFor([&] { return turned; }));
    QVERIFY(chart.Loading());
    locker.Close();
    QVERIFY(HistoryLoaded(f.page));
    QCOMPARE(chart.Trend().Runs.size(), std::size_t(1));
    QVERIFY(chart.chartView->isVisibleTo(&chart));
    QVERIFY(chart.lblTrendTarget->text().endsWith(QStringLiteral("1次搜索")));
    QVERIFY(chart.btnExportCsv->isEnabled());
}

void TestTrendChartData::anExportShowsProgressAndCanBeCancelled() {
    QWidget window;
    window.resize(400, 300);
    window.show();
    // The window's own timers go on meanwhile: it is not frozen.
    int ticks = 0;
    QTimer windowTimer;
    QObject::connect(&windowTimer, &QTimer::timeout, &window, [&] { ++ticks; });
    windowTimer.start(20);
    QString shown;
    // Cancel once the notice shows progress; the work runs until it is told to stop.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        auto* dialog = window.findChild<QProgressDialog*>(QStringLiteral("progressDialog"));
        if (dialog == nullptr || !dialog->isVisible()) return;
        if (!dialog->labelText().contains(QStringLiteral("已写入 1234 /"))) return;
        shown = dialog->labelText();
        poll.stop();
        // The seller's click on 取消.
        auto* cancel = dialog->findChild<QPushButton*>();
        QVERIFY(cancel != nullptr);
        QCOMPARE(cancel->text(), QStringLiteral("取消"));
        cancel->click();
    });
    poll.start(20);
    bool stopped = false;
    const bool ended = RunWithProgress(
        &window, [](std::int64_t done) { return QStringLiteral("已写入 %1 / 5000 行").arg(done); },
        5000,
        [&](const std::atomic<bool>& stop, std::atomic<std::int64_t>& done) {
            done = 1234;
            while (!stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            stopped = true;
        });
    QVERIFY(!ended);
    QVERIFY(stopped);
    QCOMPARE(shown, QStringLiteral("已写入 1234 / 5000 行"));
    QVERIFY(ticks > 0);
}

SORVEX_GUI_TEST_MAIN(TestTrendChartData)
#include "test_trend_chart_data.moc"
