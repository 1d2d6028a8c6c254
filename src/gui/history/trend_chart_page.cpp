/*
 * The rank-curve tab: a range bar, a zoomable chart view and an empty-state label over one
 * keyword's trend. ShowTrend, FollowFilter and SetRangeDays set the query; Reload clears the old
 * trend and zoom, and StartQuery reads the new one through TOffThread into trend_. Draw rebuilds
 * the chart through BuildTrendChart and wires hover tips to series_, which maps each drawn series
 * back to trend points or days, while ShowTarget updates the caption and export buttons. Zooming
 * only redraws trend_ over a narrower time span and never queries. While the page is hidden,
 * FollowFilter only sets stale_, and showEvent reloads it.
 */
#include "gui/history/trend_chart_page.h"

#include "core/history/csv_export.h"
#include "core/history/history_dates.h"
#include "core/history/history_load.h"
#include "core/history/history_query.h"
#include "core/history/result_format.h"
#include "core/history/trend_view.h"
#include "gui/history/export_run.h"
#include "gui/widgets/main_context.h"
#include "gui/widgets/message_box.h"
#include "gui/widgets/off_thread.h"
#include "gui/widgets/qt_text.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QXYSeries>

#include <algorithm>
#include <memory>
#include <ostream>
#include <utility>

namespace sorvex {
namespace {

// The seller drags across the time axis to zoom in; a right click goes back.
class TZoomChartView : public QChartView {
public:
    using Zoomed = std::function<void(const QDateTime& from, const QDateTime& to)>;
    // A horizontal rubber band: a left drag narrows only the time axis.
    TZoomChartView(QChart* chart, QWidget* parent, Zoomed zoomed, std::function<void()> reset)
        : QChartView(chart, parent), zoomed_(std::move(zoomed)), reset_(std::move(reset)) {
        setRubberBand(QChartView::HorizontalRubberBand);
    }

protected:
    // A right release never reaches QChartView, so its own zoom-out does not run.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::RightButton) {
            // Instead of Qt's zoom out by half: back to the whole range at once.
            reset_();
            event->accept();
            return;
        }
        // The range is read before the base handler applies the band; an unchanged range
        // afterwards means a plain click, which does nothing.
        auto* axis = qobject_cast<QDateTimeAxis*>(chart()->axes(Qt::Horizontal).value(0));
        const QDateTime min = axis != nullptr ? axis->min() : QDateTime();
        const QDateTime max = axis != nullptr ? axis->max() : QDateTime();
        QChartView::mouseReleaseEvent(event);
        // Qt narrowed the axis to the band: drawn again for what is now in view, once the
        // release is through (drawing replaces the axis).
        if (axis == nullptr || (axis->min() == min && axis->max() == max)) return;
        const QDateTime from = axis->min(), to = axis->max();
        // from and to are captured by value because the redraw deletes this axis.
        QTimer::singleShot(0, this, [this, from, to] { zoomed_(from, to); });
    }

private:
    Zoomed zoomed_;
    std::function<void()> reset_;
};

// The reverse of the axis conversion: the local date and time fields encoded back into a
// TDateTime.
TDateTime FromAxis(const QDateTime& at) {
    const QDate d = at.date();
    const QTime t = at.time();
    return EncodeDateTime(
        {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()});
}

} // namespace

const QString TTrendChartPage::kQueryingText = QStringLiteral("正在查询...");

