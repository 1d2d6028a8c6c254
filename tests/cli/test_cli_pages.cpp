// sorvex-cli and the pages that are not what was asked for: odd pager numbers, a page that
// says it is another page, redirects off the marketplace (search and parse: exit code,
// outcome, stderr); and the alerts a Ctrl-C gives up at the end of a search.
#include "cli/cli_runner.h"
#include "support/fake_market.h"
#include "support/market_settings.h"
#include "support/page_config.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include <sys/wait.h>
#include <unistd.h>

namespace sorvex {
namespace {

using test::FakeFault;
using test::Lines;
using test::RunCli;

constexpr const char* kOwn = "琴行";

// 12 goods of 4 a page; ranks 2, 5 and 9 are the seller's.
test::FakeScenario PianoScenario() {
    test::FakeScenario scenario;
    auto& k = scenario.AddKeyword("手卷钢琴", 4);
    for (int rank = 1; rank <= 12; ++rank) {
        const bool own = rank == 2 || rank == 5 || rank == 9;
        k.Add(test::Good(std::to_string(7000 + rank), own ? kOwn : "别家"));
    }
    return scenario;
}

class CliPages : public ::testing::Test {
protected:
    void Configure(const std::string& more = "") {
        dir.WriteFile("sorvex.ini", test::MarketSettings(market, more));
    }
    std::vector<std::string> SearchArgs() {
        return {"--dir", dir.path(), "search", "--user", kOwn, "--keyword", "手卷钢琴"};
    }
    std::string OutcomeOf(const test::CliResult& result) {
        simdjson::dom::parser parser;
        for (const auto& line : Lines(result.out)) {
            simdjson::dom::element outcome;
            if (parser.parse(simdjson::padded_string(line))["outcome"].get(outcome) ==
                simdjson::SUCCESS) {
                return simdjson::minify(outcome);
            }
        }
        return {};
    }

    test::FakeMarket market{PianoScenario()};
    test::FakeMarket elsewhere{PianoScenario()};
    test::TempDir dir;
};

FakeFault Pager(const std::string& name, const std::string& value) {
    FakeFault fault;
    fault.pager[name] = value;
    return fault;
}

TEST_F(CliPages, APageThatIsNotThePageAskedForExitsOneAndSaysWhy) {
    Configure();
    FakeFault away;
    away.status = 302;
    away.location = "http://localhost:" + std::to_string(elsewhere.port()) + "/search?q=x&s=8";
    struct Case {
        const char* rule;
        int page;
        FakeFault fault;
        const char* reasons; // the outcome's PageReasons
        const char* warning; // the page's line on stderr
        const char* status;  // the end of the status line
    };
    // Each on the last page: a page not read leaves the next page's offset at the
    // marketplace's 44, which pages of 4 do not have.
    const Case cases[] = {
        {"page size 0", 3, Pager("pageSize", "0"), R"({"3":"页面数据异常"})",
         "page 3 of \"手卷钢琴\" not read: page data odd: pageSize is 0",
         "未完成,0秒（手卷钢琴：第3页页面数据异常）"},
        {"page count -3", 3, Pager("totalPage", "-3"), R"({"3":"页面数据异常"})",
         "page 3 of \"手卷钢琴\" not read: page data odd: totalPage is -3",
         "未完成,0秒（手卷钢琴：第3页页面数据异常）"},
        {"page 3 says it is page 2", 3, Pager("currentPage", "2"), R"({"3":"页码不符"})",
         "page 3 of \"手卷钢琴\" not read: page number mismatch: page 3 was asked for, the page "
         "says it is page 2",
         "未完成,0秒（手卷钢琴：第3页页码不符）"},
        {"redirected to another host", 3, away, R"({"3":"被转到站外（localhost）"})",
         "page 3 of \"手卷钢琴\" not read: redirected off the marketplace to localhost",
         "未完成,0秒（手卷钢琴：第3页被转到站外（localhost））"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        market.SetScenario(PianoScenario());
        market.SetPageFault("手卷钢琴", c.page, c.fault);
        const auto result = RunCli(SearchArgs());
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_EQ(OutcomeOf(result), R"({"PagesRead":2,"PagesFailed":[)" + std::to_string(c.page) +
                                         R"(],"Stopped":false,"PageReasons":)" + c.reasons + "}");
        const auto err = Lines(result.err);
        EXPECT_NE(std::find(err.begin(), err.end(), c.warning), err.end()) << result.err;
        ASSERT_FALSE(err.empty());
        EXPECT_NE(err.back().find(c.status), std::string::npos) << err.back();
    }
    EXPECT_TRUE(elsewhere.Requests().empty());
    // The same page as asked for: no reasons, exit 0.
    market.SetScenario(PianoScenario());
    const auto result = RunCli(SearchArgs());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(OutcomeOf(result), R"({"PagesRead":3,"PagesFailed":[],"Stopped":false})");
}

TEST_F(CliPages, ParseSaysWhyThePageWasNotRead) {
    const std::string& entry = test::kShopAEntry;
    struct Case {
        const char* rule;
        std::string pager;
        std::string page; // --page
        int exitCode;
        std::string err;
    };
    const Case cases[] = {
        {"page 1 as asked", R"({"pageSize":44,"totalPage":9,"currentPage":1})", "1", 0, ""},
        {"page 3 as asked", R"({"pageSize":44,"totalPage":9,"currentPage":3})", "3", 0, ""},
        {"another page", R"({"pageSize":44,"totalPage":9,"currentPage":1})", "2", 1,
         "page data not read: page number mismatch: page 2 was asked for, the page says it is "
         "page 1\n"},
        {"odd size", R"({"pageSize":3.7,"totalPage":9,"currentPage":1})", "1", 1,
         "page data not read: page data odd: pageSize is 3.7\n"},
        {"no page number", R"({"pageSize":44,"totalPage":9})", "1", 1,
         "page data not read: page data odd: no currentPage\n"},
    };
    test::TempDir files;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        files.WriteFile("page.html",
                        test::ConfigPage(R"({"mods":{"itemlist":{"data":{"auctions":[)" + entry +
                                         R"(]}},"pager":{"data":)" + c.pager + "}}}"));
        const auto result = RunCli({"--dir", dir.path(), "parse", files.file("page.html"), "--user",
                                    "shopa", "--charset", "utf-8", "--page", c.page});
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_EQ(result.err, c.err);
        // A record line only for a page read, then the run state.
        EXPECT_EQ(Lines(result.out).size(), c.exitCode == 0 ? 2u : 1u) << result.out;
    }
}

// ---- Ctrl-C while the alerts are still on their way ---------------------------------------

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
        if (!std::freopen(b.outPath.c_str(), "w", stdout) ||
            !std::freopen(b.errPath.c_str(), "w", stderr)) {
            _exit(126);
        }
        std::vector<char*> raw;
        for (auto& a : argv)
            raw.push_back(a.data());
        raw.push_back(nullptr);
        execv(raw[0], raw.data());
        _exit(127);
    }
    return b;
}

