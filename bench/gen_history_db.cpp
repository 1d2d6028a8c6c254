// gen_history_db: writes a ranking database of realistic sightings for the benchmarks.
//   gen_history_db DIR [ROWS] [SEED]
// Creates DIR/ZoroVuzV3.db (adds to it when it exists) with ROWS sightings (default
// 1000000) over the year before now.
//   gen_history_db --shelf DIR [DAYS] [SEED]
// Writes a shelf instead: 20 keywords searched hourly over 3 pages of 44 for DAYS days
// (default 365, about 23 million entries) up to today, and prints the file's size.
#include "support/history_db_generator.h"
#include "support/shelf_db_generator.h"

#include <filesystem>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

int GenerateShelf(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: gen_history_db --shelf DIR [DAYS] [SEED]\n");
        return 2;
    }
    sorvex::test::TShelfDbOptions options;
    if (argc > 3) options.Days = std::atoi(argv[3]);
    if (argc > 4) options.Seed = std::strtoull(argv[4], nullptr, 10);
    try {
        const auto started = std::chrono::steady_clock::now();
        const auto contents = sorvex::test::GenerateShelfDb(argv[2], options);
        const auto seconds = std::chrono::duration<double>(
                                 std::chrono::steady_clock::now() - started).count();
        const auto bytes =
            std::filesystem::file_size(std::filesystem::path(argv[2]) / "ZoroVuzV3.db");
        std::printf("%lld keyword searches, %lld entries of %zu keywords in %.1f s; file %llu "
                    "bytes, %.1f bytes per entry\n",
                    static_cast<long long>(contents.Runs), static_cast<long long>(contents.Entries),
                    contents.KeyWords.size(), seconds, static_cast<unsigned long long>(bytes),
                    static_cast<double>(bytes) / static_cast<double>(contents.Entries));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gen_history_db: %s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--shelf") return GenerateShelf(argc, argv);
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