TTrendChartPage::TTrendChartPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tsChart"));
    loader_ = new TOffThread(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* bar = new QHBoxLayout;
    lblTrendTarget = Named(new QLabel(QStringLiteral("在列表或历史记录上右击“查看排名曲线”"), this),
                           "lblTrendTarget");
    bar->addWidget(lblTrendTarget, 1);
    btnRangeWeek = Named(new QPushButton(QStringLiteral("最近一周"), this), "btnRangeWeek");
    btnRange30Days = Named(new QPushButton(QStringLiteral("最近30天"), this), "btnRange30Days");
    btnRangeYear = Named(new QPushButton(QStringLiteral("最近一年"), this), "btnRangeYear");
    btnZoomReset = Named(new QPushButton(QStringLiteral("还原缩放"), this), "btnZoomReset");
    btnZoomReset->setToolTip(QStringLiteral("在图上按住左键横向拖动可放大；右击或点这里还原"));
    btnExportPng = Named(new QPushButton(QStringLiteral("导出图片"), this), "btnExportPng");
    btnExportCsv = Named(new QPushButton(QStringLiteral("导出CSV"), this), "btnExportCsv");
    for (auto* b :
         {btnRangeWeek, btnRange30Days, btnRangeYear, btnZoomReset, btnExportPng, btnExportCsv}) {
        bar->addWidget(b);
    }
    // Nothing to export until a row's chart is asked for; nothing to reset until zoomed.
    btnExportPng->setEnabled(false);
    btnExportCsv->setEnabled(false);
    btnZoomReset->setEnabled(false);
    layout->addLayout(bar);

    // The chart is handed to the chart view, which takes ownership of it.
    auto* chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));
    // The view's callbacks turn the axis QDateTime values back into TDateTime for ZoomTo, and
    // reset through ResetZoom.
    chartView = Named(new TZoomChartView(
                          chart, this,
                          [this](const QDateTime& from, const QDateTime& to) {
                              ZoomTo(FromAxis(from), FromAxis(to));
                          },
                          [this] { ResetZoom(); }),
                      "chartView");
    chartView->setRenderHint(QPainter::Antialiasing);
    layout->addWidget(chartView, 1);
    // Shares the layout with the chart view at the same stretch; Draw shows exactly one of the
    // two.
    lblTrendEmpty = Named(new QLabel(this), "lblTrendEmpty");
    lblTrendEmpty->setAlignment(Qt::AlignCenter);
    lblTrendEmpty->setWordWrap(true);
    lblTrendEmpty->hide();
    layout->addWidget(lblTrendEmpty, 1);

    // 7, 30 and 365 are the only day counts SetRangeDays maps to a date-button tag.
    connect(btnRangeWeek, &QPushButton::clicked, this, [this] { SetRangeDays(7); });
    connect(btnRange30Days, &QPushButton::clicked, this, [this] { SetRangeDays(30); });
    connect(btnRangeYear, &QPushButton::clicked, this, [this] { SetRangeDays(365); });
    connect(btnZoomReset, &QPushButton::clicked, this, [this] { ResetZoom(); });
    connect(btnExportPng, &QPushButton::clicked, this, &TTrendChartPage::btnExportPngClick);
    connect(btnExportCsv, &QPushButton::clicked, this, &TTrendChartPage::btnExportCsvClick);
}

TTrendChartPage::~TTrendChartPage() = default;

// Until Bind is called ctx_ stays null, and Reload never queries.
void TTrendChartPage::Bind(TMainContext& ctx) {
    ctx_ = &ctx;
}

void TTrendChartPage::ShowTrend(const std::string& userName, const std::string& keyWord,
                                const std::string& goodId, int searchType) {
    query_.UserName = userName;
    query_.KeyWord = keyWord;
    query_.GoodId = goodId;
    // Negative search types are clamped to 0.
    query_.SearchType = std::max(0, searchType);
    Reload();
}

void TTrendChartPage::FollowFilter(TDateTime start, TDateTime end, const QString& emptyText) {
    query_.From = start;
    query_.To = end;
    // The filter's span in whole days, truncated, used by Reload when the query has no range.
    rangeDays_ = static_cast<int>(end - start);
    emptyText_ = emptyText;
    // With no keyword the range is stored for the next ShowTrend, and nothing is read or drawn.
    if (query_.KeyWord.empty()) return;
    // Hidden behind the grid: read when it is shown, not for every query of the grid.
    stale_ = !isVisible();
    if (!stale_) Reload();
}

void TTrendChartPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // exchange clears stale_, so a reload happens once per stale mark.
    if (std::exchange(stale_, false)) Reload();
}

void TTrendChartPage::SetRangeDays(int days) {
    // Other day counts give tag 0, and the range is then set here without the grid.
    const int tag = days == 7     ? kDateLastWeek
                    : days == 30  ? kDateLast30Days
                    : days == 365 ? kDateLastYear
                                  : 0;
    if (AskDateButton && tag != 0) {
        AskDateButton(tag); // the grid's answer comes back through FollowFilter
        return;
    }
    // The range ends at tomorrow's start, e.g. 7 days runs from tomorrow - 7, covering today and
    // the six days before.
    const TDateTime tomorrow = TodayDate() + 1;
    query_.From = tomorrow - days;
    query_.To = tomorrow;
    rangeDays_ = days;
    emptyText_.clear();
    Reload();
}

void TTrendChartPage::Reload() {
    stale_ = false;
    // A query that has never had a range takes the last rangeDays_ days up to tomorrow.
    if (!query_.From || !query_.To) {
        const TDateTime tomorrow = TodayDate() + 1;
        query_.From = tomorrow - rangeDays_;
        query_.To = tomorrow;
    }
    // The week's trend replaces the year's: the year's memory goes before the week's comes.
    trend_ = {};
    zoomFrom_.reset();
    zoomTo_.reset();
    // A query needs a store, a keyword and no emptyText_; while emptyText_ is set Draw shows that
    // text instead, and any load still going is stopped.
    if (ctx_ != nullptr && ctx_->Store && !query_.KeyWord.empty() && emptyText_.isEmpty()) {
        StartQuery();
    } else {
        loader_->Stop();
    }
    // While the query reads, an empty chart (the old one's series freed) says so.
    Draw();
    ShowTarget();
}

