// sorvex-cli where libcurl cannot be loaded: the program loads it only for a request, so
// every command that makes none works, and a search fails its pages without a request.
#include "cli/cli_runner.h"
#include "support/fake_market.h"
#include "support/market_settings.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace sorvex {
namespace {

using test::RunCli;

test::CliRunOptions WithoutLibcurl() {
    test::CliRunOptions options;
    options.environment.push_back(std::string("LD_PRELOAD=") + SORVEX_HIDE_LIBCURL_PATH);
    // A sanitized build wants its runtime loaded first; the hiding library comes before it.
    const char* asan = std::getenv("ASAN_OPTIONS");
    options.environment.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                                  (asan != nullptr && *asan != '\0' ? ":" : "") +
                                  "verify_asan_link_order=0");
    return options;
}

TEST(CliWithoutLibcurl, CommandsWithoutRequestsWorkAndASearchRequestsNothing) {
    test::FakeScenario scenario;
    auto& keyword = scenario.AddKeyword("手卷钢琴", 4);
    keyword.Add(test::Good("7001", "琴行", "钢琴", "10.50", "1人付款", "广东 深圳"));
    test::FakeMarket market{scenario};
    test::TempDir dir;
    dir.WriteFile("sorvex.ini", test::MarketSettings(market));
    const auto options = WithoutLibcurl();

    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--dir", dir.path(), "init"},
             {"--dir", dir.path(), "keywords", "add", "--user", "琴行", "--keyword", "手卷钢琴"},
             {"--dir", dir.path(), "keywords", "list"},
             {"--dir", dir.path(), "history"},
         }) {
        const auto result = RunCli(args, options);
        EXPECT_EQ(result.exitCode, 0) << args[2] << ": " << result.err;
    }
    const auto search =
        RunCli({"--dir", dir.path(), "search", "--user", "琴行", "--keyword", "手卷钢琴"}, options);
    EXPECT_EQ(search.exitCode, 1) << search.out << search.err;
    EXPECT_TRUE(market.Requests().empty());
    // The same search with libcurl at hand reaches the marketplace: the hiding was the cause.
    EXPECT_EQ(
        RunCli({"--dir", dir.path(), "search", "--user", "琴行", "--keyword", "手卷钢琴"}).exitCode,
        0);
    EXPECT_FALSE(market.Requests().empty());
}

} // namespace
} // namespace sorvex
