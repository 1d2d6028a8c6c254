// The shelf's costs: recording the entries of a result page of 44 (gathering them as the
// search run does, then WriteShelf inside the keyword's transaction), the file growth per
// entry, and reads of one keyword over 30 days on a generated year.
//
// BM_ShelfRecordPage and BM_KeywordCommit make their own file in a temporary directory,
// holding a week of 20 keywords first so that the goods table and the index are not empty.
// The reads use the year gen_history_db --shelf writes to SORVEX_BENCH_DIR (default
// /tmp/sorvex-bench-shelf-year).
#include "core/history/run_log.h"
#include "core/history/shelf_query.h"
#include "core/parse/shelf_entries.h"
#include "core/store/rank_store.h"
#include "core/store/shelf_store.h"
#include "support/shelf_db_generator.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>

namespace sorvex {
namespace {

constexpr int kPageSize = 44;
constexpr int kPages = 3;

// A store with a week of shelf already in it, as a file a while in use.
struct WeekFile {
    test::TempDir dir;
    RankStore store{dir.path()};
    WeekFile() {
        test::TShelfDbOptions options;
        options.Days = 7;
        test::GenerateShelfDb(dir.path(), options);
        if (!store.OpenRankStore()) throw std::runtime_error(store.OpenError());
    }
    std::uintmax_t Bytes() const {
        return std::filesystem::file_size(dir.file(RankStore::kFileName));
    }
};

// The records of one keyword search as the parser hands them on: 3 pages of 44, an ad
// opening each quarter page, goods drawn from 600 so that most are known and some new.
std::vector<TGoodInfo> SearchRecords(std::mt19937_64& rng) {
    std::vector<TGoodInfo> records;
    for (int rank = 1; rank <= kPages * kPageSize; ++rank) {
        TGoodInfo info;
        info.GoodIdx = rank;
        info.PageIdx = (rank - 1) / kPageSize + 1;
        info.GoodId = std::to_string(560000000000LL +
                                     std::uniform_int_distribution<int>(0, 599)(rng) * 7919LL);
        info.GoodName = "连衣裙女夏季新款韩版修身显瘦纯棉 " + info.GoodId;
        info.UserName = "店" + std::to_string(rank % 60);
        info.Address = "浙江 杭州";
        info.Price = 129.9;
        info.SaleCount = std::to_string(rank * 37);
        info.SaleCountRead = true;
        info.Sponsored = (rank - 1) % 11 == 0;
        records.push_back(std::move(info));
    }
    return records;
}

// Gathering and writing one keyword search's entries; the figure is per page of 44. The
// transaction commits every 50 searches, so the commit's own cost is left to the next one.
void BM_ShelfRecordPage(benchmark::State& bench) {
    WeekFile file;
    SqliteDb& db = file.store.Recording();
    std::mt19937_64 rng(3);
    std::vector<std::vector<TGoodInfo>> searches;
    for (int i = 0; i < 64; ++i) searches.push_back(SearchRecords(rng));
    TSearchRunLog log;
    log.KeyWord = "连衣裙";
    log.StartTime = NowDateTime();
    ShelfEntries shelf;
    std::optional<SqliteTransaction> batch(std::in_place, db);
    const auto before = file.Bytes();
    std::int64_t entries = 0;
    std::size_t n = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        const std::int64_t run = WriteSearchRun(db, log);
        bench.ResumeTiming();
        shelf.Start();
        for (const auto& record : searches[n++ % searches.size()]) shelf.Add(record);
        WriteShelf(db, run, log.StartTime, shelf.Entries());
        entries += static_cast<std::int64_t>(shelf.Entries().size());
        if (n % 50 == 0) {
            bench.PauseTiming();
            batch->Commit();
            batch.emplace(db);
            bench.ResumeTiming();
        }
    }
    batch->Commit();
    batch.reset();
    bench.counters["page"] = benchmark::Counter(static_cast<double>(bench.iterations() * kPages),
                                                benchmark::Counter::kIsRate |
                                                    benchmark::Counter::kInvert);
    bench.counters["bytes_per_entry"] =
        static_cast<double>(file.Bytes() - before) / static_cast<double>(entries);
}

// The keyword's whole commit, with the shelf's entries (1) or without (0): the run-log
// row and, with the shelf, WriteShelf and the larger commit it makes.
void BM_KeywordCommit(benchmark::State& bench) {
    const bool withShelf = bench.range(0) != 0;
    WeekFile file;
    SqliteDb& db = file.store.Recording();
    std::mt19937_64 rng(5);
    const auto records = SearchRecords(rng);
    ShelfEntries shelf;
    for (const auto& record : records) shelf.Add(record);
    TSearchRunLog log;
    log.KeyWord = "连衣裙";
    log.StartTime = NowDateTime();
    for (auto _ : bench) {
        SqliteTransaction keyword(db);
        const std::int64_t run = WriteSearchRun(db, log);
        if (withShelf) WriteShelf(db, run, log.StartTime, shelf.Entries());
        keyword.Commit();
    }
    bench.counters["page"] = benchmark::Counter(static_cast<double>(bench.iterations() * kPages),
                                                benchmark::Counter::kIsRate |
                                                    benchmark::Counter::kInvert);
}

std::string YearDir() {
    const char* env = std::getenv("SORVEX_BENCH_DIR");
    return env != nullptr ? env : "/tmp/sorvex-bench-shelf-year";
}

// One keyword over the last 30 days of the generated year, per shop: goods shown, best and
// average rank, entries on page 1: the read a competitor view makes.
void BM_ShelfShopsOf30Days(benchmark::State& bench) {
    RankStore store(YearDir());
    if (!std::filesystem::exists(YearDir() + "/" + RankStore::kFileName) ||
        !store.OpenForReading()) {
        bench.SkipWithError("no year: run gen_history_db --shelf first");
        return;
    }
    SqliteDb& db = store.Analysis();
    const TDateTime to = TodayDate() + 1;
    for (auto _ : bench) {
        auto st = db.Prepare(
            "select g.Shop, count(distinct s.Goods), min(s.Rank), avg(s.Rank), sum(s.Page = 1) "
            "from SearchRuns r join ShelfSightings s on s.Run = r.Idx join ShelfGoods g on g.Id "
            "= s.Goods where r.KeyWord = ? and r.StartTime >= ? and r.StartTime < ? group by "
            "g.Shop");
        st.Bind(1, "连衣裙").BindDateTime(2, to - 30).BindDateTime(3, to);
        int shops = 0;
        while (st.Step()) ++shops;
        if (shops == 0) bench.SkipWithError("no shop in the last 30 days");
        benchmark::DoNotOptimize(shops);
    }
}

// The same 30 days entry by entry, as `sorvex-cli shelf --from --to` reads them.
void BM_ShelfRowsOf30Days(benchmark::State& bench) {
    RankStore store(YearDir());
    if (!std::filesystem::exists(YearDir() + "/" + RankStore::kFileName) ||
        !store.OpenForReading()) {
        bench.SkipWithError("no year: run gen_history_db --shelf first");
        return;
    }
    const TDateTime to = TodayDate() + 1;
    std::int64_t rows = 0;
    for (auto _ : bench) {
        rows = 0;
        ReadShelf(store.Analysis(), {"连衣裙", std::nullopt, to - 30, to},
                  [&rows](const TShelfRow& row) { rows += row.GoodIdx > 0; });
    }
    bench.counters["rows"] = static_cast<double>(rows);
}

BENCHMARK(BM_ShelfRecordPage)->Unit(benchmark::kMicrosecond)->MinTime(3);
BENCHMARK(BM_KeywordCommit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(3);
BENCHMARK(BM_ShelfShopsOf30Days)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ShelfRowsOf30Days)->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace
} // namespace sorvex

BENCHMARK_MAIN();
