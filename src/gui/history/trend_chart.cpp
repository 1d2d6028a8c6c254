/*
 * Turns a core rank trend into Qt chart series and axes, and builds the tool-tip texts for its
 * points, days and goods. BuildTrendChart clears the chart and sizes a reversed rank axis from the
 * pages covered. It finds the runs in view by binary search over their start times, then draws
 * either per-day bands with median lines or per-run lines, which it cuts into segments at gaps and
 * failed runs and thins per time slice. Series are gathered first and added in one pass at the
 * end, and legend markers of the unlisted ones are hidden afterwards. The returned
 * TTrendSeriesPoints keep, per drawn line, the point indexes or days in the series' own order, so
 * the tip functions can map a hovered point back to the trend.
 */
#include "gui/history/trend_chart.h"

#include "core/parse/summary_panel.h"
#include "gui/widgets/qt_text.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>

#include <algorithm>
#include <cmath>
#include <limits>

namespace sorvex {
namespace {

// TDateTime (days since 1899-12-30, local) as milliseconds since the epoch for the axis.
qint64 AxisMs(TDateTime value) {
    // The decoded fields build a QDateTime with no time spec, which Qt takes as local time,
    // matching the local clock of the runs.
    const auto parts = DecodeDateTime(value);
    return QDateTime(QDate(parts.year, parts.month, parts.day),
                     QTime(parts.hour, parts.minute, parts.second, parts.msec))
        .toMSecsSinceEpoch();
}

// Ten line colours; goods g takes entry g % 10, so an eleventh goods repeats the first goods'
// colour.
const QColor kLineColours[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28),
                               QColor(0x2c, 0xa0, 0x2c), QColor(0xff, 0x7f, 0x0e),
                               QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b),
                               QColor(0xe3, 0x77, 0xc2), QColor(0x7f, 0x7f, 0x7f),
                               QColor(0xbc, 0xbd, 0x22), QColor(0x17, 0xbe, 0xcf)};

} // namespace