TEST_F(CliPages, CtrlCDuringTheWaitForAlertsNamesTheAlertsNotSent) {
    test::FakeMarket robot;
    robot.SetRoute("/hook", test::StalledAnswer(60000));
    Configure("[Alert1]\nKind=webhook\nUrl=" + robot.Url("/hook") +
              "\n[Alert2]\nKind=webhook\nUrl=" + robot.Url("/hook2") + "\n");
    // The first search sets the ranks to compare with; then the goods at rank 9 drops out.
    ASSERT_EQ(RunCli(SearchArgs()).exitCode, 0);
    auto changed = PianoScenario();
    changed.keywords[0].goods[8].nick = "别家";
    market.SetScenario(changed);

    test::TempDir outputs;
    auto child = Start(SearchArgs(), outputs);
    ASSERT_GT(child.pid, 0);
    ASSERT_TRUE(robot.WaitForRequests("/hook"));
    kill(child.pid, SIGINT);
    int status = 0;
    waitpid(child.pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    const auto err = Lines(test::ReadWholeFile(child.errPath));
    // The send under way, then the one that never started: given up, not failed by the
    // robot's time limit.
    std::vector<std::string> unsent;
    for (const auto& line : err) {
        if (line.rfind("提醒未发送", 0) == 0) unsent.push_back(line);
        EXPECT_EQ(line.find("提醒发送失败"), std::string::npos) << line;
    }
    EXPECT_EQ(unsent, (std::vector<std::string>{"提醒未发送（127.0.0.1）：“手卷钢琴”（琴行）",
                                                "提醒未发送（127.0.0.1）：“手卷钢琴”（琴行）"}))
        << test::ReadWholeFile(child.errPath);
    EXPECT_TRUE(robot.RequestsTo("/hook2").empty());
    // The search itself was complete: its summary is out, and the status line says so.
    EXPECT_NE(test::ReadWholeFile(child.outPath).find(R"("PagesFailed":[],"Stopped":false)"),
              std::string::npos);
    ASSERT_FALSE(err.empty());
    EXPECT_NE(err.back().find(")完成,"), std::string::npos) << err.back();
    EXPECT_NE(dir.ReadFile("sorvex.log").find("warning: 提醒未发送（127.0.0.1）"),
              std::string::npos);
}

} // namespace
} // namespace sorvex
