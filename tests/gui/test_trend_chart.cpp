// "曲线图显示": the rank chart over a real store — its lines, gaps and bottom edge, tool
// tips, export, and the context menus that open it.
#include "gui_test_base.h"
#include "history_wait.h"

#include "core/history/run_log.h"
#include "core/parse/search_options_view.h"
#include "core/store/rank_store.h"
#include "gui/history/history_grid.h"
#include "gui/history/history_grid_model.h"
#include "gui/history/history_page.h"
#include "gui/history/trend_chart_page.h"
#include "gui/widgets/main_context.h"
#include "gui/widgets/history_combo_box.h"

#include <QAction>
#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QTabWidget>
#include <QTest>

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
        page.resize(1000, 600);
        page.Bind(ctx, options);
        // Five hourly runs today: complete, complete, a failed page, complete, and after
        // a day without runs one more. Goods 1 climbs, goods 2 drops out in run 2.
        const TDateTime day = TodayDate();
        Run(day - 2 + 0.40, {{"1", 9}, {"2", 30}}, {});
        Run(day - 2 + 0.44, {{"1", 7}}, {});
        Run(day - 2 + 0.48, {{"1", 5}}, {2});
        Run(day - 2 + 0.52, {{"1", 50}, {"2", 12}}, {});
        Run(day + 0.02, {{"1", 3}, {"2", 10}}, {});
    }
    void Run(TDateTime start, std::vector<std::pair<std::string, int>> seen,
             std::vector<std::int32_t> failed) {
        auto& db = ctx.Store->Recording();
        for (const auto& [id, rank] : seen) {
            auto st = db.Prepare("insert into TopInfo(GoodId, GoodName, GoodIdx, PageIdx, KeyWord, "
                                 "UserName, price, SaleCount, DateTime, SearchType) values(?, ?, "
                                 "?, ?, ?, ?, 88.5, 12, ?, 0)");
            st.Bind(1, id).Bind(2, "钢琴 " + id).Bind(3, rank).Bind(4, (rank - 1) / 44 + 1);
            st.Bind(5, "钢琴").Bind(6, "琴行").BindDateTime(7, start + 1.0 / 86400);
            st.Run();
        }
        TSearchRunLog log;
        log.StartTime = start;
        log.EndTime = start + 10.0 / 86400;
        log.UserName = "琴行";
        log.KeyWord = "钢琴";
        log.PageLimit = 3;
        log.PagesRead = 3;
        log.PagesFailed = std::move(failed);
        WriteSearchRun(db, log);
    }
    std::vector<QLineSeries*> Lines() const {
        std::vector<QLineSeries*> lines;
        for (auto* s : page.tsChart->chartView->chart()->series()) {
            if (auto* line = qobject_cast<QLineSeries*>(s)) lines.push_back(line);
        }
        return lines;
    }

    GuiTestDir dir;
    TMainContext ctx;
    PlainSearchOptions options;
    THistoryPage page;
};

} // namespace

class TestTrendChart : public QObject {
    Q_OBJECT
private slots:
    void linesGapsAndBottomEdge();
    void noiseBandShadedAroundEachLine();
    void tipsAndExport();
    void gridMenuOpensTheChartOfTheRow();
    void exportWaitsForAChosenTrend();
};

