// sorvex-cli parse against saved pages and a real database file in a temporary directory.
#include "cli/cli_runner.h"
#include "core/store/rank_store.h"
#include "support/page_config.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <filesystem>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace sorvex {
namespace {

using test::Lines;
using test::RunCli;
using test::TempDir;
using test::TestDataPath;

// Output of one parse run: the record lines in `lines`, and the final run-state line moved out
// into `last`.
struct Parsed {
    std::vector<std::string> lines;
    std::string last;
};

// A non-zero exit is only an EXPECT failure, so the output is still split and returned; empty
// output leaves both fields empty instead of popping from an empty vector.
Parsed RunParse(const TempDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {"--dir", dir.path(), "parse"});
    const auto result = RunCli(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    Parsed parsed;
    parsed.lines = Lines(result.out);
    if (!parsed.lines.empty()) {
        parsed.last = parsed.lines.back();
        parsed.lines.pop_back();
    }
    return parsed;
}

// The returned element points into the parser's buffer and is valid only until that parser parses
// again, so each line's fields are read before the next line is parsed with the same parser.
simdjson::dom::element Json(simdjson::dom::parser& parser, const std::string& line) {
    return parser.parse(simdjson::padded_string(line));
}

// Counts every TopInfo row through the store's own connection; a failed open is only an EXPECT
// failure, so the prepare and step still run.
std::int64_t TopInfoRows(const TempDir& dir) {
    RankStore store(dir.path());
    EXPECT_TRUE(store.OpenRankStore());
    auto st = store.Analysis().Prepare("select count(*) from TopInfo");
    st.Step();
    return st.ColumnInt64(0);
}

TEST(CliParse, PrintsEveryRecordAndTheRunState) {
    TempDir dir;
    // The saved page as page 2 says it is.
    TempDir pages;
    std::string page = test::ReadWholeFile(TestDataPath("page-escaped-gbk.html"));
    // The match is exactly 15 characters, so only the digit changes and the page claims page 2 to
    // agree with --page 2; if the text is absent, find gives npos and replace throws.
    page.replace(page.find(R"("currentPage":1)"), 15, R"("currentPage":2)");
    pages.WriteFile("page-2.html", page);
    const auto out =
        RunParse(dir, {pages.file("page-2.html"), "--user", " shopa ", "--keyword", "男装",
                       "--page", "2", "--run-good-count", "44", "--search-type", "1", "--sort", "2",
                       "--loc", " 江浙沪 ", "--category", "全部"});
    ASSERT_EQ(out.lines.size(), 2u);
    simdjson::dom::parser parser;
    simdjson::dom::element ad = Json(parser, out.lines[0]);
    EXPECT_EQ(std::string_view(ad["GoodName"]), "男装 T恤 <span class=H>纯棉</span>");
    // With 44 goods a page, 45 is the first rank on page 2: (2 - 1) * 44 + 1.
    EXPECT_EQ(int64_t(ad["GoodIdx"]), 45);
    EXPECT_EQ(int64_t(ad["PageIdx"]), 2);
    EXPECT_EQ(std::string_view(ad["KeyWord"]), "男装");
    EXPECT_EQ(std::string_view(ad["LocType"]), "江浙沪");
    EXPECT_EQ(int64_t(ad["SearchType"]), 1);
    EXPECT_EQ(int64_t(ad["SortType"]), 2);
    EXPECT_EQ(double(ad["Price"]), 68.0);
    EXPECT_FALSE(bool(ad["Own"]));
    EXPECT_FALSE(bool(ad["Listed"]));
    EXPECT_TRUE(bool(ad["Sponsored"])); // the page marks it "p4p":1
    simdjson::dom::element own = Json(parser, out.lines[1]);
    EXPECT_EQ(std::string_view(own["GoodUrl"]),
              "//detail.tmall.com/item.htm?id=45000000002&ns=1&abbucket=3");
    EXPECT_EQ(std::string_view(own["SaleCount"]), "77169");
    EXPECT_TRUE(bool(own["Own"]));
    EXPECT_TRUE(bool(own["Listed"]));
    EXPECT_FALSE(bool(own["Sponsored"]));
    EXPECT_TRUE(bool(own["SaleCountRead"]));
    // Every field of the record is there, in field order, then Own and Listed.
    std::vector<std::string> keys;
    for (auto field : own.get_object())
        keys.emplace_back(field.key);
    // 45 keys at fixed positions: a field added or moved shifts these indexes, so they pin the
    // record's layout and order.
    ASSERT_EQ(keys.size(), 45u);
    EXPECT_EQ(keys.front(), "GoodIdx");
    EXPECT_EQ(keys[40], "BucketCell");
    EXPECT_EQ(keys[41], "Sponsored");
    EXPECT_EQ(keys[42], "SaleCountRead");
    EXPECT_EQ(keys.back(), "Listed");

    // RunGoodCount starts from the 44 given with --run-good-count and reads 46 after this page.
    EXPECT_EQ(out.last, R"({"TotalPage":100,"PageSize":44,"RunGoodCount":46})");
    // Nothing asked to be stored, so no database file appears.
    EXPECT_FALSE(std::filesystem::exists(dir.file(RankStore::kFileName)));
}

TEST(CliParse, Utf8AndGbkCopiesPrintTheSame) {
    TempDir dir;
    // The same options for both copies, so any difference in the lines comes from the encoding
    // alone.
    const std::vector<std::string> options = {"--user", "ShopA", "--show-all"};
    auto utf8Args = options;
    utf8Args.insert(utf8Args.begin(),
                    TestDataPath("real-pages/2017-mainsrp-p4p-activity-utf8.html"));
    auto gbkArgs = options;
    gbkArgs.insert(gbkArgs.begin(), TestDataPath("real-pages/2017-mainsrp-p4p-activity-gbk.html"));
    const auto utf8 = RunParse(dir, utf8Args);
    const auto gbk = RunParse(dir, gbkArgs);
    EXPECT_EQ(utf8.lines.size(), 33u);
    EXPECT_EQ(utf8.lines, gbk.lines);
    EXPECT_EQ(utf8.last, R"({"TotalPage":100,"PageSize":44,"RunGoodCount":36})");
    // A GBK page read as UTF-8 no longer reads as the page shows it.
    gbkArgs.insert(gbkArgs.end(), {"--charset", "utf-8"});
    EXPECT_NE(RunParse(dir, gbkArgs).lines, utf8.lines);
}

TEST(CliParse, RecordStoresTheOwnEntriesOfEveryMonitoredName) {
    TempDir dir;
    const std::string page = TestDataPath("page-total-250.html");
    // Only the run's IM name.
    auto out = RunParse(dir, {page, "--user", "shopa", "--keyword", "连衣裙", "--record"});
    ASSERT_EQ(out.lines.size(), 2u);
    EXPECT_EQ(TopInfoRows(dir), 1);

    // "采集全部旺旺" takes every name the keyword list monitors.
    for (const char* user : {"shopa", "别家店"}) {
        const auto added =
            RunCli({"--dir", dir.path(), "keywords", "add", "--user", user, "--keyword", "连衣裙"});
        ASSERT_EQ(added.exitCode, 0) << added.err;
    }
    // With --all-users and the two names added above, the entries of both names are stored: 1
    // earlier row plus 2 new ones gives 3.
    out = RunParse(dir, {page, "--user", "shopa", "--all-users", "--record"});
    simdjson::dom::parser parser;
    EXPECT_TRUE(bool(Json(parser, out.lines[1])["Own"]));
    EXPECT_EQ(TopInfoRows(dir), 3); // no duplicate check: shopa's entry is there twice

    RankStore store(dir.path());
    ASSERT_TRUE(store.OpenRankStore());
    auto st = store.Analysis().Prepare(
        "select UserName, KeyWord, GoodIdx, typeof(DateTime) from TopInfo order by Idx");
    std::vector<std::string> rows;
    while (st.Step()) {
        rows.push_back(st.ColumnText(0) + "|" + st.ColumnText(1) + "|" + st.ColumnText(2) + "|" +
                       st.ColumnText(3));
    }
    // UserName is stored as the page spells it (ShopA), not as typed; KeyWord is empty in the rows
    // of the run given no --keyword; typeof shows DateTime is stored as text.
    const std::vector<std::string> expected = {"ShopA|连衣裙|1|text", "ShopA||1|text",
                                               "别家店||2|text"};
    EXPECT_EQ(rows, expected);
}

TEST(CliParse, RecordOnAStoreThatCannotBeWrittenFails) {
    TempDir dir;
    const std::string page = TestDataPath("page-total-250.html");
    {
        RankStore store(dir.path());
        ASSERT_TRUE(store.OpenRankStore());
    }
    const std::string file = dir.file(RankStore::kFileName);
    // A read-only file in a read-only directory; the run is unprivileged because a privileged
    // process would ignore these bits.
    chmod(file.c_str(), 0444);
    chmod(dir.path().c_str(), 0555);
    const auto result = RunCli({"--dir", dir.path(), "parse", page, "--user", "shopa", "--record"},
                               {.unprivileged = true});
    // Permissions are restored before any check, so TopInfoRows can open the store and the
    // directory can be removed afterward.
    chmod(dir.path().c_str(), 0755);
    chmod(file.c_str(), 0644);
    EXPECT_EQ(result.exitCode, 1) << result.out;
    EXPECT_NE(result.err.find("database error: "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("readonly"), std::string::npos) << result.err;
    EXPECT_EQ(TopInfoRows(dir), 0);
}

// A page read only in part is not passed off as read: what came before the odd part is
// printed and stored, as a search keeps it, and the command says the page was not read.
TEST(CliParse, APageReadInPartFails) {
    TempDir dir;
    const std::string& entry = test::kShopAEntry;
    const std::string& pager = test::kNinePagesPager;
    struct Case {
        const char* rule;
        std::string config;
        std::size_t lines; // record lines, then the run state
        int exitCode;
    };
    const Case cases[] = {
        {"an entry that is not an object",
         R"({"mods":{"itemlist":{"data":{"auctions":[)" + entry + ",7," + entry + "]}}," + pager +
             "}}",
         2, 1},
        {"no page data", R"({"pageName":"mainsrp"})", 1, 1},
        {"a whole page",
         R"({"mods":{"itemlist":{"data":{"auctions":[)" + entry + "]}}," + pager + "}}", 2, 0},
    };
    // Running total of rows: each case stores its record lines, its printed lines minus the
    // run-state line, giving 1, 1 and then 2.
    std::int64_t stored = 0;
    for (const auto& c : cases) {
        // Each case overwrites the same page file, so stored rows accumulate across cases while
        // the page changes.
        dir.WriteFile("page.html", test::ConfigPage(c.config));
        const auto result = RunCli({"--dir", dir.path(), "parse", dir.file("page.html"), "--user",
                                    "shopa", "--charset", "utf-8", "--record"});
        EXPECT_EQ(result.exitCode, c.exitCode) << c.rule << ": " << result.err;
        EXPECT_EQ(Lines(result.out).size(), c.lines) << c.rule;
        EXPECT_EQ(result.err.find("page data not read") != std::string::npos, c.exitCode == 1)
            << c.rule << ": " << result.err;
        stored += static_cast<std::int64_t>(c.lines) - 1;
        EXPECT_EQ(TopInfoRows(dir), stored) << c.rule;
    }
}

// The input is read up to the page cap of a search and no further: a device without end
// (once read until memory ran out) or a file one byte over is refused; a file at the cap
// is parsed (and is no page).
TEST(CliParse, InputIsReadUpToThePageCapOnly) {
    TempDir dir;
    // 8 MiB, the cap under test; the two files sit exactly at it and one byte over.
    constexpr std::size_t kCap = 8 * 1024 * 1024;
    dir.WriteFile("at-cap.html", std::string(kCap, 'x'));
    dir.WriteFile("over-cap.html", std::string(kCap + 1, 'x'));
    struct Case {
        const char* rule;
        std::string file;
        std::string stdinPath;
        int exitCode;
    };
    // /dev/zero never ends, read directly or as stdin through /dev/stdin; the at-cap file is read
    // but, holding only x characters, has no page data, so it fails with 1 rather than the usage
    // code 2.
    const Case cases[] = {
        {"DeviceWithoutEndIsRefused", "/dev/zero", "", 2},
        {"StdinWithoutEndIsRefused", "/dev/stdin", "/dev/zero", 2},
        {"OneByteOverTheCapIsRefused", dir.file("over-cap.html"), "", 2},
        {"AtTheCapIsParsed", dir.file("at-cap.html"), "", 1},
    };
    for (const auto& c : cases) {
        const auto result =
            RunCli({"--dir", dir.path(), "parse", c.file}, {.stdinPath = c.stdinPath});
        EXPECT_EQ(result.exitCode, c.exitCode) << c.rule << ": " << result.err;
        // A refusal must come exactly with exit 2, and a refused input prints nothing on stdout.
        const bool refused = result.err.find("larger than a page may be") != std::string::npos;
        EXPECT_EQ(refused, c.exitCode == 2) << c.rule << ": " << result.err;
        if (refused) {
            EXPECT_TRUE(result.out.empty()) << c.rule;
        }
    }
}

TEST(CliParse, BadInputIsAUsageError) {
    TempDir dir;
    const std::string page = TestDataPath("page-total-250.html");
    // Each case is a usage error: a file that does not exist or an option value the command
    // rejects; none may print anything on stdout.
    const std::vector<std::vector<std::string>> cases = {
        {"parse", dir.file("missing.html")},    {"parse", page, "--sort", "6"},
        {"parse", page, "--search-type", "-1"}, {"parse", page, "--page", "0"},
        {"parse", page, "--charset", "latin1"},
    };
    for (auto args : cases) {
        args.insert(args.begin(), {"--dir", dir.path()});
        const auto result = RunCli(args);
        EXPECT_EQ(result.exitCode, 2) << args.back();
        EXPECT_TRUE(result.out.empty()) << args.back();
    }
}

} // namespace
} // namespace sorvex
