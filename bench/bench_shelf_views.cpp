// The shelf's views on a year of 20 keywords searched hourly over 3 pages (175,200 runs,
// 23,126,400 entries): the competitor view of one keyword over 30 days, the share of shelf
// of a run, and the reasons of a fall.
//
//   bench_shelf_views [--benchmark_filter=...]
// The file is made once in SORVEX_BENCH_DIR (default /tmp/sorvex-bench-shelf) and kept for
// later runs; SORVEX_BENCH_DAYS sets the days (default 365).
#include "core/history/shelf_competitors.h"
#include "core/history/shelf_explain.h"
#include "core/history/shelf_share.h"
#include "core/store/rank_store.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace sorvex;
namespace fs = std::filesystem;

constexpr int kKeywords = 20;
constexpr int kEntries = 132; // 3 pages of 44
// Each keyword's pool: the first 132 goods are on the shelf, the other 268 wait below to come in.
constexpr int kPoolPerKeyword = 400;
// Shop 0 is the seller, so about 1 goods in 60 belongs to kSeller.
constexpr int kShops = 60;
const char* const kSeller = "ShopA";

int Days() {
    const char* env = std::getenv("SORVEX_BENCH_DAYS");
    // Unset or empty gives 365; a value atoi cannot read gives 0.
    return env && *env ? std::atoi(env) : 365;
}

std::string BenchDir() {
    const char* env = std::getenv("SORVEX_BENCH_DIR");
    // The result always ends in '/', so callers append file names directly.
    return std::string(env && *env ? env : "/tmp/sorvex-bench-shelf") + "/";
}

// The year ends at midnight of 2026-12-01; keyword k runs at minute k*2 of every hour.
TDateTime End() { return EncodeDate(2026, 12, 1); }

std::string KeywordOf(int k) { return "键盘" + std::to_string(k); }

// Each keyword's shelf drifts: every hour a few neighbours swap, now and then a goods of
// the pool comes in from below, every 11th place is sponsored, prices and sales move.
void Generate(const std::string& dir) {
    RankStore store(dir);
    if (!store.OpenRankStore()) throw std::runtime_error(store.OpenError());
    SqliteDb& db = store.Recording();
    // Journal and sync off plus a cache of about 400,000 KiB (a negative cache_size counts KiB)
    // favour speed; a crash leaves a broken file, which Db() then remakes because the marker is
    // missing.
    db.Exec("PRAGMA journal_mode=OFF");
    db.Exec("PRAGMA synchronous=OFF");
    db.Exec("PRAGMA cache_size=-400000");
    std::mt19937_64 rng(7);
    db.Exec("BEGIN");
    auto goods = db.Prepare("insert into ShelfGoods(Id, GoodId, Title, Shop) values(?, ?, ?, ?)");
    struct Goods {
        std::int64_t id;
        std::int64_t price;
        std::int64_t sales;
    };
    std::vector<std::vector<Goods>> pools(kKeywords);
    std::int64_t nextId = 1;
    for (int k = 0; k < kKeywords; ++k) {
        for (int i = 0; i < kPoolPerKeyword; ++i) {
            // Ids run from 1 in keyword order, so keyword k's pool holds ids k × 400 + 1 to (k +
            // 1) × 400.
            const std::int64_t id = nextId++;
            const int shop = static_cast<int>(rng() % kShops);
            const std::string shopName = shop == 0 ? kSeller : "店铺" + std::to_string(shop);
            goods.Reset();
            goods.BindInt64(1, id)
                .BindRawText(2, std::to_string(600000000000 + id))
                .BindRawText(3, KeywordOf(k) + " 宝贝" + std::to_string(id))
                .BindRawText(4, shopName);
            goods.Run();
            pools[k].push_back({id, 5000 + static_cast<std::int64_t>(rng() % 50000),
                                static_cast<std::int64_t>(rng() % 5000)});
        }
        // The shuffle makes the first shelf order random rather than the insertion order.
        std::shuffle(pools[k].begin(), pools[k].end(), rng);
    }
    auto sight = db.Prepare("insert into ShelfSightings(Run, Rank, Organic, Page, Goods, Price, "
                            "Sales) values(?, ?, ?, ?, ?, ?, ?)");
    const int hours = Days() * 24;
    const TDateTime start = End() - Days();
    for (int h = 0; h < hours; ++h) {
        for (int k = 0; k < kKeywords; ++k) {
            auto& pool = pools[k];
            for (int s = 0; s < 6; ++s) {
                // at is 0..171, so a swap reaches at most index 172, letting neighbour moves pull
                // goods from up to 40 places below the shelf.
                const std::size_t at = rng() % (kEntries + 40);
                std::swap(pool[at], pool[at + 1]);
            }
            if (rng() % 4 == 0) {
                // from is 132..399, a goods below the shelf, swapped into a random shelf place
                // about one hour in four.
                const std::size_t from = kEntries + rng() % (kPoolPerKeyword - kEntries);
                std::swap(pool[rng() % kEntries], pool[from]);
            }
            TSearchRunLog run;
            // Times are in days: h = 25, k = 3 gives start + 25/24 + 6/1440, one day, one hour and
            // six minutes in; each run lasts 20 seconds.
            run.StartTime = start + h / 24.0 + k * 2 / 1440.0;
            run.EndTime = run.StartTime + 20 / 86400.0;
            run.UserName = kSeller;
            run.KeyWord = KeywordOf(k);
            run.PageLimit = 3;
            run.PagesRead = 3;
            run.EntriesRead = kEntries;
            // The run's index returned here is what each sighting row refers to.
            const std::int64_t idx = WriteSearchRun(db, run);
            int organic = 0;
            for (int r = 1; r <= kEntries; ++r) {
                auto& g = pool[static_cast<std::size_t>(r - 1)];
                if (rng() % 50 == 0) g.price += static_cast<std::int64_t>(rng() % 1000) - 500;
                if (rng() % 5 == 0) ++g.sales;
                sight.Reset();
                sight.BindInt64(1, idx).Bind(2, r);
                // Places 1, 12, 23, … are sponsored with a null organic rank; organic counts only
                // the others, so place 13 gets organic rank 11.
                if (r % 11 == 1) {
                    sight.BindNull(3);
                } else {
                    sight.Bind(3, ++organic);
                }
                // Page from rank: place 44 is page 1, place 45 page 2.
                sight.Bind(4, (r - 1) / 44 + 1).BindInt64(5, g.id).BindInt64(6, g.price);
                sight.BindInt64(7, g.sales);
                sight.Run();
            }
        }
        // Commits at hour 0 and then every 168 hours, so one transaction holds a week: 3,360 runs
        // of 132 entries.
        if (h % (24 * 7) == 0) {
            db.Exec("COMMIT");
            db.Exec("BEGIN");
        }
    }
    db.Exec("COMMIT");
}

