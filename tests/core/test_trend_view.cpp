// The chart's reading of a trend: marks, the rank axis' labels, the time axis' format,
// days in place of runs, elided names and the chart's CSV.
#include "core/history/result_format.h"
#include "core/history/trend_view.h"

#include <gtest/gtest.h>

namespace sorvex {
namespace {

// Runs at the given start times (logged and complete unless said otherwise), one goods.
struct TrendBuilder {
    // The trend under construction: each Run call appends one run, and Seen or Missed also appends
    // one point that refers to that run by index.
    TTrend trend;
    // A single goods entry, whose first two fields reappear as the id and name in the exported
    // lines.
    TrendBuilder() { trend.Goods.push_back({"100", "钢琴", "琴行"}); }
    std::size_t Run(TDateTime start, bool logged = true, bool complete = true) {
        TTrendRun run;
        run.StartTime = start;
        run.EndTime = start;
        run.Logged = logged;
        // An unlogged run is never complete, whatever the argument says.
        run.Complete = logged && complete;
        run.PagesRead = 3;
        trend.Runs.push_back(run);
        // The new run's index, which a point stores in its Run field.
        return trend.Runs.size() - 1;
    }
    void Seen(TDateTime start, int rank) {
        TTrendPoint p;
        p.Run = Run(start);
        p.State = TrendState::Seen;
        p.GoodIdx = rank;
        // Pages hold 44 results: rank 50 falls on (50 - 1) / 44 + 1 = page 2, which the export
        // test expects.
        p.PageIdx = (rank - 1) / 44 + 1;
        trend.Points.push_back(p);
    }
    void Missed(TDateTime start, TrendState state, bool logged = true) {
        TTrendPoint p;
        // Only a NotFound miss comes from a complete run; an Unknown miss comes from an incomplete
        // run, logged or not as the caller says.
        p.Run = Run(start, logged, state == TrendState::NotFound);
        p.State = state;
        trend.Points.push_back(p);
    }
};

TEST(TrendView, MarkTellsFailedRunsFromRunsOlderThanTheLog) {
    TrendBuilder b;
    // Four runs on four distinct days: a seen point is marked by its rank, NotFound at the bottom,
    // Unknown on a logged run as Failed, and Unknown on an unlogged run as Unlogged.
    b.Seen(1, 5);
    b.Missed(2, TrendState::NotFound);
    b.Missed(3, TrendState::Unknown, true);
    b.Missed(4, TrendState::Unknown, false);
    const TrendMark expected[] = {TrendMark::Rank, TrendMark::Bottom, TrendMark::Failed,
                                  TrendMark::Unlogged};
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(MarkOf(b.trend, b.trend.Points[i]), expected[i]) << i;
}

TEST(TrendView, RankAxisPagesThinOutToWhatFits) {
    struct Case {
        const char* rule;
        int pages, maxLabels;
        std::vector<int> expected;
    } cases[] = {
        {"every page while they fit", 3, 10, {1, 2, 3}},
        {"exactly as many as fit", 10, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"one too many: every 2nd", 11, 10, {2, 4, 6, 8, 10}},
        {"73 pages in 12 labels: every 10th", 73, 12, {10, 20, 30, 40, 50, 60, 70}},
        {"every 5th", 30, 6, {5, 10, 15, 20, 25, 30}},
        {"deep: every 50th", 300, 8, {50, 100, 150, 200, 250, 300}},
        {"no room still labels a page", 5, 0, {5}},
        {"no pages", 0, 10, {}},
    };
    // Labels are multiples of a step, and the cases show steps of 1, 2, 5, 10 and 50: 73 pages at
    // step 5 would need 14 labels, more than 12, so step 10 gives 7; with no room at all only the
    // last page is labelled.
    for (const auto& c : cases)
        EXPECT_EQ(RankAxisPages(c.pages, c.maxLabels), c.expected) << c.rule;
    // Never more labels than asked for, whatever the depth.
    for (int pages = 1; pages < 2000; pages += 7) {
        const auto labels = RankAxisPages(pages, 12);
        EXPECT_LE(labels.size(), 12u) << pages;
        EXPECT_FALSE(labels.empty()) << pages;
    }
}

TEST(TrendView, TimeAxisFormatTellsEveryTickApart) {
    struct Case {
        const char* rule;
        double spanDays;
        int ticks;
        const char* expected;
    } cases[] = {
        {"a year of ticks a day or more apart: dates", 365, 8, "MM-dd"},
        {"ticks exactly a day apart: dates", 7, 8, "MM-dd"},
        {"four days in 8 ticks would repeat dates: hours", 4, 8, "MM-dd HH:mm"},
        {"within a day: the time alone", 0.5, 8, "HH:mm"},
        {"ticks under a minute apart: seconds", 3.0 / 1440, 8, "HH:mm:ss"},
        {"over a year: the year too", 700, 8, "yyyy-MM-dd"},
    };
    // Ticks split the span into ticks - 1 gaps: 7 days over 8 ticks gives gaps of exactly one day,
    // 4 days gives gaps of about 0.57 day where dates would repeat, and 3 minutes gives gaps of
    // about 26 seconds.
    for (const auto& c : cases)
        EXPECT_EQ(TimeAxisFormat(c.spanDays, c.ticks), c.expected) << c.rule;
}

TEST(TrendView, DaysHoldBestMedianAndWorstOfTheirRuns) {
    TrendBuilder b;
    // A whole day number, so the fractions added below are times within that day.
    const TDateTime day = 46000;
    b.Seen(day + 0.1, 9);
    b.Seen(day + 0.2, 3);
    b.Seen(day + 0.3, 5);
    b.Missed(day + 0.4, TrendState::Unknown, true); // a failed run has no place in the day
    b.Seen(day + 1.1, 7);
    b.Missed(day + 1.2, TrendState::NotFound);       // counts at the bottom edge
    b.Missed(day + 3.5, TrendState::Unknown, false); // a day with no placed point: left out
    b.Seen(day + 4.5, 2);
    b.Seen(day + 9.5, 1); // outside the range
    // The range runs from day to day + 9, so the run at day + 9.5 is left out; 140 is the rank
    // given to a NotFound point at the bottom edge, as days[1].Worst shows.
    const auto days = TrendDays(b.trend, 0, 140, day, day + 9);
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(days[0].Day, day);
    // Day 0 ranks 9, 3 and 5 sort to 3, 5, 9: best 3, median 5, worst 9, and the failed run is not
    // counted among its 3 runs.
    EXPECT_EQ(days[0].Best, 3);
    EXPECT_EQ(days[0].Median, 5);
    EXPECT_EQ(days[0].Worst, 9);
    EXPECT_EQ(days[0].Runs, 3);
    EXPECT_EQ(days[1].Day, day + 1);
    EXPECT_EQ(days[1].Best, 7);
    // Day 1 holds 7 and 140, so the median is (7 + 140) / 2 = 73.5.
    EXPECT_EQ(days[1].Median, (7 + 140) / 2.0); // an even count: between the middle two
    EXPECT_EQ(days[1].Worst, 140);
    EXPECT_EQ(days[2].Day, day + 4);
    EXPECT_EQ(days[2].Runs, 1);
    // A range with no runs in it yields no days.
    EXPECT_TRUE(TrendDays(b.trend, 0, 140, day + 5, day + 9).empty());
}

TEST(TrendView, DrawAsDaysPastTheSingleRunLimit) {
    // The limit itself still draws single runs; only a count above it switches to days, and zero
    // runs never do.
    EXPECT_FALSE(DrawAsDays(kMostSingleRuns));
    EXPECT_TRUE(DrawAsDays(kMostSingleRuns + 1));
    EXPECT_FALSE(DrawAsDays(0));
}

TEST(TrendView, ElideMarksTheCutAndCountsCharactersNotBytes) {
    struct Case {
        const char* rule;
        const char* text;
        std::size_t maxChars;
        const char* expected;
    } cases[] = {
        {"short texts stay whole", "钢琴", 16, "钢琴"},
        {"exactly the limit stays whole", "一二三四", 4, "一二三四"},
        {"one over: the last kept becomes the ellipsis", "一二三四五", 4, "一二三…"},
        {"mixed widths", "ab钢琴cd", 3, "ab…"},
        {"empty", "", 5, ""},
        {"a limit of one", "钢琴", 1, "…"},
        {"a limit of none", "钢琴", 0, ""},
    };
    // The limit counts characters, and the ellipsis takes one of them: "ab钢琴cd" at 3 keeps "ab"
    // plus the ellipsis.
    for (const auto& c : cases)
        EXPECT_EQ(ElideText(c.text, c.maxChars), c.expected) << c.rule;
    // Two goods whose names share their first 16 characters no longer read the same once
    // the id is added elsewhere, and both show that they were cut.
    const std::string common = "雅马哈电钢琴88键重锤专业考级成人初学者";
    // The label uses neither the id nor the shop when a name is present; it is the name cut to 16
    // characters, and with an empty name the id stands in.
    const auto label = TrendGoodsLabel({"1", common + "黑色", "店"});
    EXPECT_EQ(label, ElideText(common, 16));
    // The ellipsis is three bytes in UTF-8, so the label's last three bytes are compared.
    EXPECT_EQ(label.substr(label.size() - 3), "…");
    EXPECT_EQ(TrendGoodsLabel({"123", "", "店"}), "123");
}

TEST(TrendView, ExportSpeaksTheGridsWords) {
    TrendBuilder b;
    // Each point sits at noon on its own day; the export prints the start time to the second
    // without milliseconds, and every line ends in CR LF.
    b.Seen(46000.5, 50);
    b.Missed(46001.5, TrendState::NotFound);
    b.Missed(46002.5, TrendState::Unknown, true);
    b.Missed(46003.5, TrendState::Unknown, false);
    EXPECT_EQ(CsvLine(TrendExportTitles()), "时间,商品编号,商品名,排名,页码,状态\r\n");
    EXPECT_EQ(TrendExportLine(b.trend, b.trend.Points[0]),
              "2025-12-09 12:00:00,100,钢琴,50,2,找到\r\n");
    // A miss leaves rank and page empty; the state word tells a NotFound run, a failed logged run
    // and an unlogged run apart.
    EXPECT_EQ(TrendExportLine(b.trend, b.trend.Points[1]),
              "2025-12-10 12:00:00,100,钢琴,,,未进前3页\r\n");
    EXPECT_EQ(TrendExportLine(b.trend, b.trend.Points[2]),
              "2025-12-11 12:00:00,100,钢琴,,,搜索未读完\r\n");
    EXPECT_EQ(TrendExportLine(b.trend, b.trend.Points[3]),
              "2025-12-12 12:00:00,100,钢琴,,,早期记录，未找到\r\n");
}

} // namespace
} // namespace sorvex