void TestTrendChart::linesGapsAndBottomEdge() {
    Fixture f;
    f.page.show();
    f.page.ShowTrendOf("琴行", "钢琴", "", 0);
    QVERIFY(HistoryLoaded(f.page));
    QCOMPARE(f.page.pgcCount->currentWidget(), static_cast<QWidget*>(f.page.tsChart));
    TTrendChartPage& chart = *f.page.tsChart;
    QCOMPARE(chart.Trend().Runs.size(), std::size_t{5});

    // Goods 1 is seen in every run (page 1 of the failed run was read): one line until
    // the day without runs, then run 5 alone. Goods 2: run 1, then the bottom edge in run
    // 2 (dropped out, every page read), a gap at the failed run, run 4, and run 5 alone.
    std::vector<QList<QPointF>> points;
    for (auto* line : f.Lines()) {
        if (line->count() > 0 && line->name().startsWith(QStringLiteral("钢琴"))) {
            points.push_back(line->points());
        }
    }
    std::vector<std::vector<double>> ranks;
    QString seen;
    for (const auto& segment : points) {
        std::vector<double> ys;
        for (const auto& p : segment) {
            ys.push_back(p.y());
            seen += QString::number(p.y()) + QStringLiteral(" ");
        }
        seen += QStringLiteral("| ");
        ranks.push_back(ys);
    }
    QVERIFY2(points.size() == 5, qPrintable(seen));
    auto* axis = qobject_cast<QCategoryAxis*>(chart.chartView->chart()->axes(Qt::Vertical).first());
    QVERIFY(axis != nullptr);
    QVERIFY(axis->isReverse());
    QVERIFY(axis->categoriesLabels().contains(QStringLiteral("未进前3页")));
    const double bottom = axis->endValue(QStringLiteral("未进前3页"));
    const std::vector<std::vector<double>> expected = {
        {9, 7, 5, 50}, {3}, {30, bottom}, {12}, {10}};
    QCOMPARE(ranks, expected);

    // The failed run is marked where goods 2 has no rank.
    QScatterSeries* failed = nullptr;
    for (auto* s : chart.chartView->chart()->series()) {
        if (auto* scatter = qobject_cast<QScatterSeries*>(s)) failed = scatter;
    }
    QVERIFY(failed != nullptr);
    QCOMPARE(failed->count(), 1);
    QCOMPARE(failed->at(0).y(), bottom); // at the line's last place
    // One legend entry per goods (plus the failed-run marker), not per segment.
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    auto legend = [&] {
        int shown = 0;
        for (auto* marker : chart.chartView->chart()->legend()->markers())
            shown += marker->isVisible();
        return shown;
    };
    // Counted once the legend has been laid out.
    QTRY_COMPARE(legend(), 3);
}

void TestTrendChart::noiseBandShadedAroundEachLine() {
    Fixture f;
    f.page.ShowTrendOf("琴行", "钢琴", "", 0);
    QVERIFY(HistoryLoaded(f.page));
    TTrendChartPage& chart = *f.page.tsChart;
    // Complete runs saw goods 2 at 30, not at all, 12 and 10: one step of 2, its band.
    QCOMPARE(chart.Trend().Goods.at(1).Band, 2);
    auto* axis = qobject_cast<QCategoryAxis*>(chart.chartView->chart()->axes(Qt::Vertical).first());
    const double bottom = axis->endValue(QStringLiteral("未进前3页"));
    std::vector<QAreaSeries*> shades;
    for (auto* s : chart.chartView->chart()->series()) {
        auto* area = qobject_cast<QAreaSeries*>(s);
        if (area != nullptr && area->name() == QStringLiteral("钢琴 2 噪声带"))
            shades.push_back(area);
    }
    // One shade per segment of its line, two places either side, kept above the bottom edge.
    QCOMPARE(shades.size(), std::size_t{3});
    QCOMPARE(shades[0]->upperSeries()->points(),
             (QList<QPointF>{{shades[0]->upperSeries()->at(0).x(), 28},
                             {shades[0]->upperSeries()->at(1).x(), bottom - 2}}));
    QCOMPARE(shades[0]->lowerSeries()->at(0).y(), 32.0);
    QCOMPARE(shades[0]->lowerSeries()->at(1).y(), bottom);
    QCOMPARE(shades[1]->upperSeries()->at(0).y(), 10.0);
    QCOMPARE(shades[2]->lowerSeries()->at(0).y(), 12.0);
}

