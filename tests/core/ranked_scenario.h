// The marketplace the rank-change and alert tests script their runs against: one keyword
// of 12 goods, 4 a page, with the seller's goods at the ranks a step asks for.
#pragma once

#include "support/fake_scenario.h"

#include <map>
#include <string>

namespace sorvex::test {

inline constexpr const char* kRankedOwn = "琴行";
inline constexpr const char* kRankedKeyword = "钢琴";

// Own goods id -> rank; every other place holds a competitor's goods.
inline FakeScenario RankedScenario(const std::map<std::string, int>& own) {
    FakeScenario scenario;
    auto& k = scenario.AddKeyword(kRankedKeyword, 4);
    std::map<int, std::string> at;
    for (const auto& [id, rank] : own)
        at[rank] = id;
    for (int rank = 1; rank <= 12; ++rank) {
        const auto it = at.find(rank);
        k.Add(it != at.end() ? Good(it->second, kRankedOwn, "钢琴 " + it->second)
                             : Good(std::to_string(9000 + rank), "别家"));
    }
    return scenario;
}

} // namespace sorvex::test
