// sorvex-cli search against the fake marketplace: what it stores and prints, Ctrl-C as
// the stop button, and two searches of one directory at once.
#include "cli/cli_runner.h"
#include "core/platform/file_lock.h"
#include "core/store/rank_store.h"
#include "support/fake_market.h"
#include "support/market_settings.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sorvex {
namespace {

using test::Lines;
using test::RunCli;

constexpr const char* kOwn = "琴行";

// 10 goods of 4 a page; ranks 2, 5 and 9 are the seller's.
test::FakeScenario PianoScenario() {
    test::FakeScenario scenario;
    auto& k = scenario.AddKeyword("手卷钢琴", 4);
    for (int rank = 1; rank <= 10; ++rank) {
        const bool own = rank == 2 || rank == 5 || rank == 9;
        k.Add(test::Good(std::to_string(7000 + rank), own ? kOwn : "别家", "钢琴 " + std::to_string(rank),
                         std::to_string(rank * 10) + ".50", std::to_string(rank) + "人付款",
                         "广东 深圳"));
    }
    return scenario;
}

class CliSearch : public ::testing::Test {
protected:
    void Configure(int intervalMs) {
        dir.WriteFile("sorvex.ini", test::MarketSettings(market, test::PageInterval(intervalMs)));
    }
    std::vector<std::string> SearchArgs() {
        return {"--dir", dir.path(), "search", "--user", kOwn, "--keyword", "手卷钢琴"};
    }

    test::FakeMarket market{PianoScenario()};
    test::TempDir dir;
};

simdjson::dom::element Parse(simdjson::dom::parser& parser, const std::string& line) {
    return parser.parse(simdjson::padded_string(line));
}

TEST_F(CliSearch, StoresTheOwnSightingsAndPrintsRowsSummaryAndReminder) {
    Configure(0);
    auto args = SearchArgs();
    args.insert(args.end(), {"--sort", "2", "--loc", "江浙沪", "--search-type", "1"});
    const auto result = RunCli(args);
    ASSERT_EQ(result.exitCode, 0) << result.err;

    const auto lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 6u) << result.out;
    simdjson::dom::parser parser;
    const int ranks[] = {2, 5, 9};
    for (int i = 0; i < 3; ++i) {
        const auto row = Parse(parser, lines[i])["row"];
        EXPECT_EQ(int64_t(row["GoodIdx"]), ranks[i]);
        EXPECT_EQ(int64_t(row["PageIdx"]), (ranks[i] - 1) / 4 + 1);
        EXPECT_EQ(std::string_view(row["UserName"]), kOwn);
        EXPECT_EQ(std::string_view(row["KeyWord"]), "手卷钢琴");
        EXPECT_EQ(std::string_view(row["SaleCount"]), std::to_string(ranks[i]));
        EXPECT_EQ(double(row["Price"]), ranks[i] * 10 + 0.5);
        EXPECT_EQ(std::string_view(row["GoodUrl"]),
                  market.Url("/item.htm?id=" + std::to_string(7000 + ranks[i])));
        EXPECT_TRUE(row["PrevGoodIdx"].is_null()); // the first run has nothing to compare with
    }
    const auto summary = Parse(parser, lines[3]);
    EXPECT_EQ(uint64_t(summary["summary"]["OwnCount"]), 3u);
    EXPECT_EQ(uint64_t(summary["summary"]["AllCount"]), 10u);
    EXPECT_EQ(double(summary["summary"]["CountPercent"]), 30.0);
    EXPECT_EQ(uint64_t(summary["summary"]["HighTop"]), 2u);
    EXPECT_EQ(std::string_view(summary["links"]["HighTop"]), "7002");
    EXPECT_EQ(std::string_view(summary["links"]["LowTop"]), "7009");
    EXPECT_EQ(simdjson::minify(summary["outcome"]),
              R"({"PagesRead":3,"PagesFailed":[],"Stopped":false})");
    const auto reminder = Parse(parser, lines[4])["reminder"];
    EXPECT_EQ(std::string_view(reminder["title"]), "搜索结果提醒");
    EXPECT_EQ(std::string_view(reminder["text"]),
              "亲，搜索“手卷钢琴”您有3款宝贝在前3页被展示，您可以添加其它的关键词试试！");
    EXPECT_EQ(lines[5], R"({"dropped":[]})");
    // The status line's last word is the idle format.
    const auto status = Lines(result.err);
    ASSERT_FALSE(status.empty());
    EXPECT_NE(status.back().find("]搜索[1,1]:手卷钢琴(0:100:3)完成,0秒"), std::string::npos)
        << status.back();

