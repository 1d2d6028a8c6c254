// The noise band of a goods: the spread of its rank between consecutive complete runs.
#include "core/history/noise_band.h"

#include <gtest/gtest.h>

namespace sorvex {
namespace {

TEST(NoiseBand, NinetiethPercentileOfStepsBetweenRunsThatBothSawTheGoods) {
    std::vector<std::int32_t> swinging; // 10, 12, 10, ... 19 runs, then a jump of 30
    for (int i = 0; i < 19; ++i)
        swinging.push_back(i % 2 == 0 ? 10 : 12);
    swinging.push_back(swinging.back() + 30);
    struct Case {
        const char* rule;
        std::vector<std::int32_t> ranks;
        std::int32_t band;
    };
    const Case cases[] = {
        {"no_runs", {}, 0},
        {"one_run_has_no_step", {5}, 0},
        {"never_seen_twice_in_a_row", {5, 0, 7, 0, 9}, 0},
        {"steady", {3, 3, 3}, 0},
        {"few_steps_give_the_largest", {3, 5, 4, 10}, 6},
        {"a_run_without_it_breaks_the_pair", {3, 0, 20, 21}, 1},
        {"climbs_count_as_falls_do", {30, 10}, 20},
        {"one_outlier_in_nineteen_steps_stays_outside", swinging, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(NoiseBand(c.ranks), c.band);
    }
}

TEST(NoiseBand, PerGoodsOverRunsThatSawDifferentGoods) {
    auto runOf = [](std::map<std::string, std::int32_t> ranks) {
        TRunRanks run;
        for (const auto& [id, rank] : ranks)
            run.ByGoods[id] = {rank, (rank + 43) / 44, "宝贝" + id};
        return run;
    };
    // B is missing from the middle run, so its two sightings are no neighbours.
    const auto bands = NoiseBands(
        {runOf({{"A", 4}, {"B", 50}}), runOf({{"A", 9}}), runOf({{"A", 7}, {"B", 5}, {"C", 1}})});
    EXPECT_EQ(bands, (std::map<std::string, std::int32_t>{{"A", 5}, {"B", 0}, {"C", 0}}));
}

} // namespace
} // namespace sorvex