std::vector<TTrendSeriesPoints> BuildTrendChart(QChart& chart, const TTrend& trend,
                                                const TTrendChartView& view,
                                                TTrendChartLayout* layoutOut) {
    // removeAllSeries deletes the old series, but removeAxis only detaches an axis, hence the
    // explicit delete of each one.
    chart.removeAllSeries();
    for (auto* axis : chart.axes()) {
        chart.removeAxis(axis);
        delete axis;
    }

    TTrendChartLayout layout;
    // A PageSize of zero or less counts as 1, so the divisions below cannot divide by zero.
    const int pageSize = std::max(1, trend.PageSize);
    // worst is the largest rank of any seen point; rounded up to whole pages, e.g. worst 95 with
    // pageSize 44 gives (95 + 43) / 44 = 3 pages, and the larger of that and PagesCovered wins.
    int worst = 0;
    for (const auto& p : trend.Points) {
        if (p.State == TrendState::Seen) worst = std::max(worst, p.GoodIdx);
    }
    const int coveredPages = std::max(trend.PagesCovered, (worst + pageSize - 1) / pageSize);
    layout.Pages = std::max(1, coveredPages);
    // The "not in the first N pages" row lies 35% of a page below the last page end, e.g. 3 pages
    // of 44: 132 + 0.5 + 15.4 = 147.9.
    layout.BottomRank = layout.Pages * pageSize + 0.5 + pageSize * 0.35;

    // The runs in view: [firstRun, endRun).
    TDateTime from = trend.Runs.empty() ? 0 : trend.Runs.front().StartTime;
    // With no runs both ends are 0; the view's From and To, when set, override the runs' first and
    // last start.
    TDateTime to = trend.Runs.empty() ? 0 : trend.Runs.back().StartTime;
    if (view.From) from = *view.From;
    if (view.To) to = *view.To;
    auto byStart = [](const TTrendRun& run, TDateTime t) { return run.StartTime < t; };
    // lower_bound needs the runs ordered by StartTime; firstRun is the first run starting at or
    // after from.
    const std::size_t firstRun = static_cast<std::size_t>(
        std::lower_bound(trend.Runs.begin(), trend.Runs.end(), from, byStart) - trend.Runs.begin());
    std::size_t endRun = static_cast<std::size_t>(
        std::lower_bound(trend.Runs.begin(), trend.Runs.end(), to, byStart) - trend.Runs.begin());
    // lower_bound stops before runs that start exactly at to; this takes them in, so endRun is one
    // past the last run starting at or before to.
    while (endRun < trend.Runs.size() && trend.Runs[endRun].StartTime <= to)
        ++endRun;
    // DrawAsDays decides from the number of runs in view whether the chart is drawn per day.
    layout.Days = DrawAsDays(endRun - firstRun);

    qint64 first = AxisMs(from), last = AxisMs(to);
    // A zero or reversed span, as with a single run or no runs, is widened to one hour so the axis
    // has a range.
    if (last <= first) last = first + 3600 * 1000;

    auto* xAxis = new QDateTimeAxis;
    constexpr int kTimeTicks = 8;
    // The span in days picks the label format for eight ticks, e.g. a week is 604800000 ms /
    // 86400000 = 7.
    xAxis->setFormat(
        Q(TimeAxisFormat(static_cast<double>(last - first) / (86400.0 * 1000), kTimeTicks)));
    xAxis->setRange(QDateTime::fromMSecsSinceEpoch(first), QDateTime::fromMSecsSinceEpoch(last));
    xAxis->setTickCount(kTimeTicks);
    xAxis->setTitleText(layout.Days ? QStringLiteral("时间（每天：最好到最差，线为中位）")
                                    : QStringLiteral("时间"));
    auto* yAxis = new QCategoryAxis;
    // Reversed so rank 1 is on top; the range leaves half a rank above rank 1 and a tenth of a
    // page below the bottom edge.
    yAxis->setReverse(true);
    yAxis->setRange(0.5, layout.BottomRank + pageSize * 0.1);
    yAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Labels stand on their values: each page end sits between that page's last rank and the next
    // page's first, e.g. page 2 of 44 at 88.5.
    yAxis->append(QStringLiteral("1"), 1);
    for (const int page : RankAxisPages(layout.Pages, view.RankLabels)) {
        yAxis->append(QStringLiteral("第%1页末 %2").arg(page).arg(page * pageSize),
                      page * pageSize + 0.5);
    }
    yAxis->append(QStringLiteral("未进前%1页").arg(layout.Pages), layout.BottomRank);
    yAxis->setTitleText(QStringLiteral("排名"));
    chart.addAxis(xAxis, Qt::AlignBottom);
    chart.addAxis(yAxis, Qt::AlignLeft);

    std::vector<QAbstractSeries*> pending;
    auto attach = [&](QAbstractSeries* series) { pending.push_back(series); };
    std::vector<QAbstractSeries*> unlisted;
    auto hideFromLegend = [&](QAbstractSeries* series) { unlisted.push_back(series); };

    // Every other page as a faint band, while the pages are few enough to tell apart.
    const int bandStep = layout.Pages <= 2 * std::max(1, view.RankLabels) ? 2 : 0;
    for (int page = 2; bandStep > 0 && page <= layout.Pages; page += bandStep) {
        auto* upper = new QLineSeries;
        auto* lower = new QLineSeries;
        const double top = (page - 1) * pageSize + 0.5, bottom = page * pageSize + 0.5;
        upper->append(first, top);
        upper->append(last, top);
        lower->append(first, bottom);
        lower->append(last, bottom);
        auto* band = new QAreaSeries(upper, lower);
        band->setColor(QColor(0, 0, 0, 14));
        band->setBorderColor(Qt::transparent);
        attach(band);
        hideFromLegend(band);
    }

    std::vector<TTrendSeriesPoints> made;
    if (layout.Days) {
        for (std::size_t g = 0; g < trend.Goods.size(); ++g) {
            const QColor colour = kLineColours[g % std::size(kLineColours)];
            const QString name = Q(TrendGoodsLabel(trend.Goods[g]));
            // The days of goods g between from and a day past to, with ranks at the bottom edge
            // given as BottomRank.
            const auto days = TrendDays(trend, g, layout.BottomRank, from, to + 1);
            bool named = false;
            // A run of consecutive days as one band and one median line.
            for (std::size_t begin = 0; begin < days.size();) {
                std::size_t end = begin + 1;
                // Entries less than two days apart belong to one segment; a skipped day starts a
                // new band and line.
                while (end < days.size() && days[end].Day - days[end - 1].Day < 2)
                    ++end;
                QList<QPointF> best, worstOf, median;
                TTrendSeriesPoints line;
                line.Goods = g;
                for (std::size_t d = begin; d < end; ++d) {
                    // At noon: the middle of the day it stands for.
                    const auto x = static_cast<qreal>(AxisMs(days[d].Day + 0.5));
                    best.append(QPointF(x, days[d].Best));
                    worstOf.append(QPointF(x, days[d].Worst));
                    median.append(QPointF(x, days[d].Median));
                    line.Days.push_back(days[d]);
                }
                auto* upper = new QLineSeries;
                auto* lower = new QLineSeries;
                upper->replace(best);
                lower->replace(worstOf);
                auto* band = new QAreaSeries(upper, lower);
                // The band carries the goods' name but its marker is hidden, so the legend shows
                // one entry per goods.
                band->setName(name); // the legend shows the line's entry only
                QColor fill = colour;
                fill.setAlpha(40);
                band->setColor(fill);
                band->setBorderColor(Qt::transparent);
                attach(band);
                hideFromLegend(band);
                auto* series = new QLineSeries;
                series->setName(name);
                QPen pen(colour);
                pen.setWidthF(1.6);
                series->setPen(pen);
                // Point markers only on segments of 60 days or fewer.
                series->setPointsVisible(end - begin <= 60);
                series->replace(median);
                attach(series);
                // Only the first segment of a goods keeps its legend entry.
                if (named) hideFromLegend(series);
                named = true;
                line.Series = series;
                made.push_back(std::move(line));
                begin = end;
            }
        }
    }

    QList<QPointF> failedAt;
    // Points per goods in run order, of the runs in view and one on either side, so that
    // the lines run on to the edges.
    const std::size_t lowRun = firstRun > 0 ? firstRun - 1 : 0;
    const std::size_t highRun = std::min(trend.Runs.size(), endRun + 1);
    std::vector<std::vector<std::size_t>> ofGoods(trend.Goods.size());
    // In per-day mode this loop does not run, so ofGoods stays empty and the per-run loop below
    // draws nothing.
    for (std::size_t i = 0; !layout.Days && i < trend.Points.size(); ++i) {
        const std::size_t run = trend.Points[i].Run;
        if (run >= lowRun && run < highRun) ofGoods[trend.Points[i].Goods].push_back(i);
    }

    // Each goods' noise band as a shade of its colour around its line, under every line.
    std::vector<QAbstractSeries*> shades;
    // Point markers on per-run lines only while 400 or fewer runs are in view.
    const bool markers = endRun - firstRun <= 400;
    // A line keeps, per slice of the time axis narrower than a pixel of a wide chart, only
    // its first, highest, lowest and last point: the drawing is the same, the points far
    // fewer.
    constexpr qint64 kSlices = 1600;
    // The length of one of 1600 slices of the time axis, at least 1 ms, e.g. a week: 604800000 /
    // 1600 = 378000 ms.
    const qint64 slice = std::max<qint64>(1, (last - first) / kSlices);
    for (std::size_t g = 0; g < ofGoods.size(); ++g) {
        if (ofGoods[g].empty()) continue;
        const QColor colour = kLineColours[g % std::size(kLineColours)];
        const QString name = Q(TrendGoodsLabel(trend.Goods[g]));
        const TTrendGoods& goods = trend.Goods[g];
        TTrendSeriesPoints current;
        QList<QPointF> points; // of the current segment: handed over at once, not per point
        struct Kept {
            QPointF at;
            std::size_t index;
        };
        std::vector<Kept> inSlice; // first, highest, lowest, last of the current slice
        // Starting at the minimum makes the first point of each segment open a new slice.
        qint64 sliceNo = std::numeric_limits<qint64>::min();
        // lo is the smallest y (best rank), hi the largest; the first, lo, hi and last are kept in
        // their original order, each once even where they coincide, so a slice gives at most four
        // points.
        auto flush = [&] {
            std::size_t lo = 0, hi = 0;
            for (std::size_t i = 0; i < inSlice.size(); ++i) {
                if (inSlice[i].at.y() < inSlice[lo].at.y()) lo = i;
                if (inSlice[i].at.y() > inSlice[hi].at.y()) hi = i;
            }
            for (std::size_t i = 0; i < inSlice.size(); ++i) {
                if (i == 0 || i == lo || i == hi || i + 1 == inSlice.size()) {
                    points.append(inSlice[i].at);
                    current.Points.push_back(inSlice[i].index);
                }
            }
            inSlice.clear();
        };
        bool named = false;
        // The height of a failed run's marker: the last y drawn for this goods, or rank 1 before
        // any.
        double lastY = 1;
        // -1 means no run of this goods has been placed yet.
        TDateTime lastRunDay = -1;
        auto shade = [&] {
            // No shade without a band width or points; the shade is clamped to 0.5 at the top and
            // BottomRank at the bottom.
            if (goods.Band <= 0 || points.isEmpty()) return;
            QList<QPointF> above, below;
            for (const auto& at : std::as_const(points)) {
                above.append(QPointF(at.x(), std::max(0.5, at.y() - goods.Band)));
                below.append(QPointF(at.x(), std::min(layout.BottomRank, at.y() + goods.Band)));
            }
            auto* upper = new QLineSeries;
            auto* lower = new QLineSeries;
            upper->replace(above);
            lower->replace(below);
            auto* area = new QAreaSeries(upper, lower);
            area->setName(name + QStringLiteral(" 噪声带"));
            QColor fill = colour;
            fill.setAlpha(48);
            area->setColor(fill);
            area->setBorderColor(Qt::transparent);
            shades.push_back(area);
            hideFromLegend(area);
        };
        // Ends the open segment: flushes the last slice, resets sliceNo so the next segment starts
        // a fresh slice, shades it, hands the points over in one replace and moves current into
        // made. Does nothing when no segment is open.
        auto close = [&] {
            if (current.Series == nullptr) return;
            flush();
            sliceNo = std::numeric_limits<qint64>::min();
            shade();
            current.Series->replace(points);
            points.clear();
            attach(current.Series);
            if (named) hideFromLegend(current.Series);
            named = true;
            made.push_back(std::move(current));
            current = {};
        };
        for (const std::size_t index : ofGoods[g]) {
            const TTrendPoint& p = trend.Points[index];
            const TDateTime start = trend.Runs[p.Run].StartTime;
            const qint64 x = AxisMs(start);
            // MarkOf decides, from the trend and the point, whether the run drew a rank, an
            // absence, a failure or nothing.
            const TrendMark mark = MarkOf(trend, p);
            // Neither seen nor known to be absent: the line passes the run by.
            if (mark == TrendMark::Unlogged) continue;
            // A whole calendar day without a run between two runs: a plain gap.
            const TDateTime day = std::floor(start);
            // The calendar day is the floor of the start time; runs two or more days apart, e.g.
            // day 10 then day 12, end the segment.
            if (lastRunDay >= 0 && day - lastRunDay >= 2) close();
            lastRunDay = day;
            // A failed run ends the segment and leaves a marker at the height of the last point
            // drawn.
            if (mark == TrendMark::Failed) {
                close();
                failedAt.append(QPointF(static_cast<qreal>(x), lastY));
                continue;
            }
            // Any mark reaching here that is not Rank is drawn at the bottom edge.
            const double y = mark == TrendMark::Rank ? p.GoodIdx : layout.BottomRank;
            if (current.Series == nullptr) {
                auto* series = new QLineSeries;
                series->setName(name);
                QPen pen(colour);
                pen.setWidthF(1.6);
                series->setPen(pen);
                series->setPointsVisible(markers);
                current.Series = series;
                current.Goods = g;
            }
            // Shifts offsets before first down by one, so points left of first never share slice 0
            // with points at or after it.
            const qint64 at = (x - first) / slice - (x < first ? 1 : 0);
            if (at != sliceNo) {
                flush();
                sliceNo = at;
            }
            inSlice.push_back({QPointF(static_cast<qreal>(x), y), index});
            lastY = y;
        }
        close();
    }
    // The failed runs of every goods go into one scatter series with its own legend entry.
    if (!failedAt.isEmpty()) {
        auto* failed = new QScatterSeries;
        failed->setName(QStringLiteral("未读完的搜索"));
        failed->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
        failed->setMarkerSize(7);
        failed->setColor(QColor(0xff, 0xff, 0xff));
        failed->setBorderColor(QColor(0xc0, 0x30, 0x30));
        failed->replace(failedAt);
        attach(failed);
    }
    // Added in one go at the end, with the legend's markers fixed once.
    pending.insert(pending.begin(), shades.begin(), shades.end());
    for (auto* series : pending) {
        chart.addSeries(series);
        series->attachAxis(xAxis);
        series->attachAxis(yAxis);
    }
    // Legend markers exist only once their series is in the chart, so they are hidden after the
    // adding.
    for (auto* series : unlisted) {
        for (auto* marker : chart.legend()->markers(series))
            marker->setVisible(false);
    }
    if (layoutOut != nullptr) *layoutOut = layout;
    return made;
}

