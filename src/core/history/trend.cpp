/*
 * Builds a keyword's rank trend from its run log and its stored sightings. BuildTrend first drops
 * unconfirmed runs and their sightings. It then gives each remaining sighting to the logged run
 * whose span holds it, or to a run grouped from the sightings the log does not cover. Next it
 * merges both kinds of run by start time, picks the goods to show, and makes one point per run and
 * goods from the best sighting. SightingRuns, RunPlaces and the goods index carry indexes from one
 * step to the next, so the steps must run in this order. The file also writes points as CSV and
 * JSON lines.
 */
#include "core/history/trend.h"

#include "core/history/noise_band.h"
#include "core/history/result_format.h"
#include "core/store/sqlite_db.h"
#include "core/support/json_line.h"
#include "core/support/text.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>

namespace sorvex {
namespace {

constexpr double kSecondsPerDay = 86400.0;

std::string Number(std::int32_t value) {
    return std::to_string(value);
}

// A page size that fits every sighting: page p holds ranks (p-1)*size+1 .. p*size.
std::int32_t FittingPageSize(const std::vector<TSighting>& sightings) {
    std::int32_t low = 1;
    std::int32_t high = 0; // 0: no upper bound known
    for (const auto& s : sightings) {
        // A sighting without a page or rank sets no bound.
        if (s.PageIdx < 1 || s.GoodIdx < 1) continue;
        low = std::max(low, (s.GoodIdx + s.PageIdx - 1) / s.PageIdx);
        if (s.PageIdx >= 2) {
            const std::int32_t most = (s.GoodIdx - 1) / (s.PageIdx - 1);
            high = high == 0 ? most : std::min(high, most);
        }
    }
    constexpr std::int32_t kUsual = 44;
    // With only page-1 sightings there is no upper bound, so the size is 44 unless a larger rank
    // was seen on page 1. For example, rank 50 on page 1 gives 50.
    if (high == 0) return std::max(kUsual, low);
    if (high < low) return low; // sightings of differing page sizes: the smallest that fits most
    return std::clamp(kUsual, low, high);
}

} // namespace

void DropUnconfirmedRuns(std::vector<TSearchRunLog>& runs, std::vector<TSighting>& sightings) {
    std::vector<std::pair<TDateTime, TDateTime>> spans;
    for (const auto& run : runs) {
        if (run.Unconfirmed) spans.emplace_back(run.StartTime, run.EndTime);
    }
    if (spans.empty()) return;
    // Runs never overlap (one search of a directory at a time): a sighting in such a
    // span is that run's.
    std::erase_if(sightings, [&](const TSighting& s) {
        return std::any_of(spans.begin(), spans.end(), [&](const auto& span) {
            return span.first <= s.DateTime && s.DateTime <= span.second;
        });
    });
    std::erase_if(runs, [](const TSearchRunLog& run) { return run.Unconfirmed; });
}

const char* TrendStateText(TrendState state) {
    switch (state) {
    case TrendState::Seen:
        return "seen";
    case TrendState::NotFound:
        return "not-found";
    case TrendState::Unknown:
        return "unknown";
    }
    // Reached only for a value outside the three enumerators.
    return "unknown";
}

std::vector<TTrendRun> GroupOldSightings(const std::vector<const TSighting*>& sightings,
                                         std::vector<std::size_t>* runOfSighting) {
    std::vector<TTrendRun> runs;
    struct Open {
        std::size_t run;
        const TSighting* last;
    };
    // Each seller has one open run. Starting a new run for a seller replaces its entry, so a
    // sighting can only join that seller's latest run.
    std::unordered_map<std::string, Open> open; // by seller, lower case
    // Sizes the output to one run index per input sighting, and the loop writes every slot.
    if (runOfSighting != nullptr) runOfSighting->assign(sightings.size(), 0);
    for (std::size_t i = 0; i < sightings.size(); ++i) {
        const TSighting& s = *sightings[i];
        const std::string seller = LowerAscii(s.UserName);
        auto it = open.find(seller);
        bool same = false;
        if (it != open.end()) {
            const TSighting& last = *it->second.last;
            // A move back to an earlier page counts as zero pages. For example, from page 1 to
            // page 3 the limit is 5 + 2*20 = 45 seconds, turned into a fraction of a day to match
            // the day units of the DateTime difference.
            const double pages = std::max(0, s.PageIdx - last.PageIdx);
            const double limit =
                (kOldRunSamePageSeconds + pages * kOldRunSecondsPerPage) / kSecondsPerDay;
            // The rank must strictly grow, so an equal or lower rank starts a new run even within
            // the time limit.
            same = s.GoodIdx > last.GoodIdx && s.DateTime - last.DateTime <= limit;
        }
        if (same) {
            it->second.last = &s;
            runs[it->second.run].EndTime = s.DateTime;
        } else {
            TTrendRun run;
            run.StartTime = s.DateTime;
            run.EndTime = s.DateTime;
            run.UserName = s.UserName;
            runs.push_back(run);
            open[seller] = {runs.size() - 1, &s};
        }
        // At this point open[seller] is the run the sighting just joined or just started.
        if (runOfSighting != nullptr) (*runOfSighting)[i] = open[seller].run;
    }
    return runs;
}

// UserName and GoodId are not passed on, so runs of every seller are read, and the goods are
// picked later in ChooseGoods.
TRunLogFilter TrendRunFilter(const TTrendQuery& query) {
    TRunLogFilter filter;
    filter.KeyWord = query.KeyWord;
    filter.SearchType = query.SearchType;
    filter.From = query.From;
    filter.To = query.To;
    return filter;
}

namespace {

// The largest size_t marks a sighting with no logged run and can never be a valid index.
constexpr std::size_t kNoRun = static_cast<std::size_t>(-1);

// What the trend is made from: the keyword's logged runs and sightings in the range.
struct TrendInputs {
    std::vector<TSearchRunLog> Logged; // by start time
    std::vector<TSighting> Sightings;  // by time
};

// Which run each sighting belongs to: a logged run whose span holds it, else a run grouped
// from the sightings the log does not cover.
struct SightingRuns {
    std::vector<std::size_t> LoggedOf;       // per sighting: its logged run, or kNoRun
    std::vector<std::size_t> UncoveredIndex; // the sightings of no logged run, in order
    std::vector<std::size_t> OldRunOf;       // per uncovered sighting: its grouped run
    std::vector<TTrendRun> OldRuns;
};

// Where each logged and grouped run landed in TTrend::Runs.
struct RunPlaces {
    std::vector<std::size_t> Logged;
    std::vector<std::size_t> Old;

