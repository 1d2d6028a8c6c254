// MD5 throughput of MD5File against the system's md5sum on the same file, in one run.
#include "core/support/md5.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

namespace {

// The file's size, 64 MiB; both benchmarks report bytes as iterations times this value, so it must
// match what BenchFile writes: 64 blocks of 1 MiB.
constexpr std::size_t kFileSize = 64u * 1024 * 1024;

// The lambda runs once, on the first call, and overwrites any file at the path; the fixed seed 7
// gives the same content on every run, so digests and timings compare across runs.
const std::string& BenchFile() {
    static const std::string path = [] {
        std::string p = "/tmp/sorvex-bench-md5.bin";
        std::ofstream out(p, std::ios::binary);
        std::mt19937_64 random(7);
        std::string block(1 << 20, '\0');
        for (std::size_t written = 0; written < kFileSize; written += block.size()) {
            for (std::size_t i = 0; i < block.size(); i += 8) {
                const auto v = random();
                // Each 64-bit draw fills 8 bytes, low byte first; 1 << 20 is a multiple of 8, so i
                // + j never passes the block's end.
                for (int j = 0; j < 8; ++j) block[i + j] = static_cast<char>(v >> (8 * j));
            }
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        return p;
    }();
    return path;
}

void BM_MD5File(benchmark::State& state) {
    const std::string& path = BenchFile();
    for (auto _ : state) {
        auto digest = sorvex::MD5File(path);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_Md5sumCommand(benchmark::State& state) {
    const std::string command = "md5sum " + BenchFile() + " >/dev/null";
    for (auto _ : state) {
        // The whole command is timed, process start-up included; UseRealTime counts the wall time
        // the md5sum child spends, which this process's CPU time would leave out.
        if (std::system(command.c_str()) != 0) state.SkipWithError("md5sum failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

BENCHMARK(BM_MD5File)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Md5sumCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