// The goods name with its id, the run's start as the first 19 characters of the text, then the
// details the point's state allows.
QString TrendPointTip(const TTrend& trend, const TTrendPoint& point) {
    const auto& goods = trend.Goods[point.Goods];
    QString tip =
        Q(goods.GoodName) + QStringLiteral("（") + Q(goods.GoodId) + QStringLiteral("）\n");
    tip +=
        QStringLiteral("时间：") + Q(DateTimeToText(trend.Runs[point.Run].StartTime).substr(0, 19));
    switch (point.State) {
    case TrendState::Seen:
        tip += QStringLiteral("\n排名：%1（第%2页）").arg(point.GoodIdx).arg(point.PageIdx);
        tip += QStringLiteral("\n价格：") + Q(FormatGeneral(point.Price));
        tip += QStringLiteral("\n销量：%1").arg(point.SaleCount);
        if (goods.Band > 0) tip += QStringLiteral("\n噪声带：±%1名").arg(goods.Band);
        break;
    case TrendState::NotFound:
        // The pages this run read, which a later run with a higher limit may exceed.
        tip += QStringLiteral("\n未进前%1页").arg(trend.Runs[point.Run].PagesRead);
        break;
    case TrendState::Unknown:
        tip += QStringLiteral("\n这次搜索没有读完或记录已删除，排名不明");
        break;
    }
    return tip;
}

} // namespace sorvex

