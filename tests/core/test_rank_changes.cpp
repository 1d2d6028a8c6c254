// Rank over time end to end: a scripted sequence of searches against the fake marketplace
// (goods climbing, falling, dropping out, a run with a failed page, a stopped run) on a
// real database file, then the run log, the previous ranks, the dropped goods, the change
// alert and the trend states; and a file whose sightings predate the run log.
#include "core/history/run_log.h"
#include "core/history/trend.h"
#include "ranked_scenario.h"
#include "search_run_rig.h"

#include <gtest/gtest.h>

#include <map>

namespace sorvex {
namespace {

constexpr const char* kOwn = test::kRankedOwn;
constexpr const char* kKeyword = test::kRankedKeyword;

struct Row {
    std::string GoodId;
    std::optional<std::int32_t> PrevGoodIdx;
    std::string RankChange;
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Row& r) {
    return out << r.GoodId << "/" << (r.PrevGoodIdx ? std::to_string(*r.PrevGoodIdx) : "null")
               << "/" << r.RankChange;
}

class RankChangesRun : public test::SearchRunTest {
protected:
    RankChangesRun() { runSettings.rankDropAlert = 5; }

    void SetUp() override {
        SearchRunTest::SetUp();
        Serve({});
    }

    // One search of the keyword with a page limit of 3; returns its own rows.
    std::vector<Row> Search(const std::map<std::string, int>& own, int failedPage = 0,
                            bool stopAfterPageOne = false) {
        auto scenario = test::RankedScenario(own);
        if (failedPage > 0) {
            test::FakeFault fault;
            fault.status = 500;
            scenario.Find(kKeyword)->pageFaults[failedPage] = fault;
        }
        market->SetScenario(scenario);
        market->ClearRequests();
        keywordView.wangWang.SetText(kOwn);
        keywordView.keyWord.SetText(kKeyword);
        keywordView.maxPage.SetText("3");
        view.reminders.clear();
        view.droppedShown.clear();
        onPump = [this, stopAfterPageOne] {
            // Page 1 holds A's row: the stop comes once it is parsed, before page 2.
            if (stopAfterPageOne && !state.StopRequested && !list.rows.empty()) {
                run->RequestStop();
            }
        };
        run->Start();
        std::vector<Row> rows;
        for (const auto& r : list.rows)
            rows.push_back({r.GoodId, r.PrevGoodIdx, r.RankChange});
        return rows;
    }
};

TEST_F(RankChangesRun, ScriptedSequenceOfRuns) {
    // 1. The first run: nothing to compare with.
    EXPECT_EQ(Search({{"A", 8}, {"B", 3}, {"C", 11}}),
              (std::vector<Row>{{"B", {}, ""}, {"A", {}, ""}, {"C", {}, ""}}));
    ASSERT_EQ(view.droppedShown.size(), 1u);
    EXPECT_TRUE(view.droppedShown[0].compared);
    EXPECT_FALSE(view.droppedShown[0].hadPreviousRun);
    EXPECT_EQ(view.reminders.size(), 1u);

    // 2. A climbs, B falls 9 places (past the threshold of 5), C drops out.
    EXPECT_EQ(Search({{"A", 2}, {"B", 12}}), (std::vector<Row>{{"A", 8, "↑6"}, {"B", 3, "↓9"}}));
    ASSERT_EQ(view.droppedShown.size(), 1u);
    EXPECT_EQ(view.droppedShown[0].dropped, (std::vector<TRankMove>{{"C", "钢琴 C", 11, 0}}));
    ASSERT_EQ(view.reminders.size(), 2u);
    EXPECT_EQ(view.reminders[1].Title, "排名变化提醒");
    // The change, then why from the two runs' shelves: A, the seller's other goods, climbed
    // from 8 to 2 past B.
    const std::string& text = view.reminders[1].Text;
    const auto lineEnd = text.find('\n');
    ASSERT_NE(lineEnd, std::string::npos) << text;
    EXPECT_EQ(text.substr(0, lineEnd),
              "亲，搜索“钢琴”：“钢琴 B”从第3名降到第12名；“钢琴 C”掉出前3页（原第11名）。");
    EXPECT_TRUE(text.substr(lineEnd + 1).starts_with("可能原因：“钢琴 B”：")) << text;
    EXPECT_NE(text.find("你的另一宝贝“钢琴 A”排到了它前面（第2名）"), std::string::npos) << text;
    EXPECT_EQ(view.reminders[1].Kind, 6);

    // 3. Page 2 fails: ranks still compare with run 2, but B's absence means nothing and
    // no alert is raised.
    EXPECT_EQ(Search({{"A", 1}, {"B", 6}}, 2), (std::vector<Row>{{"A", 2, "↑1"}}));
    ASSERT_EQ(view.droppedShown.size(), 1u);
    EXPECT_FALSE(view.droppedShown[0].compared);
    EXPECT_EQ(view.reminders.size(), 1u);

    // 4. Stopped after page 1: no summary, no reminder, no comparison.
    Search({{"A", 3}, {"B", 9}}, 0, true);
    EXPECT_TRUE(view.droppedShown.empty());
    EXPECT_TRUE(view.reminders.empty());

    // 5. Complete again: compared with run 2, the last complete one.
    EXPECT_EQ(Search({{"A", 4}, {"B", 5}, {"C", 7}}),
              (std::vector<Row>{{"A", 2, "↓2"}, {"B", 12, "↑7"}, {"C", {}, "新"}}));
    EXPECT_TRUE(view.droppedShown[0].dropped.empty());
    EXPECT_EQ(view.reminders.size(), 1u); // a fall of 2 is under the threshold

    // The run log, one row per keyword search.
    const auto runs = ReadSearchRuns(store.Analysis(), {});
    ASSERT_EQ(runs.size(), 5u);
    struct Expected {
        int pagesRead;
        std::vector<std::int32_t> failed;
        bool stopped;
        int entries;
        int own;
        int best;
    };
    // Run 3: page 2 failed and counted as 44 entries, so page 3 was asked at the offset of
    // 44 entries a page, past the goods: the page served says it is page 12, and is not
    // read either. Run 4: stopped after page 1.
    const std::vector<Expected> expected = {
        {3, {}, false, 12, 3, 3}, {3, {}, false, 12, 2, 2}, {1, {2, 3}, false, 4, 1, 1},
        {1, {}, true, 4, 1, 3},   {3, {}, false, 12, 3, 4},
    };
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(runs[i].UserName, kOwn);
        EXPECT_EQ(runs[i].KeyWord, kKeyword);
        EXPECT_EQ(runs[i].PageLimit, 3);
        EXPECT_EQ(runs[i].PagesRead, expected[i].pagesRead);
        EXPECT_EQ(runs[i].PagesFailed, expected[i].failed);
        EXPECT_EQ(runs[i].Stopped, expected[i].stopped);
        EXPECT_FALSE(runs[i].RecordFailed);
        EXPECT_EQ(runs[i].OwnCount, expected[i].own);
        EXPECT_EQ(runs[i].BestRank, expected[i].best);
        EXPECT_EQ(runs[i].EntriesRead, expected[i].entries);
        EXPECT_LE(runs[i].StartTime, runs[i].EndTime);
    }

