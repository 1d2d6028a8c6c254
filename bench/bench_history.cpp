// The history queries on a file of 1,000,000 sightings (a year of a seller's searches):
// the default filter, loading every row, and deleting half the rows with VACUUM against
// the same statements in the sqlite3 shell.
//
//   bench_history [--benchmark_filter=...]
// The file is made once in SORVEX_BENCH_DIR (default /tmp/sorvex-bench-history) with
// gen_history_db's generator and kept for later runs; SORVEX_BENCH_ROWS sets its rows
// (default 1,000,000; 5,000,000 is a year of 20 keywords searched hourly).
#include "core/history/history_query.h"
#include "core/history/history_stream.h"
#include "core/run/run_state.h"
#include "core/store/rank_store.h"
#include "support/history_db_generator.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

using namespace sorvex;
namespace fs = std::filesystem;

std::int64_t Rows() {
    const char* env = std::getenv("SORVEX_BENCH_ROWS");
    return env && *env ? std::atoll(env) : 1000000;
}

std::string BenchDir() {
    const char* env = std::getenv("SORVEX_BENCH_DIR");
    return std::string(env && *env ? env : "/tmp/sorvex-bench-history") + "/";
}

// The generated file's contents; the file is made on first use.
const test::THistoryDbContents& Contents() {
    static const test::THistoryDbContents contents = [] {
        const std::string dir = BenchDir() + "full/";
        const std::string marker = dir + "contents.txt";
        fs::create_directories(dir);
        test::THistoryDbOptions options;
        options.Rows = Rows();
        if (!fs::exists(marker) || !fs::exists(dir + RankStore::kFileName)) {
            fs::remove(dir + RankStore::kFileName);
            test::GenerateHistoryDb(dir, options);
            std::ofstream(marker) << "made\n";
        }
        // The names and ids depend on the seed only, not on the file: make them again
        // in a small file.
        const std::string names = BenchDir() + "names/";
        fs::remove_all(names);
        fs::create_directories(names);
        options.Rows = 1;
        return test::GenerateHistoryDb(names, options);
    }();
    return contents;
}

std::string FullDir() {
    Contents();
    return BenchDir() + "full/";
}

std::int64_t PeakRssKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6);
    }
    return 0;
}

// The page's start-up filter: one IM name, search type 所有宝贝, the last 7 days.
THistoryFilterBoxes DefaultBoxes() {
    THistoryFilterBoxes boxes;
    boxes.UserName = Contents().UserNames[0];
    boxes.SearchTypeIndex = 1;
    boxes.StartDate = TodayDate() - 7;
    boxes.EndDate = TodayDate() + 1;
    return boxes;
}

void BM_DefaultFilter(benchmark::State& state) {
    RankStore store(FullDir());
    if (!store.OpenRankStore()) return state.SkipWithError(store.OpenError().c_str());
    const THistoryFilterBoxes boxes = DefaultBoxes();
    THistoryResult result;
    for (auto _ : state) {
        result = QueryHistory(store, boxes);
        benchmark::DoNotOptimize(result.GoodCount);
    }
    state.counters["rows"] = static_cast<double>(result.RecordCount);
    state.counters["goods"] = static_cast<double>(result.GoodCount);
}
BENCHMARK(BM_DefaultFilter)->Unit(benchmark::kMillisecond);

// The same filter as the first query of a program: a store opened afresh each time (not
// timed), so nothing is at hand from an earlier query, its pages or its plan.
void BM_DefaultFilterFirstQuery(benchmark::State& state) {
    const THistoryFilterBoxes boxes = DefaultBoxes();
    THistoryResult result;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<RankStore> store;
        store.emplace(FullDir());
        if (!store->OpenRankStore()) return state.SkipWithError(store->OpenError().c_str());
        state.ResumeTiming();
        result = QueryHistory(*store, boxes);
        benchmark::DoNotOptimize(result.GoodCount);
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(result.RecordCount);
    state.counters["goods"] = static_cast<double>(result.GoodCount);
}
BENCHMARK(BM_DefaultFilterFirstQuery)->Unit(benchmark::kMillisecond);

