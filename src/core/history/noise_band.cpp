/*
 * Builds noise bands. NoiseBands lines each goods' ranks up by run, with 0 where a run missed it.
 * NoiseBand then takes the nearest-rank 90th percentile of the steps between neighbouring seen
 * ranks.
 */
#include "core/history/noise_band.h"

#include <algorithm>
#include <cstdlib>

namespace sorvex {

std::int32_t NoiseBand(const std::vector<std::int32_t>& ranks) {
    std::vector<std::int32_t> steps;
    for (std::size_t i = 1; i < ranks.size(); ++i) {
        // A pair in which either run missed the goods is skipped: ranks 5, 0, 9 give no step at
        // all.
        if (ranks[i - 1] > 0 && ranks[i] > 0) steps.push_back(std::abs(ranks[i] - ranks[i - 1]));
    }
    if (steps.empty()) return 0;
    std::sort(steps.begin(), steps.end());
    // Nearest rank: the smallest step that at least 90% of the steps do not exceed.
    const std::size_t at = (steps.size() * 9 + 9) / 10; // ceil(0.9 n), 1-based
    return steps[at - 1];
}

std::map<std::string, std::int32_t> NoiseBands(const std::vector<TRunRanks>& runs) {
    std::map<std::string, std::vector<std::int32_t>> ranks;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        for (const auto& [id, rank] : runs[r].ByGoods) {
            auto& series = ranks[id];
            // Pads the series to one slot per run with zeros the first time a goods appears; later
            // calls change nothing.
            series.resize(runs.size(), 0);
            series[r] = rank.GoodIdx;
        }
    }
    std::map<std::string, std::int32_t> bands;
    for (const auto& [id, series] : ranks)
        bands[id] = NoiseBand(series);
    return bands;
}

} // namespace sorvex
