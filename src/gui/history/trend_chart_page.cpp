#include "gui/history/trend_chart_page.h"

#include "core/history/result_format.h"
#include "gui/shell/main_context.h"
#include "gui/widgets/message_box.h"
#include "gui/widgets/qt_text.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QXYSeries>

#include <algorithm>

namespace sorvex {
TTrendChartPage::TTrendChartPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tsChart"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* bar = new QHBoxLayout;
    lblTrendTarget = Named(new QLabel(QStringLiteral("在列表或历史记录上右击“查看排名曲线”"), this),
                           "lblTrendTarget");
    bar->addWidget(lblTrendTarget, 1);
    btnRangeWeek = Named(new QPushButton(QStringLiteral("最近一周"), this), "btnRangeWeek");
    btnRange30Days = Named(new QPushButton(QStringLiteral("最近30天"), this), "btnRange30Days");
    btnRangeYear = Named(new QPushButton(QStringLiteral("最近一年"), this), "btnRangeYear");
    btnExportPng = Named(new QPushButton(QStringLiteral("导出图片"), this), "btnExportPng");
    btnExportCsv = Named(new QPushButton(QStringLiteral("导出CSV"), this), "btnExportCsv");
    for (auto* b : {btnRangeWeek, btnRange30Days, btnRangeYear, btnExportPng, btnExportCsv}) {
        bar->addWidget(b);
    }
    // Nothing to export until a row's chart is asked for.
    btnExportPng->setEnabled(false);
    btnExportCsv->setEnabled(false);
    layout->addLayout(bar);

    auto* chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chartView = Named(new QChartView(chart, this), "chartView");
    chartView->setRenderHint(QPainter::Antialiasing);
    layout->addWidget(chartView, 1);

    connect(btnRangeWeek, &QPushButton::clicked, this, [this] { SetRangeDays(7); });
    connect(btnRange30Days, &QPushButton::clicked, this, [this] { SetRangeDays(30); });
    connect(btnRangeYear, &QPushButton::clicked, this, [this] { SetRangeDays(365); });
    connect(btnExportPng, &QPushButton::clicked, this, &TTrendChartPage::btnExportPngClick);
    connect(btnExportCsv, &QPushButton::clicked, this, &TTrendChartPage::btnExportCsvClick);
}

TTrendChartPage::~TTrendChartPage() = default;

void TTrendChartPage::Bind(TMainContext& ctx) {
    ctx_ = &ctx;
}

void TTrendChartPage::ShowTrend(const std::string& userName, const std::string& keyWord,
                                const std::string& goodId, int searchType) {
    query_.UserName = userName;
    query_.KeyWord = keyWord;
    query_.GoodId = goodId;
    query_.SearchType = std::max(0, searchType);
    Reload();
}

void TTrendChartPage::SetRangeDays(int days) {
    rangeDays_ = days;
    Reload();
}

void TTrendChartPage::Reload() {
    const TDateTime tomorrow = TodayDate() + 1;
    query_.From = tomorrow - rangeDays_;
    query_.To = tomorrow;
    trend_ = {};
    if (ctx_ != nullptr && ctx_->Store && !query_.KeyWord.empty()) {
        RunGuarded(this, [&] { trend_ = LoadTrend(ctx_->Store->Analysis(), query_); });
    }
    QChart* chart = chartView->chart();
    series_ = BuildTrendChart(*chart, trend_, &layout_);
    for (const auto& made : series_) {
        connect(made.Series, &QXYSeries::hovered, this,
                [this, series = made.Series](const QPointF& point, bool state) {
                    if (!state) {
                        QToolTip::hideText();
                        return;
                    }
                    QToolTip::showText(QCursor::pos(), TipAt(series, point.x()), chartView);
                });
    }
    QString target = QStringLiteral("关键字：") + Q(query_.KeyWord);
    target += QStringLiteral("  旺旺：") +
              (query_.UserName.empty() ? QStringLiteral("全部") : Q(query_.UserName));
    target += QStringLiteral("  宝贝：") +
              (query_.GoodId.empty() ? QStringLiteral("全部") : Q(query_.GoodId));
    target += QStringLiteral("  最近%1天，%2次搜索").arg(rangeDays_).arg(trend_.Runs.size());
    lblTrendTarget->setText(query_.KeyWord.empty() ? QStringLiteral("请先选择关键字") : target);
    btnExportPng->setEnabled(!query_.KeyWord.empty());
    btnExportCsv->setEnabled(!query_.KeyWord.empty());
    chart->setTitle(query_.KeyWord.empty()
                        ? QString()
                        : QStringLiteral("“%1”的排名曲线").arg(Q(query_.KeyWord)));
}

QString TTrendChartPage::TipAt(const QXYSeries* series, qreal x) const {
    for (const auto& made : series_) {
        if (made.Series != series || made.Points.empty()) continue;
        // The series' points are in time order: the nearest one by x.
        const auto points = series->points();
        std::size_t best = 0;
        qreal distance = -1;
        for (qsizetype i = 0; i < points.size(); ++i) {
            const qreal d = std::abs(points[i].x() - x);
            if (distance < 0 || d < distance) {
                distance = d;
                best = static_cast<std::size_t>(i);
            }
        }
        return TrendPointTip(trend_, trend_.Points[made.Points[best]]);
    }
    return {};
}

bool TTrendChartPage::ExportPng(const QString& path) {
    return chartView->grab().save(path, "PNG");
}

bool TTrendChartPage::ExportCsv(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    std::string text = "\xEF\xBB\xBF" + CsvLine(TrendTitles());
    for (const auto& point : trend_.Points)
        text += TrendCsvLine(trend_, point);
    return file.write(text.data(), static_cast<qint64>(text.size())) ==
           static_cast<qint64>(text.size());
}

void TTrendChartPage::btnExportPngClick() {
    const QString filter = QStringLiteral("PNG 图片 (*.png)");
    const QString path = AskExportPath
                             ? AskExportPath(filter)
                             : QFileDialog::getSaveFileName(this, QString(), QString(), filter);
    if (path.isEmpty()) return;
    if (!ExportPng(path)) ShowErrorBox(this, QStringLiteral("无法写入文件：") + path);
}

void TTrendChartPage::btnExportCsvClick() {
    const QString filter = QStringLiteral("CSV 文件 (*.csv)");
    const QString path = AskExportPath
                             ? AskExportPath(filter)
                             : QFileDialog::getSaveFileName(this, QString(), QString(), filter);
    if (path.isEmpty()) return;
    if (!ExportCsv(path)) ShowErrorBox(this, QStringLiteral("无法写入文件：") + path);
}

} // namespace sorvex