// The command line's way through the same filter: the rows a batch at a time, then the
// goods count, all in one snapshot (the store is opened once, outside the loop).
void BM_StreamDefaultFilter(benchmark::State& state) {
    RankStore store(FullDir());
    if (!store.OpenRankStore()) return state.SkipWithError(store.OpenError().c_str());
    std::int64_t rows = 0, goods = 0;
    for (auto _ : state) {
        HistoryRowStream stream(store, HistoryRowStream::Query::History, DefaultBoxes());
        while (stream.Next().RowCount() > 0) {
        }
        rows = stream.RowsRead();
        goods = stream.GoodCount();
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["goods"] = static_cast<double>(goods);
}
BENCHMARK(BM_StreamDefaultFilter)->Unit(benchmark::kMillisecond);

// Every row into the in-memory result, as the grid holds it.
void BM_LoadEveryRow(benchmark::State& state) {
    RankStore store(FullDir());
    if (!store.OpenRankStore()) return state.SkipWithError(store.OpenError().c_str());
    const std::int64_t rssBefore = PeakRssKb();
    std::int64_t rows = 0;
    double tableMb = 0;
    for (auto _ : state) {
        const THistoryResult result = QueryHistory(store, THistoryFilterBoxes{});
        rows = result.RecordCount;
        tableMb = static_cast<double>(result.Rows.MemoryBytes()) / (1 << 20);
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["table_MB"] = tableMb;
    state.counters["peak_rss_MB"] = static_cast<double>(PeakRssKb()) / 1024;
    state.counters["rss_before_MB"] = static_cast<double>(rssBefore) / 1024;
}
BENCHMARK(BM_LoadEveryRow)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// What the history page shows for a date range over the whole year: every row again,
// found through the date index.
void BM_LoadTheYearByDate(benchmark::State& state) {
    RankStore store(FullDir());
    if (!store.OpenRankStore()) return state.SkipWithError(store.OpenError().c_str());
    THistoryFilterBoxes boxes;
    boxes.StartDate = TodayDate() - 400;
    boxes.EndDate = TodayDate() + 1;
    std::int64_t rows = 0;
    for (auto _ : state) {
        const THistoryResult result = QueryHistory(store, boxes);
        rows = result.RecordCount;
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_LoadTheYearByDate)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The older half of the file: every row before the middle of the year.
THistoryFilterBoxes OlderHalf() {
    THistoryFilterBoxes boxes;
    boxes.StartDate = TodayDate() - 400;
    boxes.EndDate = TodayDate() - 182;
    return boxes;
}

// A copy of the file for one deletion. synced: its pages are on the disk before the
// timing starts, as a seller's file written long ago is; otherwise the first sync of the
// statements timed (ours and the shell's alike) also writes back the copy's 400 MB.
std::string FreshCopy(bool synced) {
    const std::string dir = BenchDir() + "copy/";
    fs::create_directories(dir);
    const std::string file = dir + RankStore::kFileName;
    fs::copy_file(FullDir() + RankStore::kFileName, file, fs::copy_options::overwrite_existing);
    if (synced) {
        const int fd = ::open(file.c_str(), O_RDONLY);
        if (fd < 0 || ::fsync(fd) != 0) std::perror("fsync of the copy");
        if (fd >= 0) ::close(fd);
    }
    return dir;
}

void BM_DeleteHalfAndVacuum(benchmark::State& state) {
    std::int64_t deleted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string dir = FreshCopy(state.range(0) != 0);
        RankStore store(dir);
        if (!store.OpenRankStore()) return state.SkipWithError(store.OpenError().c_str());
        state.ResumeTiming();
        deleted = DeleteHistory(store, TRunState{}, OlderHalf());
    }
    state.counters["deleted"] = static_cast<double>(deleted);
}
BENCHMARK(BM_DeleteHalfAndVacuum)
    ->ArgName("synced")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The same two statements in the sqlite3 shell (its start-up is in the time, ~2 ms).
void BM_DeleteHalfAndVacuumShell(benchmark::State& state) {
    const THistoryFilterBoxes boxes = OlderHalf();
    const std::string sql = "delete from topinfo  where  DateTime >= '" +
                            DateToText(boxes.StartDate) + "' and DateTime < '" +
                            DateToText(boxes.EndDate) + "'; VACUUM;";
    for (auto _ : state) {
        state.PauseTiming();
        const std::string dir = FreshCopy(state.range(0) != 0);
        const std::string command = "sqlite3 " + dir + RankStore::kFileName + " \"" + sql + "\"";
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) return state.SkipWithError("sqlite3 failed");
    }
}
BENCHMARK(BM_DeleteHalfAndVacuumShell)
    ->ArgName("synced")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
