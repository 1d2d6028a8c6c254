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

namespace sorvex {
namespace {

// TDateTime (days since 1899-12-30, local) as milliseconds since the epoch for the axis.
qint64 AxisMs(TDateTime value) {
    const auto parts = DecodeDateTime(value);
    return QDateTime(QDate(parts.year, parts.month, parts.day),
                     QTime(parts.hour, parts.minute, parts.second, parts.msec))
        .toMSecsSinceEpoch();
}

const QColor kLineColours[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28),
                               QColor(0x2c, 0xa0, 0x2c), QColor(0xff, 0x7f, 0x0e),
                               QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b),
                               QColor(0xe3, 0x77, 0xc2), QColor(0x7f, 0x7f, 0x7f),
                               QColor(0xbc, 0xbd, 0x22), QColor(0x17, 0xbe, 0xcf)};

} // namespace

std::vector<TTrendSeriesPoints> BuildTrendChart(QChart& chart, const TTrend& trend,
                                                TTrendChartLayout* layoutOut) {
    chart.removeAllSeries();
    for (auto* axis : chart.axes()) {
        chart.removeAxis(axis);
        delete axis;
    }

    TTrendChartLayout layout;
    const int pageSize = std::max(1, trend.PageSize);
    int worst = 0;
    for (const auto& p : trend.Points) {
        if (p.State == TrendState::Seen) worst = std::max(worst, p.GoodIdx);
    }
    const int coveredPages = std::max(trend.PagesCovered, (worst + pageSize - 1) / pageSize);
    layout.Pages = std::max(1, coveredPages);
    layout.BottomRank = layout.Pages * pageSize + 0.5 + pageSize * 0.35;

    qint64 first = 0, last = 0;
    if (!trend.Runs.empty()) {
        first = AxisMs(trend.Runs.front().StartTime);
        last = AxisMs(trend.Runs.back().StartTime);
    }
    if (last <= first) last = first + 3600 * 1000;

    auto* xAxis = new QDateTimeAxis;
    xAxis->setFormat(last - first > 3LL * 86400 * 1000 ? "MM-dd" : "MM-dd HH:mm");
    xAxis->setRange(QDateTime::fromMSecsSinceEpoch(first), QDateTime::fromMSecsSinceEpoch(last));
    xAxis->setTickCount(8);
    xAxis->setTitleText(QStringLiteral("时间"));
    auto* yAxis = new QCategoryAxis;
    yAxis->setReverse(true);
    yAxis->setRange(0.5, layout.BottomRank + pageSize * 0.1);
    yAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    yAxis->append(QStringLiteral("1"), 1);
    for (int page = 1; page <= layout.Pages; ++page) {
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

    // Every other page as a faint band.
    for (int page = 2; page <= layout.Pages; page += 2) {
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

    QList<QPointF> failedAt;
    auto* failed = new QScatterSeries;
    failed->setName(QStringLiteral("未读完的搜索"));
    failed->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    failed->setMarkerSize(7);
    failed->setColor(QColor(0xff, 0xff, 0xff));
    failed->setBorderColor(QColor(0xc0, 0x30, 0x30));

    // Points per goods in run order.
    std::vector<std::vector<std::size_t>> ofGoods(trend.Goods.size());
    for (std::size_t i = 0; i < trend.Points.size(); ++i)
        ofGoods[trend.Points[i].Goods].push_back(i);

    // Each goods' noise band as a shade of its colour around its line, under every line.
    std::vector<QAbstractSeries*> shades;
    std::vector<TTrendSeriesPoints> made;
    const bool markers = trend.Runs.size() <= 400;
    // Each run's place on the time axis, converted once.
    std::vector<qint64> runX(trend.Runs.size());
    for (std::size_t r = 0; r < trend.Runs.size(); ++r)
        runX[r] = AxisMs(trend.Runs[r].StartTime);
    // A line keeps, per slice of the time axis narrower than a pixel of a wide chart, only
    // its first, highest, lowest and last point: the drawing is the same, the points far
    // fewer (a year of hourly runs is 8,760 per goods).
    constexpr qint64 kSlices = 1600;
    const qint64 slice = std::max<qint64>(1, (last - first) / kSlices);
    for (std::size_t g = 0; g < trend.Goods.size(); ++g) {
        const QColor colour = kLineColours[g % std::size(kLineColours)];
        const auto& goods = trend.Goods[g];
        const QString name = Q(goods.GoodName.empty() ? goods.GoodId : goods.GoodName).left(16);
        TTrendSeriesPoints current;
        QList<QPointF> points; // of the current segment: handed over at once, not per point
        struct Kept {
            QPointF at;
            std::size_t index;
        };
        std::vector<Kept> inSlice; // first, highest, lowest, last of the current slice
        qint64 sliceNo = -1;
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
        double lastY = 1;
        TDateTime lastRunDay = -1;
        auto shade = [&] {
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
        auto close = [&] {
            if (current.Series == nullptr) return;
            flush();
            sliceNo = -1;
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
            const qint64 x = runX[p.Run];
            // A whole calendar day without a run between two runs: a plain gap.
            const TDateTime day = std::floor(start);
            if (lastRunDay >= 0 && day - lastRunDay >= 2) close();
            lastRunDay = day;
            if (p.State == TrendState::Unknown) {
                close();
                failedAt.append(QPointF(static_cast<qreal>(x), lastY));
                continue;
            }
            const double y = p.State == TrendState::Seen ? p.GoodIdx : layout.BottomRank;
            if (current.Series == nullptr) {
                auto* series = new QLineSeries;
                series->setName(name);
                QPen pen(colour);
                pen.setWidthF(1.6);
                series->setPen(pen);
                series->setPointsVisible(markers);
                current.Series = series;
            }
            if ((x - first) / slice != sliceNo) {
                flush();
                sliceNo = (x - first) / slice;
            }
            inSlice.push_back({QPointF(static_cast<qreal>(x), y), index});
            lastY = y;
        }
        close();
    }
    if (!failedAt.isEmpty()) {
        failed->replace(failedAt);
        attach(failed);
    } else {
        delete failed;
    }
    // Added in one go at the end, with the legend's markers fixed once.
    pending.insert(pending.begin(), shades.begin(), shades.end());
    for (auto* series : pending) {
        chart.addSeries(series);
        series->attachAxis(xAxis);
        series->attachAxis(yAxis);
    }
    for (auto* series : unlisted) {
        for (auto* marker : chart.legend()->markers(series))
            marker->setVisible(false);
    }
    if (layoutOut != nullptr) *layoutOut = layout;
    return made;
}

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
