// How the chart reads a trend: which mark a point gets, which page ends the rank axis
// labels, how the time axis writes its ticks, when a range is drawn as days rather than
// runs and what a day holds, and the names the legend shows. Plain rules, so that the
// window's chart only draws what they say.
#pragma once

#include "core/history/trend.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex {

enum class TrendMark {
    Rank,    // on the goods' line at its rank
    Bottom,  // on the line at the "not in the first N pages" edge
    Failed,  // a logged run that did not read every page: a gap with a marker
    Unlogged // a run grouped from sightings older than the run log: its outcome is not
             // known, so it is neither a failure nor a gap; the line passes it by
};

TrendMark MarkOf(const TTrend& trend, const TTrendPoint& point);

// The pages whose ends the rank axis labels, at most maxLabels of them: every page while
// they fit, else every 2nd, 5th, 10th, 20th, 50th ... page.
std::vector<int> RankAxisPages(int pages, int maxLabels);

// The time axis' label format (Qt's date-time format) for ticks spread evenly over
// spanDays: the coarsest that still tells every two ticks apart.
std::string TimeAxisFormat(double spanDays, int ticks);

// More runs than this in view are drawn as days (best, median and worst of each day).
inline constexpr std::size_t kMostSingleRuns = 600;
bool DrawAsDays(std::size_t runsInView);

struct TTrendDay {
    TDateTime Day = 0; // midnight
    double Best = 0;   // the smallest rank of the day
    double Median = 0;
    double Worst = 0; // the largest; bottomRank when a complete run missed the goods
    int Runs = 0;     // the runs that gave the goods a rank or the bottom edge
};

// Per calendar day in [from, to), the goods' points that have a place on its line (Rank,
// and Bottom at bottomRank). Days without such a point are left out.
std::vector<TTrendDay> TrendDays(const TTrend& trend, std::size_t goods, double bottomRank,
                                 TDateTime from, TDateTime to);

// The first maxChars characters of a UTF-8 text, with "…" in place of the last one kept
// when the text is longer.
std::string ElideText(std::string_view utf8, std::size_t maxChars);

// The legend's name of a goods: its name (else its id), elided to 16 characters.
std::string TrendGoodsLabel(const TTrendGoods& goods);

// The chart's CSV, in the grid's words: 时间, 商品编号, 商品名, 排名, 页码, 状态.
std::vector<std::string> TrendExportTitles();
std::string TrendExportLine(const TTrend& trend, const TTrendPoint& point);

} // namespace sorvex