    // Every column of the stored sightings.
    RankStore store(dir.path());
    ASSERT_TRUE(store.OpenRankStore());
    auto st = store.Analysis().Prepare(
        "select SearchId,SortType,GoodId,GoodIdx,PageIdx,GoodName,UserName,KeyWord,SaleCount,"
        "price,address,picUrl,DateTime,SearchType,Category,IP,BucketID,BucketCell,ShopUrl,"
        "MainCat,ShopName,Credit,ShopComm,DscrScore,ListTime,ViewCount,LocType,Account,"
        "AccountId,DsrScore,GoodCat from TopInfo order by Idx");
    int n = 0;
    while (st.Step()) {
        const int rank = ranks[n++];
        EXPECT_EQ(st.ColumnInt64(0), 0);
        EXPECT_EQ(st.ColumnInt64(1), 2);
        EXPECT_EQ(st.ColumnText(2), std::to_string(7000 + rank));
        EXPECT_EQ(st.ColumnInt64(3), rank);
        EXPECT_EQ(st.ColumnInt64(4), (rank - 1) / 4 + 1);
        EXPECT_EQ(st.ColumnText(5), "钢琴 " + std::to_string(rank));
        EXPECT_EQ(st.ColumnText(6), kOwn);
        EXPECT_EQ(st.ColumnText(7), "手卷钢琴");
        EXPECT_EQ(st.ColumnInt64(8), rank);
        EXPECT_EQ(st.ColumnDouble(9), rank * 10 + 0.5);
        EXPECT_EQ(st.ColumnText(10), "广东 深圳");
        EXPECT_EQ(st.ColumnText(11), "//img.fake-market.test/bao/" + std::to_string(7000 + rank) + ".jpg");
        EXPECT_EQ(st.ColumnText(12).size(), 23u);
        EXPECT_EQ(st.ColumnInt64(13), 1);
        EXPECT_EQ(st.ColumnText(14), "全部");
        EXPECT_EQ(st.ColumnText(15), "");
        EXPECT_EQ(st.ColumnInt64(16), 3);
        EXPECT_EQ(st.ColumnInt64(17), 79);
        for (int c = 18; c <= 23; ++c) EXPECT_EQ(st.ColumnText(c), "") << c;
        EXPECT_EQ(st.ColumnText(24), "1899-12-30 00:00:00:000");
        EXPECT_EQ(st.ColumnInt64(25), 0);
        EXPECT_EQ(st.ColumnText(26), "江浙沪");
        for (int c = 27; c <= 30; ++c) EXPECT_EQ(st.ColumnText(c), "") << c;
    }
    EXPECT_EQ(n, 3);
}

// Runs sorvex-cli in the background with its output going to files.
struct Background {
    pid_t pid = -1;
    std::string outPath;
    std::string errPath;
};

