// One load of every row into the history grid's table, as BM_LoadEveryRow does, without
// the benchmark's setup or repetitions: a run short enough to count its instructions
// under callgrind, and a check that two builds hold the same table.
//
//   bench_load_once <dir holding full/ZoroVuzV3.db> [check] [loads]
// Prints the rows, the goods count, the table's bytes and the load's time; with `check`
// also a hash of every cell's type and value (texts decoded) in row order.
#include "core/history/history_query.h"
#include "core/store/rank_store.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>

namespace {

using namespace sorvex;

std::uint64_t Mix(std::uint64_t h, const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        h ^= bytes[i];
        h *= 0x100000001B3ULL; // FNV-1a
    }
    return h;
}

std::uint64_t TableHash(const ResultTable& table) {
    std::uint64_t h = 0xCBF29CE484222325ULL;
    for (size_t row = 0; row < table.RowCount(); ++row) {
        for (size_t c = 0; c < table.ColumnCount(); ++c) {
            const ResultTable::Type type = table.TypeAt(row, c);
            h = Mix(h, &type, sizeof type);
            if (type == ResultTable::Type::Integer) {
                const std::int64_t value = table.IntegerAt(row, c);
                h = Mix(h, &value, sizeof value);
            } else if (type == ResultTable::Type::Real) {
                const double value = table.RealAt(row, c);
                h = Mix(h, &value, sizeof value);
            } else if (type == ResultTable::Type::Text) {
                const std::string text = table.TextAt(row, c);
                h = Mix(h, text.c_str(), text.size() + 1);
            }
        }
    }
    return h;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_load_once <dir> [check] [loads]\n");
        return 2;
    }
    const bool check = argc > 2 && std::strcmp(argv[2], "check") == 0;
    const int loads = argc > 3 ? std::atoi(argv[3]) : 1;
    RankStore store(std::string(argv[1]) + "/full/");
    if (!store.OpenRankStore()) {
        std::fprintf(stderr, "%s\n", store.OpenError().c_str());
        return 1;
    }
    for (int i = 0; i < loads; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const THistoryResult result = QueryHistory(store, THistoryFilterBoxes{});
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        std::printf("rows=%lld goods=%lld table_bytes=%zu parts=%zu ms=%.0f\n",
                    static_cast<long long>(result.RecordCount),
                    static_cast<long long>(result.GoodCount), result.Rows.MemoryBytes(),
                    result.Rows.PartCount(), took.count());
        if (check) {
            std::printf("hash=%016llx\n", static_cast<unsigned long long>(TableHash(result.Rows)));
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak_rss_MB=%.1f user=%.2f sys=%.2f\n",
                static_cast<double>(usage.ru_maxrss) / 1024,
                static_cast<double>(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec / 1e6,
                static_cast<double>(usage.ru_stime.tv_sec) + usage.ru_stime.tv_usec / 1e6);
}
