// "曲线图显示": the history page's chart of rank over time for one keyword (and IM name,
// or one goods), with range buttons and PNG and CSV export. The trend itself comes from
// core; this page only draws it.
#pragma once

#include "core/history/trend.h"
#include "gui/history/trend_chart.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QChart;
class QChartView;
class QLabel;
class QPushButton;

namespace sorvex {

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
    // Range buttons: the last 7 days, 30 days or a year, up to the end of today.
    void SetRangeDays(int days);
    void Reload();

    bool ExportPng(const QString& path);
    bool ExportCsv(const QString& path);
    void btnExportPngClick();
    void btnExportCsvClick();

    const TTrend& Trend() const { return trend_; }
    const TTrendQuery& Query() const { return query_; }
    // The tool tip of the point of this series nearest to x (milliseconds); empty when
    // the series is not a goods line.
    QString TipAt(const QXYSeries* series, qreal x) const;

    // Asks where to export; a file dialog unless replaced (tests).
    std::function<QString(const QString& filter)> AskExportPath;

    QLabel* lblTrendTarget = nullptr;
    QPushButton* btnRangeWeek = nullptr;
    QPushButton* btnRange30Days = nullptr;
    QPushButton* btnRangeYear = nullptr;
    QPushButton* btnExportPng = nullptr;
    QPushButton* btnExportCsv = nullptr;
    QChartView* chartView = nullptr;

private:
    TMainContext* ctx_ = nullptr;
    TTrendQuery query_;
    int rangeDays_ = 7;
    TTrend trend_;
    TTrendChartLayout layout_;
    std::vector<TTrendSeriesPoints> series_;
};

} // namespace sorvex