namespace sorvex {

// Tip of one day of the per-day drawing, with its run count and ranks.
QString TrendDayTip(const TTrend& trend, std::size_t goods, const TTrendDay& day,
                    const TTrendChartLayout& layout) {
    const auto& g = trend.Goods[goods];
    QString tip = Q(g.GoodName) + QStringLiteral("（") + Q(g.GoodId) + QStringLiteral("）\n");
    tip += Q(DateToText(day.Day)) + QStringLiteral("，%1次搜索").arg(day.Runs);
    // At or past BottomRank a rank reads as not in the first pages; else whole values show no
    // decimals and others one, e.g. 12 gives "12", 12.5 gives "12.5".
    auto rank = [&](double value) {
        return value >= layout.BottomRank
                   ? QStringLiteral("未进前%1页").arg(layout.Pages)
                   : QString::number(value, 'f', value == std::floor(value) ? 0 : 1);
    };
    tip += QStringLiteral("\n最好：") + rank(day.Best);
    tip += QStringLiteral("\n中位：") + rank(day.Median);
    tip += QStringLiteral("\n最差：") + rank(day.Worst);
    return tip;
}

// The goods' full name and id, shown on hovering its legend entry.
QString TrendGoodsTip(const TTrendGoods& goods) {
    return Q(goods.GoodName) + QStringLiteral("\n商品编号：") + Q(goods.GoodId);
}

} // namespace sorvex