void TTrendChartPage::StartQuery() {
    // A year of runs takes the query a few hundred milliseconds: it reads on a thread of
    // its own, on a connection of its own, while the window goes on.
    loader_->Start<TTrend>(
        [path = ctx_->Store->FilePath(), query = query_](const std::atomic<bool>& stop,
                                                         const TOffThread::Post&) {
            return LoadTrendFrom(path, query, stop);
        },
        [this](TTrend trend, std::exception_ptr error) {
            if (error) {
                RunGuarded(this, [error] { std::rethrow_exception(error); });
            } else {
                trend_ = std::move(trend);
            }
            Draw();
            ShowTarget();
        });
}

bool TTrendChartPage::Loading() const {
    return loader_->Busy();
}

// Returns false and changes nothing when no load was running.
bool TTrendChartPage::StopAndWait() {
    const bool wasLoading = loader_->Busy();
    loader_->StopAndWait();
    if (!wasLoading) return false;
    // Read again when the grid's next answer comes (FollowFilter) or the page is shown.
    stale_ = true;
    Draw();
    ShowTarget();
    return true;
}

void TTrendChartPage::GiveWayToRecording() {
    if (!StopAndWait()) return;
    // On the next event-loop pass, reload only if nothing has reloaded in the meantime, i.e.
    // stale_ is still set.
    QTimer::singleShot(0, this, [this] {
        if (stale_) Reload();
    });
}

void TTrendChartPage::ShowTarget() {
    if (query_.KeyWord.empty()) {
        lblTrendTarget->setText(QStringLiteral("请先选择关键字"));
    } else {
        QString target = QStringLiteral("关键字：") + Q(query_.KeyWord);
        target += QStringLiteral("  旺旺：") +
                  (query_.UserName.empty() ? QStringLiteral("全部") : Q(query_.UserName));
        target += QStringLiteral("  宝贝：") +
                  (query_.GoodId.empty() ? QStringLiteral("全部") : Q(query_.GoodId));
        // To - 1 names the last day included, since To is the start of the day after the range.
        target += QStringLiteral("  %1 至 %2，").arg(Q(DateToText(*query_.From)),
                                                   Q(DateToText(*query_.To - 1)));
        target += Loading() ? kQueryingText : QStringLiteral("%1次搜索").arg(trend_.Runs.size());
        lblTrendTarget->setText(target);
    }
    // No export while no keyword is chosen or a query is still reading.
    btnExportPng->setEnabled(!query_.KeyWord.empty() && !Loading());
    btnExportCsv->setEnabled(!query_.KeyWord.empty() && !Loading());
    chartView->chart()->setTitle(query_.KeyWord.empty()
                                     ? QString()
                                     : QStringLiteral("“%1”的排名曲线").arg(Q(query_.KeyWord)));
}

void TTrendChartPage::ZoomTo(TDateTime from, TDateTime to) {
    // Empty or reversed ranges are ignored; a zoom redraws the loaded trend without querying.
    if (!(from < to)) return;
    zoomFrom_ = from;
    zoomTo_ = to;
    Draw();
}

void TTrendChartPage::ResetZoom() {
    // Nothing to redraw when not zoomed.
    if (!Zoomed()) return;
    zoomFrom_.reset();
    zoomTo_.reset();
    Draw();
}

void TTrendChartPage::Draw() {
    QChart* chart = chartView->chart();
    TTrendChartView view;
    view.From = zoomFrom_;
    view.To = zoomTo_;
    // Two lines of text per page-end label keep them apart.
    const int plotHeight = std::max(0, chartView->height() - 160);
    // The view's height less 160 pixels, over two font lines per label, at least 3, e.g. a 600 px
    // view and a 16 px font: 440 / 32 = 13 labels.
    view.RankLabels = std::max(3, plotHeight / std::max(1, 2 * fontMetrics().height()));
    series_ = BuildTrendChart(*chart, trend_, view, &layout_);
    // A year of day bands, smoothed, took the window's thread 1.5 s to paint (10 goods);
    // at a point a day the bands and lines look the same without it.
    chartView->setRenderHint(QPainter::Antialiasing, !layout_.Days);
    // Connections are made anew on each draw; the series they hung on before were deleted by
    // BuildTrendChart, taking their connections with them.
    for (const auto& made : series_) {
        connect(made.Series, &QXYSeries::hovered, this,
                [this, series = made.Series](const QPointF& point, bool state) {
                    if (!state) {
                        QToolTip::hideText();
                        return;
                    }
                    QToolTip::showText(QCursor::pos(), TipAt(series, point.x()), chartView);
                });
        for (auto* marker : chart->legend()->markers(made.Series)) {
            connect(marker, &QLegendMarker::hovered, this,
                    [this, series = made.Series](bool state) {
                        if (!state) {
                            QToolTip::hideText();
                            return;
                        }
                        QToolTip::showText(QCursor::pos(), LegendTip(series), chartView);
                    });
        }
    }
    btnZoomReset->setEnabled(Zoomed());
    // The empty label shows only with a keyword and no points: while querying it says so, else the
    // filter's empty text or the no-rows status.
    const bool empty = !query_.KeyWord.empty() && trend_.Points.empty();
    lblTrendEmpty->setText(Loading()             ? kQueryingText
                           : emptyText_.isEmpty() ? Q(HistoryStatus(0))
                                                  : emptyText_);
    lblTrendEmpty->setVisible(empty);
    chartView->setVisible(!empty);
}

