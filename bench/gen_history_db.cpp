// gen_history_db: writes a ranking database of realistic sightings for the benchmarks.
//   gen_history_db DIR [ROWS] [SEED]
// Creates DIR/ZoroVuzV3.db (adds to it when it exists) with ROWS sightings (default
// 1000000) over the year before now.
#include "support/history_db_generator.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: gen_history_db DIR [ROWS] [SEED]\n");
        return 2;
    }
    sorvex::test::THistoryDbOptions options;
    options.Rows = argc > 2 ? std::atoll(argv[2]) : 1000000;
    options.Seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
    try {
        const auto started = std::chrono::steady_clock::now();
        const auto contents = sorvex::test::GenerateHistoryDb(argv[1], options);
        const auto seconds = std::chrono::duration<double>(
                                 std::chrono::steady_clock::now() - started).count();
        std::printf("%lld sightings of %zu IM names and %zu keywords in %.1f s\n",
                    static_cast<long long>(options.Rows), contents.UserNames.size(),
                    contents.KeyWords.size(), seconds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gen_history_db: %s\n", e.what());
        return 1;
    }
    return 0;
}