    // The trend of goods B and C, run by run.
    TTrendQuery query;
    query.KeyWord = kKeyword;
    query.UserName = kOwn;
    const auto trend = LoadTrend(store.Analysis(), query);
    std::map<std::string, std::vector<std::string>> states;
    for (const auto& p : trend.Points) {
        states[trend.Goods[p.Goods].GoodId].push_back(
            std::string(TrendStateText(p.State)) +
            (p.State == TrendState::Seen ? ":" + std::to_string(p.GoodIdx) : ""));
    }
    using V = std::vector<std::string>;
    EXPECT_EQ(states["A"], (V{"seen:8", "seen:2", "seen:1", "seen:3", "seen:4"}));
    EXPECT_EQ(states["B"], (V{"seen:3", "seen:12", "unknown", "unknown", "seen:5"}));
    EXPECT_EQ(states["C"], (V{"seen:11", "not-found", "unknown", "unknown", "seen:7"}));
}

// The change alert's threshold: a fall of 9 places, run by a rig set as each case says.
struct AlertSetting {
    const char* rule;
    int rankDrop;
    std::size_t alerts;
};

void PrintTo(const AlertSetting& setting, std::ostream* out) { *out << setting.rule; }

class RankChangesAlert : public RankChangesRun, public ::testing::WithParamInterface<AlertSetting> {
protected:
    RankChangesAlert() { runSettings.rankDropAlert = GetParam().rankDrop; }
};

TEST_P(RankChangesAlert, FollowsTheSetting) {
    Search({{"A", 2}});
    Search({{"A", 11}});
    std::size_t alerts = 0;
    for (const auto& reminder : view.reminders)
        alerts += reminder.Title == "排名变化提醒";
    EXPECT_EQ(alerts, GetParam().alerts);
}

INSTANTIATE_TEST_SUITE_P(Thresholds, RankChangesAlert,
                         ::testing::Values(AlertSetting{"threshold_reached", 9, 1},
                                           AlertSetting{"threshold_missed", 10, 0},
                                           AlertSetting{"zero_turns_it_off", 0, 0}),
                         [](const auto& info) { return std::string(info.param.rule); });

TEST_F(RankChangesRun, OldSightingsWithoutRunLogTrendAsUnknownAndGiveNoPreviousRank) {
    // Sightings an earlier version stored: no run log rows at all.
    // Seconds apart here, so only the rank that does not grow tells the two runs apart.
    Search({{"A", 7}});
    Search({{"A", 5}});
    store.Recording().Exec("DELETE FROM SearchRuns");
    // A search now has no complete run to compare with.
    EXPECT_EQ(Search({{"A", 2}}), (std::vector<Row>{{"A", {}, ""}}));
    TTrendQuery query;
    query.KeyWord = kKeyword;
    const auto trend = LoadTrend(store.Analysis(), query);
    ASSERT_EQ(trend.Runs.size(), 3u);
    EXPECT_FALSE(trend.Runs[0].Logged);
    EXPECT_FALSE(trend.Runs[1].Logged);
    EXPECT_TRUE(trend.Runs[2].Complete);
    std::vector<std::string> ranks;
    for (const auto& p : trend.Points)
        ranks.push_back(std::to_string(p.GoodIdx));
    EXPECT_EQ(ranks, (std::vector<std::string>{"7", "5", "2"}));
}

// A goods whose rank always swings by 8 between runs: a fall of 8 is its usual noise, a
// fall of 9 is news (threshold 5, every run complete).
TEST_F(RankChangesRun, AFallAlertsOnlyBeyondTheGoodsNoiseBand) {
    struct Step {
        int rankOfB;
        bool alert;
    };
    const Step steps[] = {{3, false}, {11, true}, {3, false}, {11, false}, {3, false}, {12, true}};
    int n = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(++n);
        Search({{"A", 1}, {"B", step.rankOfB}});
        bool alerted = false;
        for (const auto& r : view.reminders)
            alerted = alerted || r.Title == "排名变化提醒";
        EXPECT_EQ(alerted, step.alert);
    }
    // The trend gives the same band over its complete runs (steps of 8 and one of 9).
    TTrendQuery query;
    query.KeyWord = kKeyword;
    query.UserName = kOwn;
    const auto trend = LoadTrend(store.Analysis(), query);
    ASSERT_EQ(trend.Goods.size(), 2u);
    EXPECT_EQ(trend.Goods[0].Band, 0); // A never moved
    EXPECT_EQ(trend.Goods[1].Band, 9);
}

} // namespace
} // namespace sorvex
