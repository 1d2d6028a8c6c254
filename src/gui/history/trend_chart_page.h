// "曲线图显示": the history page's chart of rank over time for one keyword (and IM name,
// or one goods) over the dates of the history's filter, with range buttons, zoom with the
// mouse, and PNG and CSV export. The trend itself comes from core; this page only draws it.
#pragma once

#include "core/history/trend.h"
#include "gui/history/export_run.h"
#include "gui/history/trend_chart.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QChart;
class QChartView;
class QLabel;
class QPushButton;

namespace sorvex {

class TOffThread;
struct TMainContext;

class TTrendChartPage : public QWidget {
    Q_OBJECT
public:
    explicit TTrendChartPage(QWidget* parent = nullptr);
    ~TTrendChartPage() override;

    void Bind(TMainContext& ctx);

    // Shows the trend of a keyword for the goods of an IM name (empty: every seller) or
    // for one goods (empty: every goods) over the range chosen last.
    void ShowTrend(const std::string& userName, const std::string& keyWord,
                   const std::string& goodId, int searchType);
    // The history's filter as the grid answered it: its dates become the chart's range;
    // an empty grid (emptyText says why) empties the chart too.
    void FollowFilter(TDateTime start, TDateTime end, const QString& emptyText);
    // The last `days` days up to the end of today. The range buttons press the history's
    // date buttons through AskDateButton when it is set, so that grid and chart change
    // together; else (the page on its own) they come here.
    void SetRangeDays(int days);
    std::function<void(int dateButtonTag)> AskDateButton;
    // Reads the trend again, on a thread of its own: the chart changes when it arrives.
    void Reload();
    // True from Reload until the trend it asked for arrived.
    bool Loading() const;
    // Stops the query and returns once nothing of it reads the file; true when one was
    // going (the trend is read again on the next FollowFilter or showing of the page).
    bool StopAndWait();
    // The recording connection waits for the file: the query stops and starts again later.
    void GiveWayToRecording();
    // The empty chart's words while the trend is read.
    static const QString kQueryingText;

    // Zoom: the time axis narrowed to [from, to] (drawn per run once few enough runs are in
    // view), and back to the whole range.
    void ZoomTo(TDateTime from, TDateTime to);
    void ResetZoom();
    bool Zoomed() const { return zoomFrom_.has_value(); }
    const TTrendChartLayout& Layout() const { return layout_; }

    // Writes the file (the extension added when missing); false when it cannot be written.
    // The CSV is written off the window's thread with a progress notice; false too when
    // the seller cancelled it.
    bool ExportPng(const QString& path);
    bool ExportCsv(const QString& path);
    void btnExportPngClick();
    void btnExportCsvClick();

    const TTrend& Trend() const { return trend_; }
    const TTrendQuery& Query() const { return query_; }
    // The tool tip of the point of this series nearest to x (milliseconds); empty when
    // the series is not a goods line.
    QString TipAt(const QXYSeries* series, qreal x) const;
    // The legend's tool tip of a goods line: the whole name and the id.
    QString LegendTip(const QXYSeries* series) const;

    // Asks where to export; a file dialog unless replaced (tests).
    std::function<QString(const QString& filter)> AskExportPath;

    QLabel* lblTrendTarget = nullptr;
    QLabel* lblTrendEmpty = nullptr; // in place of the chart when there is nothing to draw
    QPushButton* btnRangeWeek = nullptr;
    QPushButton* btnRange30Days = nullptr;
    QPushButton* btnRangeYear = nullptr;
    QPushButton* btnZoomReset = nullptr;
    QPushButton* btnExportPng = nullptr;
    QPushButton* btnExportCsv = nullptr;
    QChartView* chartView = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void StartQuery();
    void Draw();
    // The line above the chart and the buttons that need a trend.
    void ShowTarget();
    void PostStatus(const QString& text);
    QString AskPath(const QString& filter, const char* extension);

    TMainContext* ctx_ = nullptr;
    TOffThread* loader_ = nullptr;
    TTrendQuery query_;
    int rangeDays_ = 7;
    QString emptyText_;  // the grid's message while the grid is empty
    bool stale_ = false; // the filter changed while the page was hidden
    std::optional<TDateTime> zoomFrom_, zoomTo_;
    TTrend trend_;
    TTrendChartLayout layout_;
    ExportOutcome lastExport_ = ExportOutcome::Written;
    std::vector<TTrendSeriesPoints> series_;
};

} // namespace sorvex