// Finds the series in series_, then the point nearest x by a linear scan; since BuildTrendChart
// keeps made.Points and made.Days in the series' order, that index maps back to the trend.
QString TTrendChartPage::TipAt(const QXYSeries* series, qreal x) const {
    for (const auto& made : series_) {
        if (made.Series != series) continue;
        // The series' points are in time order: the nearest one by x.
        const auto points = series->points();
        if (points.isEmpty()) return {};
        std::size_t best = 0;
        qreal distance = -1;
        for (qsizetype i = 0; i < points.size(); ++i) {
            const qreal d = std::abs(points[i].x() - x);
            if (distance < 0 || d < distance) {
                distance = d;
                best = static_cast<std::size_t>(i);
            }
        }
        if (!made.Days.empty()) return TrendDayTip(trend_, made.Goods, made.Days[best], layout_);
        if (made.Points.empty()) return {};
        return TrendPointTip(trend_, trend_.Points[made.Points[best]]);
    }
    return {};
}

// The legend's tip: the goods of whichever drawn series the marker belongs to.
QString TTrendChartPage::LegendTip(const QXYSeries* series) const {
    for (const auto& made : series_) {
        if (made.Series == series) return TrendGoodsTip(trend_.Goods[made.Goods]);
    }
    return {};
}

void TTrendChartPage::PostStatus(const QString& text) {
    // Without a bound context or status callback the message is dropped.
    if (ctx_ != nullptr && ctx_->PostStatus) ctx_->PostStatus(S(text), false);
}

bool TTrendChartPage::ExportPng(const QString& path) {
    // A grab of the chart view as it stands on screen, zoom included.
    return chartView->grab().save(Q(WithExtension(S(path), "png")), "PNG");
}

bool TTrendChartPage::ExportCsv(const QString& path) {
    // A copy: the page may draw another trend while the file is written.
    auto trend = std::make_shared<const TTrend>(trend_);
    // The outcome is kept so btnExportCsvClick can tell a cancel from a failed write.
    lastExport_ =
        RunCsvExport(this, WithExtension(S(path), "csv"), TrendExportTitles(), trend->Points.size(),
                     [trend](std::ostream& out, std::size_t first, std::size_t count) {
                         for (std::size_t i = first; i < first + count; ++i)
                             out << TrendExportLine(*trend, trend->Points[i]);
                     });
    return lastExport_ == ExportOutcome::Written;
}

QString TTrendChartPage::AskPath(const QString& filter, const char* extension) {
    const QString path = AskExportPath
                             ? AskExportPath(filter)
                             : QFileDialog::getSaveFileName(this, QString(), QString(), filter);
    // An empty path means the seller cancelled and is returned as it is; otherwise it goes through
    // WithExtension.
    return path.isEmpty() ? path : Q(WithExtension(S(path), extension));
}

void TTrendChartPage::btnExportPngClick() {
    const QString path = AskPath(QStringLiteral("PNG 图片 (*.png)"), "png");
    if (path.isEmpty()) return;
    if (!ExportPng(path)) {
        ShowErrorBox(this, QStringLiteral("无法写入文件：") + path);
        return;
    }
    PostStatus(QStringLiteral("已导出图片到 ") + path);
}

void TTrendChartPage::btnExportCsvClick() {
    const QString path = AskPath(QStringLiteral("CSV 文件 (*.csv)"), "csv");
    if (path.isEmpty()) return;
    // Success and cancel go to the status line; only a failed write opens the error box.
    if (ExportCsv(path)) {
        PostStatus(ExportedText(trend_.Points.size(), path));
    } else if (lastExport_ == ExportOutcome::Cancelled) {
        PostStatus(ExportCancelledText());
    } else {
        ShowErrorBox(this, QStringLiteral("无法写入文件：") + path);
    }
}

} // namespace sorvex
