/*
 * Builds a trend store in one transaction, oldest day first. In each run every goods takes a
 * random step, and those within the page limit are written to TopInfo in rank order. The run
 * itself then goes to the run log with its own count and best rank. The generator is seeded from
 * the options, so the same seed gives the same ranks.
 */
#include "support/trend_db_generator.h"

#include "core/history/run_log.h"
#include "core/store/rank_store.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

namespace sorvex::test {

TTrendDbContents GenerateTrendDb(const std::string& programDir, const TTrendDbOptions& o) {
    RankStore store(programDir);
    if (!store.OpenRankStore()) throw std::runtime_error(store.OpenError());
    SqliteDb& db = store.Recording();
    TTrendDbContents contents;
    std::mt19937_64 random(o.Seed);
    const int limit = o.PageLimit * o.PageSize;
    // Each goods wanders around a place of its own, which itself drifts slowly.
    std::vector<double> rank(static_cast<std::size_t>(o.Goods));
    std::vector<double> home(static_cast<std::size_t>(o.Goods));
    for (int g = 0; g < o.Goods; ++g) {
        contents.GoodIds.push_back(std::to_string(520000000001LL + g));
        // Homes are spread by the fractional part of g × 0.37. With the default limit of 5 × 44 =
        // 220, goods 0, 1 and 2 start near ranks 4, 61 and 118.
        home[static_cast<std::size_t>(g)] = 4 + (g * 0.37 - std::floor(g * 0.37)) * limit * 0.7;
        rank[static_cast<std::size_t>(g)] = home[static_cast<std::size_t>(g)];
    }
    const TDateTime end = o.End != 0 ? o.End : TodayDate();
    auto insert =
        db.Prepare("insert into TopInfo(SearchId, KeyWord, SearchType, SortType, "
                   "DateTime, GoodId, GoodName, UserName, GoodIdx, PageIdx, price, "
                   "SaleCount, BucketID, BucketCell) values(0,?,0,0,?,?,?,?,?,?,?,?,3,79)");
    std::normal_distribution<double> step(0, 2.5);
    std::uniform_real_distribution<double> chance(0, 1);
    db.Exec("begin transaction");
    for (int day = o.Days - 1; day >= 0; --day) {
        // day counts back from End, so SkippedDay 4 leaves out the fourth day before the last.
        // Because the check needs a positive value, 0 skips nothing.
        if (o.SkippedDay > 0 && day == o.SkippedDay) continue;
        for (int r = 0; r < o.RunsPerDay; ++r) {
            // TDateTime counts days, so with 24 runs a day, run r starts at r hours and 15 minutes
            // past midnight.
            const TDateTime start = end - day + (r + 0.25) / o.RunsPerDay;
            TSearchRunLog run;
            run.StartTime = start;
            run.EndTime = start + 20.0 / 86400;
            run.UserName = o.UserName;
            run.KeyWord = o.KeyWord;
            run.PageLimit = o.PageLimit;
            run.PagesRead = o.PageLimit;
            run.EntriesRead = limit;
            ++contents.Runs;
            // Runs is counted before the test, so with FailedEvery 37 the 37th, 74th and later
            // multiples lose page 2.
            const bool failedRun = o.FailedEvery > 0 && contents.Runs % o.FailedEvery == 0;
            const int failedPage = 2;
            if (failedRun) run.PagesFailed = {failedPage};
            std::vector<std::pair<int, int>> seen; // rank, goods
            for (int g = 0; g < o.Goods; ++g) {
                double& x = rank[static_cast<std::size_t>(g)];
                double& h = home[static_cast<std::size_t>(g)];
                h = std::clamp(h + step(random) * 0.3, 1.0, limit * 0.9);
                // The rank is pulled a fifth of the way toward home, plus noise. A goods sent to
                // limit + 20 is left out of that run and drifts back in over the next ones.
                x = std::clamp(x + 0.2 * (h - x) + step(random), 1.0, limit + 40.0);
                if (chance(random) < 0.01) x = limit + 20; // an occasional drop past the limit
                const int at = static_cast<int>(std::lround(x));
                const int page = (at - 1) / o.PageSize + 1;
                // With 44 per page, rank 44 falls on page 1 and rank 45 on page 2.
                if (at > limit || (failedRun && page == failedPage)) continue;
                seen.push_back({at, g});
            }
            // Pairs sort by rank, and equal ranks sort by goods index. The first pair then gives
            // BestRank.
            std::sort(seen.begin(), seen.end());
            for (std::size_t i = 0; i < seen.size(); ++i) {
                const auto [at, g] = seen[i];
                const std::string& id = contents.GoodIds[static_cast<std::size_t>(g)];
                insert.Reset();
                insert.Bind(1, o.KeyWord).BindDateTime(2, start + (1.0 + i) / 86400);
                insert.Bind(3, id).Bind(4, o.KeyWord + " 款" + std::to_string(g + 1));
                insert.Bind(5, o.UserName).Bind(6, at).Bind(7, (at - 1) / o.PageSize + 1);
                insert.Bind(8, 199.0 + g * 50).Bind(9, 30 + g * 7 + r);
                insert.Run();
                ++contents.Sightings;
            }
            run.OwnCount = static_cast<std::int32_t>(seen.size());
            run.BestRank = seen.empty() ? 0 : seen.front().first;
            WriteSearchRun(db, run);
        }
    }
    // The insert is reset once more so its last step is done with before the commit.
    insert.Reset();
    db.Exec("commit transaction");
    return contents;
}

} // namespace sorvex::test