void TestTrendChart::tipsAndExport() {
    Fixture f;
    f.page.ShowTrendOf("琴行", "钢琴", "2", 0);
    QVERIFY(HistoryLoaded(f.page));
    TTrendChartPage& chart = *f.page.tsChart;
    QVERIFY(chart.lblTrendTarget->text().contains(QStringLiteral("宝贝：2")));
    auto lines = f.Lines();
    QLineSeries* first = nullptr;
    for (auto* line : lines) {
        if (line->count() == 2) first = line;
    }
    QVERIFY(first != nullptr);
    const QString seen = chart.TipAt(first, first->at(0).x());
    QVERIFY2(seen.contains(QStringLiteral("排名：30（第1页）")) &&
                 seen.contains(QStringLiteral("价格：88.5")) &&
                 seen.contains(QStringLiteral("销量：12")),
             qPrintable(seen));
    QVERIFY(chart.TipAt(first, first->at(1).x()).contains(QStringLiteral("未进前3页")));

    const QString csv = QString::fromStdString(f.dir.path() + "trend.csv");
    const QString png = QString::fromStdString(f.dir.path() + "trend.png");
    // The seller left the extensions out: they are added.
    const QString bare = QString::fromStdString(f.dir.path() + "trend");
    std::vector<QString> answers = {bare, bare};
    std::vector<std::string> posted;
    f.ctx.PostStatus = [&](const std::string& text, bool) { posted.push_back(text); };
    chart.AskExportPath = [&](const QString&) {
        const QString next = answers.front();
        answers.erase(answers.begin());
        return next;
    };
    chart.btnExportCsv->click();
    chart.btnExportPng->click();
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // In the grid's words, as the grid's CSV.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList rows =
        QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 6);
    QCOMPARE(rows[0], QStringLiteral("时间,商品编号,商品名,排名,页码,状态"));
    QVERIFY2(rows[1].endsWith(QStringLiteral(",2,钢琴 2,30,1,找到")), qPrintable(rows[1]));
    QVERIFY(rows[2].endsWith(QStringLiteral(",2,钢琴 2,,,未进前3页")));
    QVERIFY(rows[3].endsWith(QStringLiteral(",2,钢琴 2,,,搜索未读完")));
    const QImage image(png);
    QCOMPARE(image.size(), chart.chartView->size());
    // Each export says what it wrote, and where.
    QCOMPARE(posted.size(), std::size_t(2));
    QCOMPARE(QString::fromStdString(posted[0]), QStringLiteral("已导出 5 条记录到 ") + csv);
    QCOMPARE(QString::fromStdString(posted[1]), QStringLiteral("已导出图片到 ") + png);
}

void TestTrendChart::gridMenuOpensTheChartOfTheRow() {
    Fixture f;
    f.page.cbbCountName->setEditText(QStringLiteral("全部"));
    f.page.QueryHistory();
    QVERIFY(HistoryLoaded(f.page));
    QVERIFY(f.page.GridModel->rowCount() > 0);
    f.page.dbgrdCount->setCurrentIndex(f.page.GridModel->index(0, 0));
    f.page.bsSkinPopupMenuGridPopup();
    QVERIFY(f.page.N11->isVisible());
    QCOMPARE(f.page.N11->text(), QStringLiteral("查看排名曲线"));
    const QString goodId = f.page.GridModel->FieldText(0, QStringLiteral("goodid"));
    f.page.N11->trigger();
    QCOMPARE(f.page.pgcCount->currentWidget(), static_cast<QWidget*>(f.page.tsChart));
    QCOMPARE(QString::fromStdString(f.page.tsChart->Query().GoodId), goodId);
    QCOMPARE(QString::fromStdString(f.page.tsChart->Query().KeyWord), QStringLiteral("钢琴"));
    QVERIFY(HistoryLoaded(f.page));
    QVERIFY(!f.page.tsChart->Trend().Points.empty());
}

void TestTrendChart::exportWaitsForAChosenTrend() {
    Fixture f;
    TTrendChartPage& chart = *f.page.tsChart;
    // Before a row's chart is asked for there is nothing to export.
    QVERIFY(!chart.btnExportCsv->isEnabled());
    QVERIFY(!chart.btnExportPng->isEnabled());
    f.page.ShowTrendOf("琴行", "钢琴", "2", 0);
    QVERIFY(HistoryLoaded(f.page));
    QVERIFY(chart.btnExportCsv->isEnabled());
    QVERIFY(chart.btnExportPng->isEnabled());
}

SORVEX_GUI_TEST_MAIN(TestTrendChart)
#include "test_trend_chart.moc"
