// A goods' noise band: how far its rank moves between consecutive complete runs of a
// keyword when nothing happened to it. A fall within the band is the marketplace's usual
// shuffle, not news; the change alerts and the trend read it.
#pragma once

#include "core/history/run_log.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sorvex {

// How many of the latest complete runs a band is taken over.
inline constexpr int kNoiseBandRuns = 20;

// The band from a goods' ranks in consecutive complete runs, oldest first (0: the run did
// not see it): the 90th percentile (nearest rank) of the absolute change between
// neighbouring runs that both saw it; 0 without such a pair.
std::int32_t NoiseBand(const std::vector<std::int32_t>& ranks);

// The band of every goods the runs saw, from what each run saw (oldest first).
std::map<std::string, std::int32_t> NoiseBands(const std::vector<TRunRanks>& runs);

} // namespace sorvex