Background Start(const std::vector<std::string>& args, const test::TempDir& dir) {
    Background b{-1, dir.file("out.txt"), dir.file("err.txt")};
    std::vector<std::string> argv{SORVEX_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    b.pid = fork();
    if (b.pid == 0) {
        if (!std::freopen(b.outPath.c_str(), "w", stdout) || !std::freopen(b.errPath.c_str(), "w", stderr)) {
            _exit(126);
        }
        std::vector<char*> raw;
        for (auto& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        execv(raw[0], raw.data());
        _exit(127);
    }
    return b;
}

TEST_F(CliSearch, CtrlCEndsTheTransferAtOnceAndExitsAsStopped) {
    Configure(200);
    // A body that keeps coming, a few bytes a second: no silence for the read limit to end
    // it, and far longer than the whole-request limit, so only the stop ends it in time
    // however late the signal comes.
    test::FakeFault slow;
    slow.chunkBytes = 8;
    slow.chunkDelayMs = 500;
    market.SetPageFault("手卷钢琴", 2, slow);
    test::TempDir outputs;
    auto child = Start(SearchArgs(), outputs);
    ASSERT_GT(child.pid, 0);
    EXPECT_TRUE(market.WaitForRequests("/search", 2));
    kill(child.pid, SIGINT);
    int status = 0;
    waitpid(child.pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_EQ(market.RequestsTo("/search").size(), 2u);
    const auto out = test::ReadWholeFile(child.outPath);
    // Page 1's row, then the keyword as stopped: page 2 was cut short, neither read nor
    // counted as failed; no summary, no reminder.
    const auto lines = Lines(out);
    ASSERT_EQ(lines.size(), 2u) << out;
    EXPECT_EQ(lines[1], R"({"stopped":{"KeyWord":"手卷钢琴","outcome":{"PagesRead":1,)"
                        R"("PagesFailed":[],"Stopped":true}}})");
    EXPECT_NE(Lines(test::ReadWholeFile(child.errPath)).back().find(")已停止,"), std::string::npos);
    RankStore store(dir.path());
    ASSERT_TRUE(store.OpenRankStore());
    auto st = store.Analysis().Prepare("select count(*) from TopInfo");
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.ColumnInt64(0), 1);
}

TEST_F(CliSearch, AFailedPageOrRecordingIsPrintedAndExitsOne) {
    Configure(0);
    test::FakeFault down;
    down.status = 500;
    market.SetPageFault("手卷钢琴", 3, down);
    auto result = RunCli(SearchArgs());
    EXPECT_EQ(result.exitCode, 1) << result.err;
    auto lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 4u) << result.out; // rows of pages 1 and 2, summary, reminder
    simdjson::dom::parser parser;
    EXPECT_EQ(simdjson::minify(Parse(parser, lines[2])["outcome"]),
              R"({"PagesRead":2,"PagesFailed":[3],"Stopped":false})");
    EXPECT_EQ(std::string_view(Parse(parser, lines[3])["reminder"]["text"]),
              "亲，搜索“手卷钢琴”您有2款宝贝在前3页被展示，您可以添加其它的关键词试试！"
              "（第3页读取失败，结果不完整）");
    EXPECT_NE(Lines(result.err).back().find(")未完成,0秒（手卷钢琴：第3页读取失败）"),
              std::string::npos)
        << result.err;

    // Every page read, but the file refuses the sightings.
    market.SetPageFault("手卷钢琴", 3, {});
    {
        RankStore store(dir.path());
        ASSERT_TRUE(store.OpenRankStore());
        store.Recording().Exec("create trigger refuse before insert on TopInfo "
                               "begin select raise(abort, 'no room for sightings'); end");
    }
    result = RunCli(SearchArgs());
    EXPECT_EQ(result.exitCode, 1);
    // One line on stderr, and the same in the directory's log.
    const std::string dbError = "database error: no room for sightings\n";
    EXPECT_NE(result.err.find(dbError), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find(dbError), result.err.rfind(dbError)) << result.err;
    EXPECT_NE(dir.ReadFile("sorvex.log").find("] error: " + dbError), std::string::npos);
    lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 5u) << result.out; // counting and printing went on
    EXPECT_EQ(simdjson::minify(Parse(parser, lines[3])["outcome"]),
              R"({"PagesRead":3,"PagesFailed":[],"Stopped":false,)"
              R"("RecordError":"no room for sightings"})");
}

