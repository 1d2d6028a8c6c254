// sorvex-cli url pages|keyword: the addresses with the configured search host.
#include "cli/cli_runner.h"
#include "support/market_settings.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace sorvex {
namespace {

using test::Lines;
using test::RunCli;

class CliUrl : public ::testing::Test {
protected:
    void SetUp() override { dir.WriteFile("sorvex.ini", test::MarketSettings("127.0.0.1:8088")); }
    test::CliResult Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--dir", dir.path(), "url"});
        return RunCli(args);
    }
    test::TempDir dir;
};

TEST_F(CliUrl, PagesPrintsEveryAddressOfTheRun) {
    // --total-page 3 yields three address lines. The first two are pinned exactly; in both,
    // bucket_id appears twice.
    const auto result = Run({"pages", "--keyword", "手卷钢琴", "--bucket", "3", "--page-size", "44",
                             "--date", "20141117", "--total-page", "3"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "http://127.0.0.1:8088/search?js=1&stats_click=search_radio_all%253A1&q="
                        "%CA%D6%BE%ED%B8%D6%C7%D9&tab=all&promote=0&dc=1&sort=default&bucket_id=3"
                        "&bucket_id=3");
    EXPECT_EQ(lines[1], "http://127.0.0.1:8088/search?js=1&stats_click=search_radio_all%253A1&q="
                        "%CA%D6%BE%ED%B8%D6%C7%D9&sort=default&tab=all&initiative_id=tbindexz_"
                        "20141117&promote=0&dc=1&bcoffset=1&s=44&bucket_id=3#J_relative&bucket_id=3");

    // A space in the keyword becomes '+', while '+' and '~' are percent-encoded. --search-type 1
    // selects tab=mall, and --page-limit 1 yields a single line.
    const auto special = Run({"pages", "--keyword", "a b+c~", "--page-limit", "1", "--search-type", "1"});
    ASSERT_EQ(special.exitCode, 0) << special.err;
    ASSERT_EQ(Lines(special.out).size(), 1u);
    EXPECT_NE(special.out.find("&q=a+b%2Bc%7E&tab=mall&"), std::string::npos) << special.out;
}

TEST_F(CliUrl, KeywordPageNeedsAMonitoredKeyword) {
    // A keyword that is not monitored still exits 0 but prints an empty line instead of an
    // address.
    auto unlisted = Run({"keyword", "--keyword", "手卷钢琴", "--page", "2"});
    ASSERT_EQ(unlisted.exitCode, 0) << unlisted.err;
    EXPECT_EQ(unlisted.out, "\n");

    // Adding the keyword through the keywords command makes the same request print an address,
    // with the page given as jumpto.
    ASSERT_EQ(RunCli({"--dir", dir.path(), "keywords", "add", "--user", "琴行", "--keyword", "手卷钢琴"})
                  .exitCode,
              0);
    auto listed = Run({"keyword", "--keyword", "手卷钢琴", "--page", "2", "--date", "20141117"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(listed.out, "http://127.0.0.1:8088/search?q=%CA%D6%BE%ED%B8%D6%C7%D9&sort=default"
                          "&tab=all&initiative_id=tbindexz_20141117&promote=0&jumpto=2&dc=1&s=40"
                          "&n=40#J_relative\n");
    // Page 100 again prints only an empty line.
    EXPECT_EQ(Run({"keyword", "--keyword", "手卷钢琴", "--page", "100"}).out, "\n");
}

TEST_F(CliUrl, BadOptionsExitWithCode2) {
    // Badly formed dates, an out-of-range search type, a non-numeric page size and keyword without
    // --page must each exit 2 with nothing on stdout.
    const std::vector<std::vector<std::string>> cases = {
        {"pages", "--keyword", "x", "--date", "2014-11-17"},
        {"pages", "--keyword", "x", "--date", "20141332"},
        {"pages", "--keyword", "x", "--search-type", "4"},
        {"pages", "--keyword", "x", "--page-size", "many"},
        {"keyword", "--keyword", "x"},
    };
    for (const auto& args : cases) {
        const auto result = Run(args);
        // The last argument of a case is printed so that a failure shows which case it was.
        EXPECT_EQ(result.exitCode, 2) << args[args.size() - 1];
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(result.err.empty());
    }
}

} // namespace
} // namespace sorvex
