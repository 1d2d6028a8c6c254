// Draws a rank trend (core's TTrend) into a Qt chart: time across, overall rank down a
// reversed axis (1 at the top) with page ends marked as far as they fit, one line per goods
// with its noise band shaded around it, faint bands for every other page, runs that read every page without the goods at the
// bottom edge, incomplete runs as gaps with a marker, and days without a run as plain gaps.
// Runs older than the run log are plain points of the line. More runs in view than a line
// can show apart are drawn per day: the day's best to worst as a band, its median as the
// line. What goes where is core's rule (trend_view.h).
#pragma once

#include "core/history/trend.h"
#include "core/history/trend_view.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

class QChart;
class QXYSeries;

namespace sorvex {

// What part of the trend to draw and how much room the rank axis has.
struct TTrendChartView {
    std::optional<TDateTime> From; // the time axis' ends; the runs' first and last when unset
    std::optional<TDateTime> To;
    int RankLabels = 12; // page-end labels that fit the rank axis
};

struct TTrendChartLayout {
    double BottomRank = 0; // the "not in the first N pages" edge
    int Pages = 0;         // pages the rank axis covers
    bool Days = false;     // drawn per day
};

// Where the series' points came from, for tool tips.
struct TTrendSeriesPoints {
    QXYSeries* Series = nullptr;
    std::size_t Goods = 0;
    std::vector<std::size_t> Points; // indexes into TTrend::Points, in the series' order
    std::vector<TTrendDay> Days;     // drawn per day: the days, in the series' order
};

// Replaces the chart's series and axes. Returns what each goods line's points stand for.
std::vector<TTrendSeriesPoints> BuildTrendChart(QChart& chart, const TTrend& trend,
                                                const TTrendChartView& view = {},
                                                TTrendChartLayout* layout = nullptr);

// The tool tip of a point: time, rank, page, price, sales (or why there is no rank).
QString TrendPointTip(const TTrend& trend, const TTrendPoint& point);
// The tool tip of a day: the goods, the day, its best, median and worst rank.
QString TrendDayTip(const TTrend& trend, std::size_t goods, const TTrendDay& day,
                    const TTrendChartLayout& layout);
// The legend's tool tip of a goods: its whole name and its id.
QString TrendGoodsTip(const TTrendGoods& goods);

} // namespace sorvex