    // The binary search works because UncoveredIndex is filled in increasing sighting order, and a
    // sighting with no logged run is always in it.
    std::size_t Of(const SightingRuns& runs, std::size_t sighting) const {
        if (runs.LoggedOf[sighting] != kNoRun) return Logged[runs.LoggedOf[sighting]];
        const auto pos = std::lower_bound(runs.UncoveredIndex.begin(), runs.UncoveredIndex.end(),
                                          sighting) -
                         runs.UncoveredIndex.begin();
        return Old[runs.OldRunOf[static_cast<std::size_t>(pos)]];
    }
};


// One merge pass: j only moves forward, because Logged is ordered by start time and Sightings by
// time. j stops at the last run that started at or before t.
SightingRuns AssignSightings(const TrendInputs& in) {
    SightingRuns runs;
    runs.LoggedOf.assign(in.Sightings.size(), kNoRun);
    std::vector<const TSighting*> uncovered;
    std::size_t j = 0;
    for (std::size_t i = 0; i < in.Sightings.size(); ++i) {
        const TDateTime t = in.Sightings[i].DateTime;
        while (j + 1 < in.Logged.size() && in.Logged[j + 1].StartTime <= t)
            ++j;
        // A sighting is covered only if it is not past that run's end. For example, with runs
        // [10,12] and [20,25], a sighting at 15 lands on j=0 but falls after its end, so it goes
        // to the uncovered list.
        if (!in.Logged.empty() && in.Logged[j].StartTime <= t && t <= in.Logged[j].EndTime) {
            runs.LoggedOf[i] = j;
        } else {
            uncovered.push_back(&in.Sightings[i]);
            runs.UncoveredIndex.push_back(i);
        }
    }
    runs.OldRuns = GroupOldSightings(uncovered, &runs.OldRunOf);
    return runs;
}

// Only runs built here are Logged or Complete, while grouped runs keep both false.
TTrendRun RunOfLog(const TSearchRunLog& log) {
    TTrendRun run;
    run.StartTime = log.StartTime;
    run.EndTime = log.EndTime;
    run.UserName = log.UserName;
    run.Logged = true;
    run.Complete = log.Complete();
    run.PageLimit = log.PageLimit;
    run.PagesRead = log.PagesRead;
    run.OwnCount = log.OwnCount;
    return run;
}

// The logged and the grouped runs together, by start time, into trend.Runs.
RunPlaces MergeRuns(TTrend& trend, const TrendInputs& in, const SightingRuns& runs) {
    struct Ref {
        TDateTime start;
        bool logged;
        std::size_t index;
    };
    std::vector<Ref> order;
    for (std::size_t i = 0; i < in.Logged.size(); ++i)
        order.push_back({in.Logged[i].StartTime, true, i});
    for (std::size_t i = 0; i < runs.OldRuns.size(); ++i)
        order.push_back({runs.OldRuns[i].StartTime, false, i});
    // stable_sort keeps a logged run ahead of a grouped run with the same start, because the
    // logged refs are pushed first.
    std::stable_sort(order.begin(), order.end(),
                     [](const Ref& a, const Ref& b) { return a.start < b.start; });
    RunPlaces places{std::vector<std::size_t>(in.Logged.size()),
                     std::vector<std::size_t>(runs.OldRuns.size())};
    for (std::size_t k = 0; k < order.size(); ++k) {
        const Ref& ref = order[k];
        if (ref.logged) {
            TTrendRun run = RunOfLog(in.Logged[ref.index]);
            // PagesCovered becomes the most pages read by any complete logged run, which is the
            // depth behind "not in the first N pages".
            if (run.Complete) trend.PagesCovered = std::max(trend.PagesCovered, run.PagesRead);
            trend.Runs.push_back(std::move(run));
            // k is the run's index in trend.Runs, because each ref appends exactly one run, in
            // order.
            places.Logged[ref.index] = k;
        } else {
            trend.Runs.push_back(runs.OldRuns[ref.index]);
            places.Old[ref.index] = k;
        }
    }
    return places;
}

// The goods of the chosen seller (and goods id), in id order, into trend.Goods; returns
// each one's place there by id.
std::unordered_map<std::string, std::size_t>
ChooseGoods(TTrend& trend, const TTrendQuery& query, const std::vector<TSighting>& sightings,
            const std::function<std::optional<TTrendGoods>()>& lastSeen) {
    // The map keys by id, so trend.Goods comes out in id order. A later sighting overwrites the
    // name and seller, so with sightings in time order each goods keeps its latest ones.
    std::map<std::string, TTrendGoods> goods;
    for (const auto& s : sightings) {
        if (!query.UserName.empty() && !TextEquals(s.UserName, query.UserName)) continue;
        if (!query.GoodId.empty() && s.GoodId != query.GoodId) continue;
        goods[s.GoodId] = {s.GoodId, s.GoodName, s.UserName};
    }
    if (!query.GoodId.empty() && goods.empty()) {
        // Asked for by id but not seen in the range: its seller from its last sighting,
        // so the runs that missed it still show.
        const auto last = lastSeen();
        // lastSeen is called only for a goods asked for by id that no sighting in the range
        // matched. Its answer is still dropped if its seller differs from the one asked for.
        if (last && (query.UserName.empty() || TextEquals(last->UserName, query.UserName)))
            goods[query.GoodId] = *last;
    }
    std::unordered_map<std::string, std::size_t> goodsIndex;
    for (auto& [id, g] : goods) {
        goodsIndex[id] = trend.Goods.size();
        trend.Goods.push_back(std::move(g));
    }
    return goodsIndex;
}

// The best sighting of each goods in each run: [run][goods], null where none.
std::vector<std::vector<const TSighting*>>
BestSightings(const TTrend& trend, const std::vector<TSighting>& sightings,
              const SightingRuns& runs, const RunPlaces& places,
              const std::unordered_map<std::string, std::size_t>& goodsIndex) {
    // The best sighting is the one with the lowest GoodIdx, and on a tie the earlier sighting
    // stays.
    std::vector<std::vector<const TSighting*>> best(
        trend.Runs.size(), std::vector<const TSighting*>(trend.Goods.size()));
    for (std::size_t i = 0; i < sightings.size(); ++i) {
        const auto g = goodsIndex.find(sightings[i].GoodId);
        if (g == goodsIndex.end()) continue;
        // places.Of turns the sighting's logged or grouped run into its index in trend.Runs.
        const TSighting*& slot = best[places.Of(runs, i)][g->second];
        if (slot == nullptr || sightings[i].GoodIdx < slot->GoodIdx) slot = &sightings[i];
    }
    return best;
}

// A logged run whose own sightings were deleted since (the history page's deletion) no
// longer shows what it saw: goods missing from it are unknown, not absent.
void UncompleteThinnedRuns(TTrend& trend, const std::vector<TSighting>& sightings,
                           const SightingRuns& runs, const RunPlaces& places) {
    // Counts, per logged run, the kept sightings whose seller matches the run's seller, letter
    // case aside. Fewer than the run's OwnCount means some were deleted. For example, OwnCount 3
    // with only 2 left makes the run incomplete, so the goods missing from it show as unknown.
    std::vector<std::int32_t> kept(trend.Runs.size());
    for (std::size_t i = 0; i < sightings.size(); ++i) {
        if (runs.LoggedOf[i] == kNoRun) continue;
        const std::size_t r = places.Logged[runs.LoggedOf[i]];
        if (TextEquals(sightings[i].UserName, trend.Runs[r].UserName)) ++kept[r];
    }
    for (std::size_t r = 0; r < trend.Runs.size(); ++r) {
        if (trend.Runs[r].Logged && kept[r] < trend.Runs[r].OwnCount)
            trend.Runs[r].Complete = false;
    }
}

// A point per run and goods the run saw, or whose seller the run watched.
void MakePoints(TTrend& trend, const std::vector<std::vector<const TSighting*>>& best) {
    for (std::size_t r = 0; r < trend.Runs.size(); ++r) {
        const TTrendRun& run = trend.Runs[r];
        for (std::size_t g = 0; g < trend.Goods.size(); ++g) {
            TTrendPoint point;
            point.Run = r;
            point.Goods = g;
            if (const TSighting* s = best[r][g]) {
                point.State = TrendState::Seen;
                point.GoodIdx = s->GoodIdx;
                point.PageIdx = s->PageIdx;
                point.Price = s->Price;
                point.SaleCount = s->SaleCount;
                point.DateTime = s->DateTime;
            } else if (TextEquals(run.UserName, trend.Goods[g].UserName)) {
                // A watched goods missing from a complete run is surely absent. From an incomplete
                // or grouped run its state is unknown, and the point is dated at the run's start.
                point.State = run.Complete ? TrendState::NotFound : TrendState::Unknown;
                point.DateTime = run.StartTime;
            } else {
                continue; // the run did not watch this seller
            }
            trend.Points.push_back(point);
        }
    }
}

} // namespace

// Reads the runs and sightings from one file and builds the trend through BuildTrend. The lastSeen
// query runs only when BuildTrend asks for a goods id not seen in the range.
TTrend LoadTrend(SqliteDb& db, const TTrendQuery& query) {
    auto logged = ReadSearchRuns(db, TrendRunFilter(query));
    auto sightings =
        ReadSightings(db, query.KeyWord, query.SearchType, query.From, query.To, false);
    return BuildTrend(query, std::move(logged), std::move(sightings),
                      [&db, &query]() -> std::optional<TTrendGoods> {
                          auto st = db.Prepare(
                              "select GoodName, UserName from TopInfo where GoodId = ? and "
                              "KeyWord = ? and SearchType = ? order by Idx desc limit 1");
                          st.Bind(1, query.GoodId).Bind(2, query.KeyWord).Bind(3, query.SearchType);
                          std::optional<TTrendGoods> goods;
                          if (st.Step())
                              goods = TTrendGoods{query.GoodId, st.ColumnText(0), st.ColumnText(1)};
                          st.Reset();
                          return goods;
                      });
}

TTrend BuildTrend(const TTrendQuery& query, std::vector<TSearchRunLog> logged,
                  std::vector<TSighting> sightings,
                  const std::function<std::optional<TTrendGoods>()>& lastSeen) {
    TrendInputs in{std::move(logged), std::move(sightings)};
    // Unconfirmed runs go first, so their sightings are neither assigned to logged runs nor
    // grouped into old runs.
    DropUnconfirmedRuns(in.Logged, in.Sightings);
    const SightingRuns runs = AssignSightings(in);
    TTrend trend;
    const RunPlaces places = MergeRuns(trend, in, runs);
    // Goods are chosen after the runs are merged and before BestSightings, which sizes its table
    // by trend.Runs and trend.Goods.
    const auto goodsIndex = ChooseGoods(trend, query, in.Sightings, lastSeen);
    // The page size is fitted to all sightings in the range, not just those of the chosen goods.
    trend.PageSize = FittingPageSize(in.Sightings);
    // Must run before MakePoints, which reads Complete to choose between not-found and unknown,
    // and before SetNoiseBands, which takes only complete runs.
    UncompleteThinnedRuns(trend, in.Sightings, runs, places);
    MakePoints(trend, BestSightings(trend, in.Sightings, runs, places, goodsIndex));
    SetNoiseBands(trend);
    return trend;
}

void SetNoiseBands(TTrend& trend) {
    // The range's last complete runs, as the change alerts take them before a search.
    std::vector<std::size_t> complete;
    // Walks the runs from the newest back, taking at most kNoiseBandRuns complete ones, then
    // reverses them so the oldest comes first.
    for (std::size_t r = trend.Runs.size(); r-- > 0 && complete.size() < kNoiseBandRuns;) {
        if (trend.Runs[r].Complete) complete.push_back(r);
    }
    std::reverse(complete.begin(), complete.end());
    // slot maps a run to its column in ranks. Runs not taken get complete.size(), which the check
    // below rejects.
    std::vector<std::size_t> slot(trend.Runs.size(), complete.size());
    for (std::size_t i = 0; i < complete.size(); ++i)
        slot[complete[i]] = i;
    // A goods not seen in a taken run keeps 0 in that run's column.
    std::vector<std::vector<std::int32_t>> ranks(trend.Goods.size(),
                                                 std::vector<std::int32_t>(complete.size(), 0));
    for (const auto& p : trend.Points) {
        if (p.State == TrendState::Seen && slot[p.Run] < complete.size())
            ranks[p.Goods][slot[p.Run]] = p.GoodIdx;
    }
    for (std::size_t g = 0; g < trend.Goods.size(); ++g)
        trend.Goods[g].Band = NoiseBand(ranks[g]);
}

std::vector<std::string> TrendTitles() {
    return {"Time", "GoodId", "GoodIdx", "PageIdx", "State"};
}

std::string TrendCsvLine(const TTrend& trend, const TTrendPoint& point) {
    // Rank and page are written only for a seen point and left empty otherwise.
    const bool seen = point.State == TrendState::Seen;
    // Time as the history's CSV writes date-times; the JSON keeps the stored text.
    return CsvLine({CsvDateTimeText(DateTimeToText(trend.Runs[point.Run].StartTime)),
                    trend.Goods[point.Goods].GoodId, seen ? Number(point.GoodIdx) : std::string(),
                    seen ? Number(point.PageIdx) : std::string(), TrendStateText(point.State)});
}

std::string TrendJsonLine(const TTrend& trend, const TTrendPoint& point) {
    const bool seen = point.State == TrendState::Seen;
    // A point that was not seen gives nullopt for both its rank and its page.
    const auto rank = [seen](std::int32_t value) -> std::optional<std::int64_t> {
        if (seen) return value;
        return std::nullopt;
    };
    return JsonLine()
        .Add("Time", DateTimeToText(trend.Runs[point.Run].StartTime))
        .Add("GoodId", trend.Goods[point.Goods].GoodId)
        .Add("GoodIdx", rank(point.GoodIdx))
        .Add("PageIdx", rank(point.PageIdx))
        .Add("State", TrendStateText(point.State))
        .Str();
}

} // namespace sorvex