// The directory's log traces the run: its start, each failed page with the reason, the
// keyword's outcome, the end; and never a cookie, though cookies went with the requests.
TEST_F(CliSearch, TheLogTracesTheRunWithoutCookies) {
    Configure(0);
    dir.WriteFile("cookies.txt", "127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\tBROWSERSECRET1\n");
    test::FakeFault cookie;
    cookie.setCookies = {"tracknick=PAGESECRET2; Path=/"};
    market.SetPageFault("手卷钢琴", 1, cookie);
    test::FakeFault down;
    down.status = 500;
    market.SetPageFault("手卷钢琴", 3, down);
    const auto result = RunCli(SearchArgs());
    EXPECT_EQ(result.exitCode, 1) << result.err;
    const auto pages = market.RequestsTo("/search");
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_NE(pages[0].Header("Cookie").find("BROWSERSECRET1"), std::string::npos);
    EXPECT_NE(pages[1].Header("Cookie").find("PAGESECRET2"), std::string::npos);

    const std::string log = dir.ReadFile("sorvex.log");
    for (const char* line : {
             "sorvex-cli[",
             "] info: search started: IM name \"琴行\", keyword box \"手卷钢琴\"\n",
             "] warning: page 3 of \"手卷钢琴\" not read: HTTP status 500\n",
             "] warning: keyword \"手卷钢琴\": 2 page(s) read, page(s) not read: 3\n",
             "] info: search ended: incomplete; keywords: \"手卷钢琴\"; ",
         }) {
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
    for (const char* secret : {"BROWSERSECRET1", "PAGESECRET2", "fakemarket"}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    }
    // Warnings also reach stderr, as their bare text, before the last status line.
    const auto err = Lines(result.err);
    EXPECT_NE(std::find(err.begin(), err.end(), "page 3 of \"手卷钢琴\" not read: HTTP status 500"),
              err.end())
        << result.err;
    EXPECT_NE(err.back().find("未完成"), std::string::npos) << result.err;
}

// The pair is saved trimmed; the search must then run that pair, not the first monitored
// IM name and its first keyword that the reloaded boxes would otherwise show.
TEST_F(CliSearch, SearchesThePairItSavedWhateverBlanksSurroundIt) {
    Configure(0);
    const auto other =
        RunCli({"--dir", dir.path(), "keywords", "add", "--user", "别家", "--keyword", "其它"});
    ASSERT_EQ(other.exitCode, 0) << other.err;
    const auto result = RunCli({"--dir", dir.path(), "search", "--user", " 琴行 ", "--keyword",
                                "\t手卷钢琴 ", "--pages", "2"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 5u) << result.out; // ranks 2 and 5, summary, reminder, dropped
    simdjson::dom::parser parser;
    const auto summary = Parse(parser, lines[2])["summary"];
    EXPECT_EQ(std::string_view(summary["KeyWord"]), "手卷钢琴");
    EXPECT_EQ(uint64_t(summary["OwnCount"]), 2u);
    EXPECT_EQ(market.RequestsTo("/search").size(), 2u);
}

// Input the boxes could never hold is refused before anything is saved or requested.
TEST_F(CliSearch, RefusesPairsTheBoxesCannotHold) {
    Configure(0);
    struct Case {
        const char* rule;
        std::string user, keyword, pages;
    };
    const Case cases[] = {
        {"blank IM name", "  ", "手卷钢琴", "最大值"},
        {"keyword of two lines", kOwn, "手卷钢琴\n其它", "最大值"},
        {"negative page count", kOwn, "手卷钢琴", "-5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        const auto result = RunCli({"--dir", dir.path(), "search", "--user", c.user, "--keyword",
                                    c.keyword, "--pages", c.pages});
        EXPECT_EQ(result.exitCode, 2) << result.out;
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(result.err.empty());
    }
    EXPECT_TRUE(market.Requests().empty());
    EXPECT_EQ(RunCli({"--dir", dir.path(), "keywords", "list"}).out, "");
}

// A keyword line the keyword list does not know ends the run, as in the window; the run
// did not search the keywords after it and must not pass for complete.
TEST_F(CliSearch, AKeywordOutsideTheListEndsTheRunAsIncomplete) {
    Configure(0);
    {
        RankStore store(dir.path());
        ASSERT_TRUE(store.OpenRankStore());
        // Written by another tool: the blanks around it make its line unknown once trimmed.
        auto st = store.Recording().Prepare(
            "insert into KeyWords(UserName,KeyWord,MaxPage,Status) values(?, ?, 0, 0)");
        st.Bind(1, kOwn).Bind(2, " 钢琴 ");
        st.Run();
    }
    auto args = SearchArgs();
    args.push_back("--all-keywords");
    const auto result = RunCli(args);
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(market.RequestsTo("/search").empty());
    EXPECT_NE(result.err.find("钢琴"), std::string::npos) << result.err;
    const auto status = Lines(result.err);
    ASSERT_FALSE(status.empty());
    EXPECT_NE(status.back().find("未完成"), std::string::npos) << result.err;
}

TEST_F(CliSearch, NoOwnGoodsHaveNoRank) {
    Configure(0);
    auto args = SearchArgs();
    args[4] = "没有的店";
    const auto result = RunCli(args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 3u) << result.out; // summary, reminder, dropped
    simdjson::dom::parser parser;
    const auto summary = Parse(parser, lines[0]);
    EXPECT_TRUE(summary["summary"]["HighTop"].is_null());
    EXPECT_TRUE(summary["summary"]["LowTop"].is_null());
    EXPECT_EQ(uint64_t(summary["summary"]["OwnCount"]), 0u);
}

TEST_F(CliSearch, ALockFileThatCannotBeOpenedIsAFailureNotAnotherSearch) {
    // The search once said another search was running and exited 0, so a scheduled job
    // succeeded without ever searching.
    const std::string lockPath = dir.file(std::string(RankStore::kFileName) + ".search-lock");
    struct Case {
        const char* rule;
        bool unprivileged; // run as "nobody", for whom the modes hold
        std::function<void()> plant;
        const char* reason;
    };
    const Case cases[] = {
        {"FolderAtItsName", false, [&] { std::filesystem::create_directory(lockPath); },
         "a folder is at its name"},
        {"ReadOnlyDirectory", true, [&] { chmod(dir.path().c_str(), 0555); },
         "Permission denied"},
        {"AnotherAccountsLeftoverFile", true,
         [&] {
             chmod(dir.path().c_str(), 0755);
             dir.WriteFile(std::string(RankStore::kFileName) + ".search-lock", "");
             chmod(lockPath.c_str(), 0600);
         },
         "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        Configure(0);
        c.plant();
        const auto result = RunCli(SearchArgs(), {.unprivileged = c.unprivileged});
        chmod(dir.path().c_str(), 0700);
        std::filesystem::remove(lockPath);
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_TRUE(result.out.empty()) << result.out;
        EXPECT_NE(result.err.find(lockPath), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("another search is running"), std::string::npos) << result.err;
        EXPECT_TRUE(market.RequestsTo("/search").empty());
    }
}

TEST_F(CliSearch, TwoSearchesOfOneDirectoryTakeTurns) {
    Configure(0);
    // The test holds the directory's search lock itself: both searches find it taken however
    // slowly either starts, and neither may fetch a page before it is let go.
    auto held = FileLock::TryLock(dir.file(std::string(RankStore::kFileName) + ".search-lock"));
    ASSERT_TRUE(held.has_value());
    test::TempDir outA;
    test::TempDir outB;
    const Background runs[] = {Start(SearchArgs(), outA), Start(SearchArgs(), outB)};
    const auto waiting = [](const Background& run) {
        return test::ReadWholeFile(run.errPath).find("waiting for it to end") != std::string::npos;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(waiting(runs[0]) && waiting(runs[1])) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(waiting(runs[0]));
    EXPECT_TRUE(waiting(runs[1]));
    EXPECT_TRUE(market.RequestsTo("/search").empty());
    held.reset();
    for (const auto& run : runs) {
        int status = 0;
        ASSERT_EQ(waitpid(run.pid, &status, 0), run.pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << test::ReadWholeFile(run.errPath);
        // Rows, summary, reminder and the (empty) dropped list.
        EXPECT_EQ(Lines(test::ReadWholeFile(run.outPath)).size(), 6u);
    }
    // One search after the other: the three pages of one, then the three of the other.
    const auto requests = market.RequestsTo("/search");
    ASSERT_EQ(requests.size(), 6u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(requests[i].Param("s"), requests[i + 3].Param("s")) << i;
        if (i > 0) {
            EXPECT_NE(requests[i].Param("s"), requests[i - 1].Param("s")) << i;
        }
    }
    RankStore store(dir.path());
    ASSERT_TRUE(store.OpenRankStore());
    auto st = store.Analysis().Prepare("select count(*), count(distinct GoodIdx) from TopInfo");
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.ColumnInt64(0), 6);
    EXPECT_EQ(st.ColumnInt64(1), 3);
    auto pairs = store.Analysis().Prepare("select count(*) from KeyWords");
    ASSERT_TRUE(pairs.Step());
    EXPECT_EQ(pairs.ColumnInt64(0), 1);
}

// A deletion rewrites the file under a running search's recording connection: while a
// search of the directory runs, delete --yes is refused at once and deletes nothing; once
// the search has ended it goes through.
TEST_F(CliSearch, DeleteIsRefusedWhileASearchOfTheDirectoryRuns) {
    Configure(0);
    ASSERT_EQ(RunCli(SearchArgs()).exitCode, 0);
    const auto sightings = [this] {
        RankStore store(dir.path());
        if (!store.OpenRankStore()) return -1LL;
        auto st = store.Analysis().Prepare("select count(*) from TopInfo");
        return st.Step() ? static_cast<long long>(st.ColumnInt64(0)) : -1LL;
    };
    ASSERT_EQ(sightings(), 3);

    // The second search paces a minute after its first page, holding the directory.
    Configure(60000);
    test::TempDir outputs;
    const auto search = Start(SearchArgs(), outputs);
    ASSERT_GT(search.pid, 0);
    ASSERT_TRUE(market.WaitForRequests("/search", 4));
    ASSERT_EQ(market.RequestsTo("/search").size(), 4u);

    const auto refused = RunCli({"--dir", dir.path(), "delete", "--all", "--yes"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "正在搜索，请停止搜索后再删除记录！\n");
    // Counting is only a read: it still answers.
    const auto counted = RunCli({"--dir", dir.path(), "delete"});
    EXPECT_EQ(counted.exitCode, 0) << counted.err;

    kill(search.pid, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(search.pid, &status, 0), search.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130)
        << test::ReadWholeFile(search.errPath);
    // The first search's three and the stopped one's first page: nothing was deleted.
    EXPECT_EQ(sightings(), 4);

    const auto deleted = RunCli({"--dir", dir.path(), "delete", "--all", "--yes"});
    EXPECT_EQ(deleted.exitCode, 0) << deleted.err;
    EXPECT_EQ(deleted.out, "{\"deleted\":4}\n");
    EXPECT_EQ(sightings(), 0);
}

} // namespace
} // namespace sorvex
