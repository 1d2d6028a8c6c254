/*
 * Turns a trend into what the chart draws and exports. MarkOf maps each point's state and run kind
 * to a mark, which TrendDays and TrendExportLine both use. The other functions choose the rank
 * axis labels, the time-axis format, when to group runs into days, and the legend text.
 */
#include "core/history/trend_view.h"

#include "core/history/result_format.h"

#include <algorithm>
#include <cmath>

namespace sorvex {

TrendMark MarkOf(const TTrend& trend, const TTrendPoint& point) {
    switch (point.State) {
    case TrendState::Seen:
        return TrendMark::Rank;
    case TrendState::NotFound:
        return TrendMark::Bottom;
    case TrendState::Unknown:
        break;
    }
    // Unknown splits by run kind: a logged run that left the goods unknown failed, while a grouped
    // run is only unlogged.
    return trend.Runs[point.Run].Logged ? TrendMark::Failed : TrendMark::Unlogged;
}

std::vector<int> RankAxisPages(int pages, int maxLabels) {
    maxLabels = std::max(1, maxLabels);
    // 1, 2, 5, 10, 20, 50 ...
    int step = 1;
    // For example, with 120 pages and 10 labels, power 1 tries steps 2 (60 labels), 5 (24) and 10
    // (12). Power 10 then tries 20 (6 labels), so the step is 20 and the labels are 20, 40 ...
    // 120.
    for (int power = 1; pages / step > maxLabels; power *= 10) {
        for (const int base : {2, 5, 10}) {
            step = base * power;
            if (pages / step <= maxLabels) break;
        }
    }
    std::vector<int> labelled;
    for (int page = step; page <= pages; page += step)
        labelled.push_back(page);
    return labelled;
}

std::string TimeAxisFormat(double spanDays, int ticks) {
    // step is the days between ticks, and a single tick divides by 1. For example, 2 days over 5
    // ticks puts ticks 0.5 days apart, which gives "MM-dd HH:mm".
    const double step = spanDays / std::max(1, ticks - 1);
    constexpr double kMinute = 1.0 / 1440;
    if (step >= 1) return spanDays > 365 ? "yyyy-MM-dd" : "MM-dd";
    if (step >= kMinute) return spanDays >= 1 ? "MM-dd HH:mm" : "HH:mm";
    return "HH:mm:ss";
}

bool DrawAsDays(std::size_t runsInView) {
    return runsInView > kMostSingleRuns;
}

std::vector<TTrendDay> TrendDays(const TTrend& trend, std::size_t goods, double bottomRank,
                                 TDateTime from, TDateTime to) {
    std::vector<TTrendDay> days;
    std::vector<double> ranks;
    // With an even count the median averages the two middle ranks, so ranks 3, 5, 8 and 10 give
    // 6.5.
    auto close = [&] {
        if (ranks.empty()) return;
        std::sort(ranks.begin(), ranks.end());
        TTrendDay& day = days.back();
        day.Best = ranks.front();
        day.Worst = ranks.back();
        const std::size_t n = ranks.size();
        day.Median = n % 2 == 1 ? ranks[n / 2] : (ranks[n / 2 - 1] + ranks[n / 2]) / 2;
        day.Runs = static_cast<int>(n);
        ranks.clear();
    };
    // Points come by run, and runs by start time: one pass, one day at a time.
    for (const auto& point : trend.Points) {
        if (point.Goods != goods) continue;
        const TDateTime start = trend.Runs[point.Run].StartTime;
        // The window is half-open, so a run starting exactly at to is left out.
        if (start < from || start >= to) continue;
        const TrendMark mark = MarkOf(trend, point);
        if (mark != TrendMark::Rank && mark != TrendMark::Bottom) continue;
        // Taking the floor of the day-count time gives that day's midnight, which keys the
        // grouping.
        const TDateTime day = std::floor(start);
        if (days.empty() || days.back().Day != day) {
            close();
            days.emplace_back().Day = day;
        }
        ranks.push_back(mark == TrendMark::Rank ? point.GoodIdx : bottomRank);
    }
    close();
    return days;
}

std::string ElideText(std::string_view utf8, std::size_t maxChars) {
    // Character starts: every byte that is not a continuation byte.
    std::size_t chars = 0;
    std::size_t cut = utf8.size(); // where the (maxChars - 1)th character ends
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted as starts.
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;
        if (chars + 1 == maxChars) cut = i;
        // Stops once maxChars + 1 starts are counted, so a long text is not scanned to its end.
        if (++chars > maxChars) break;
    }
    // A text of exactly maxChars characters comes back whole.
    if (chars <= maxChars) return std::string(utf8);
    // With maxChars 0 the cut is never set, so a non-empty text comes back empty rather than as a
    // lone ellipsis.
    if (maxChars == 0) return {};
    return std::string(utf8.substr(0, cut)) + "…";
}

std::string TrendGoodsLabel(const TTrendGoods& goods) {
    constexpr std::size_t kLegendChars = 16;
    return ElideText(goods.GoodName.empty() ? goods.GoodId : goods.GoodName, kLegendChars);
}

std::vector<std::string> TrendExportTitles() {
    return {"时间", "商品编号", "商品名", "排名", "页码", "状态"};
}

std::string TrendExportLine(const TTrend& trend, const TTrendPoint& point) {
    const TTrendRun& run = trend.Runs[point.Run];
    const TTrendGoods& goods = trend.Goods[point.Goods];
    std::string rank, page, state;
    switch (MarkOf(trend, point)) {
    case TrendMark::Rank:
        rank = std::to_string(point.GoodIdx);
        page = std::to_string(point.PageIdx);
        state = "找到";
        break;
    case TrendMark::Bottom:
        // Bottom names the run's PagesRead as the depth in which the goods was not found.
        state = "未进前" + std::to_string(run.PagesRead) + "页";
        break;
    case TrendMark::Failed:
        state = "搜索未读完";
        break;
    case TrendMark::Unlogged:
        state = "早期记录，未找到";
        break;
    }
    return CsvLine({CsvDateTimeText(DateTimeToText(run.StartTime)), goods.GoodId, goods.GoodName,
                    rank, page, state});
}

} // namespace sorvex