// The store is opened once per process; the marker is written only after Generate returns, so a
// file without it is removed and made again.
SqliteDb& Db() {
    static RankStore* store = [] {
        const std::string dir = BenchDir() + "year/";
        const std::string marker = dir + "made.txt";
        fs::create_directories(dir);
        if (!fs::exists(marker) || !fs::exists(dir + RankStore::kFileName)) {
            fs::remove(dir + RankStore::kFileName);
            const auto t0 = std::chrono::steady_clock::now();
            Generate(dir);
            const double s =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            std::fprintf(stderr, "made the shelf file in %.1f s\n", s);
            std::ofstream(marker) << "made\n";
        }
        auto* opened = new RankStore(dir);
        if (!opened->OpenForReading()) throw std::runtime_error(opened->OpenError());
        return opened;
    }();
    return store->Analysis();
}

void BM_Competitors30Days(benchmark::State& state) {
    SqliteDb& db = Db();
    TShelfSpan query{KeywordOf(7), kSeller, 0, End() - 30, End()};
    std::size_t shops = 0, runs = 0;
    for (auto _ : state) {
        const auto view = LoadCompetitors(db, query);
        shops = view.Shops.size();
        runs = view.Runs.size();
        benchmark::DoNotOptimize(view.Shops.data());
    }
    state.counters["shops"] = static_cast<double>(shops);
    state.counters["runs"] = static_cast<double>(runs);
}
BENCHMARK(BM_Competitors30Days)->Unit(benchmark::kMillisecond);

void BM_ShareOfRun(benchmark::State& state) {
    SqliteDb& db = Db();
    ShelfReader reader(db);
    std::int64_t run = 1000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ShareOfRun(reader, run, kSeller));
        // Steps through runs 1000, 1997, 2994, …, wrapping so the index stays below 171,000,
        // inside a full year's 175,200 runs.
        run = run % 170000 + 997;
    }
}
BENCHMARK(BM_ShareOfRun)->Unit(benchmark::kMicrosecond);

void BM_ExplainFall(benchmark::State& state) {
    SqliteDb& db = Db();
    TRunLogFilter filter;
    filter.KeyWord = KeywordOf(3);
    // The runs of keyword 3 in the last two days; the first and last of them are compared below.
    filter.From = End() - 2;
    const auto runs = ReadSearchRuns(db, filter);
    // The seller's best goods of the first run, said to have fallen to the last place read.
    ShelfReader reader(db);
    std::string goodId;
    std::int32_t rank = 0;
    // The first entry of the seller in the first run; if there is none, goodId stays empty and
    // rank 0.
    for (const auto& e : reader.Entries(runs.front().Idx)) {
        if (reader.Goods(e.Goods).Shop == kSeller) {
            goodId = reader.Goods(e.Goods).GoodId;
            rank = e.Rank;
            break;
        }
    }
    for (auto _ : state) {
        // The goods is claimed to move from its rank to place 132, the last one read.
        const auto explained =
            ExplainMoves(db, runs.front(), runs.back(), {{goodId, "", rank, kEntries}});
        benchmark::DoNotOptimize(explained.data());
    }
}
BENCHMARK(BM_ExplainFall)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
