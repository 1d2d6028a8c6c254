// Draws a rank trend (core's TTrend) into a Qt chart: time across, overall rank down a
// reversed axis (1 at the top) with the page ends marked, one line per goods with its
// noise band shaded around it, faint bands for every other page, runs that read every
// page without the goods at the bottom edge, incomplete runs as gaps with a marker, and
// days without a run as plain gaps.
#pragma once

#include "core/history/trend.h"

#include <QString>

#include <cstddef>
#include <vector>

class QChart;
class QXYSeries;

namespace sorvex {

struct TTrendChartLayout {
    double BottomRank = 0; // the "not in the first N pages" edge
    int Pages = 0;         // page ends marked on the rank axis
};

// Where the series' points came from, for tool tips.
struct TTrendSeriesPoints {
    QXYSeries* Series = nullptr;
    std::vector<std::size_t> Points; // indexes into TTrend::Points, in the series' order
};

// Replaces the chart's series and axes. Returns what each goods line's points stand for.
std::vector<TTrendSeriesPoints> BuildTrendChart(QChart& chart, const TTrend& trend,
                                                TTrendChartLayout* layout = nullptr);

// The tool tip of a point: time, rank, page, price, sales (or why there is no rank).
QString TrendPointTip(const TTrend& trend, const TTrendPoint& point);

} // namespace sorvex
