// A page counts as read only if it is the page that was asked for: odd pager numbers, a
// page that says it is another page, a page served twice and redirects off the
// marketplace, from the fetcher up to the run's outcome, sightings, reminder and status line.
#include "core/net/fetcher.h"
#include "core/support/text.h"
#include "search_run_rig.h"
#include "support/fake_scenario.h"

#include <map>
#include <set>

namespace sorvex {
namespace {

using test::AddKeyword;
using test::FakeFault;
using test::FakeMarket;
using test::FakeScenario;
using test::kOwn;
using test::SearchRunTest;

// Builds a fault that only overrides the named pager fields of the page it is served on. Every
// other field of the fault stays at its default.
FakeFault Pager(std::map<std::string, std::string> fields) {
    FakeFault fault;
    fault.pager = std::move(fields);
    return fault;
}

// Builds a 302 fault whose Location is used as given. A bare path stays on the same server, and a
// full URL can point to another one.
FakeFault Redirect(const std::string& location) {
    FakeFault fault;
    fault.status = 302;
    fault.location = location;
    return fault;
}

// A fresh TStatusLine is used, so the text depends only on the given state and the current time.
std::string StatusNow(const TRunState& state) {
    TStatusLine status;
    return StatusTimerTick(status, state, NowDateTime()).StatusText;
}

// ---- which hosts are the marketplace's ----------------------------------------------------

TEST(MarketHosts, TheConfiguredHostsAndTheirSites) {
    // The hosts as the settings give them: a search host, a home page URL and an item host. Any
    // subdomain of their common site is accepted, case-insensitively. Names that merely end in the
    // same letters, or put the site in front of another domain, are refused, as is a bare
    // top-level name or an empty one.
    const std::vector<std::string> taobao = {"s.taobao.com", "http://www.taobao.com/",
                                             "item.taobao.com"};
    const std::vector<std::string> loopback = {"127.0.0.1:8088", "http://127.0.0.1:8088/"};
    struct Case {
        const std::vector<std::string>* hosts;
        const char* host;
        bool accepted;
    };
    const Case cases[] = {
        {&taobao, "s.taobao.com", true},
        {&taobao, "www.taobao.com", true},
        {&taobao, "login.taobao.com", true}, // the site's own login page
        {&taobao, "taobao.com", true},
        {&taobao, "a.b.taobao.com", true},
        {&taobao, "S.TaoBao.com", true},
        {&taobao, "eviltaobao.com", false},
        {&taobao, "taobao.com.evil.example", false},
        {&taobao, "tmall.com", false},
        {&taobao, "com", false},
        {&taobao, "", false},
        {&loopback, "127.0.0.1", true},
        {&loopback, "127.0.0.2", false},
        {&loopback, "localhost", false},
        {&loopback, "0.0.1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarketHostAccepts(*c.hosts, c.host), c.accepted) << c.host;

    // A name with a port matches itself without the port, but not its subdomains. A bracketed IPv6
    // address compares as written, brackets included.
    EXPECT_TRUE(MarketHostAccepts({"localhost:80"}, "localhost"));
    EXPECT_FALSE(MarketHostAccepts({"localhost:80"}, "a.localhost"));
    EXPECT_TRUE(MarketHostAccepts({"[::1]:8080"}, "[::1]"));
    EXPECT_FALSE(MarketHostAccepts({"[::1]:8080"}, "[::2]"));
    EXPECT_TRUE(MarketHostAccepts({"taobao.com"}, "s.taobao.com"));
    // The site is taken as the registrable domain, so search.example.co.uk widens to example.co.uk
    // and not to co.uk. A sibling such as other.co.uk is refused.
    EXPECT_TRUE(MarketHostAccepts({"search.example.co.uk"}, "www.example.co.uk"));
    EXPECT_FALSE(MarketHostAccepts({"search.example.co.uk"}, "other.co.uk"));
}

// ---- the fetcher follows redirects only on the marketplace ---------------------------------

class RedirectTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so market is already serving when Options() reads
    // its host for the fetcher. The run host gets an empty callback.
    RedirectTest() : host([] {}), fetcher(host, browser, Options()) {}

    FetcherOptions Options() {
        FetcherOptions options;
        options.searchHost = market.Host();
        return options;
    }
    // The other server under another name: the same machine, not the marketplace's host.
    std::string Elsewhere(const std::string& path) const {
        return "http://localhost:" + std::to_string(elsewhere.port()) + path;
    }

    // Declared before fetcher, which is built from host and browser and from options that read
    // market.
    FakeMarket market;
    FakeMarket elsewhere;
    NoBrowserCookies browser;
    FunctionRunHost host;
    Fetcher fetcher;
};

TEST_F(RedirectTest, HopsOnTheMarketplaceAreFollowedAndNoneLeavesIt) {
    FakeFault landed;
    landed.body = "landed";
    market.SetRoute("/landing", landed);
    market.SetRoute("/one", Redirect("/two"));
    market.SetRoute("/two", Redirect(market.Url("/landing")));
    market.SetRoute("/away", Redirect(Elsewhere("/landing")));
    market.SetRoute("/later-away", Redirect("/away"));
    elsewhere.SetRoute("/landing", landed);
    struct Case {
        const char* path;
        std::string text;
        std::string offMarket;
    };
    // /one hops twice on the marketplace and lands. /away leaves the marketplace at once.
    // /later-away hops once on the marketplace and then leaves. Leaving yields empty text and
    // names the host.
    const Case cases[] = {
        {"/one", "landed\r\n", ""},
        {"/away", "", "localhost"},
        {"/later-away", "", "localhost"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // FetchPage hands back text with CR LF line ends, hence "landed\r\n".
        EXPECT_EQ(fetcher.FetchPage(market.Url(c.path)), c.text);
        EXPECT_EQ(fetcher.OffMarketHost(), c.offMarket);
        if (!c.offMarket.empty()) {
            EXPECT_EQ(fetcher.PageFailure(), "redirected off the marketplace to localhost");
        }
        // FetchText returns the body without the line end, so the expected text is cut at the
        // first CR. For empty text, find gives npos and the whole empty string stays.
        EXPECT_EQ(fetcher.FetchText(market.Url(c.path), ""), c.text.substr(0, c.text.find('\r')));
        EXPECT_EQ(fetcher.OffMarketHost(), c.offMarket);
    }
    // Nothing was ever sent to the other host.
    EXPECT_TRUE(elsewhere.Requests().empty());
    // Each of FetchPage and FetchText reaches /landing once through /one. The off-market cases
    // never get there.
    EXPECT_EQ(market.RequestsTo("/landing").size(), 2u);
}

TEST_F(RedirectTest, AHostNamedInTheSettingsMayBeRedirectedTo) {
    FetcherOptions options = Options();
    // Listing the other server's URL makes its host a marketplace host, so the redirect to it is
    // followed and OffMarketHost stays empty.
    options.marketHosts = {Elsewhere("/")};
    Fetcher named(host, browser, options);
    FakeFault landed;
    landed.body = "landed";
    elsewhere.SetRoute("/landing", landed);
    market.SetRoute("/away", Redirect(Elsewhere("/landing")));
    EXPECT_EQ(named.FetchPage(market.Url("/away")), "landed\r\n");
    EXPECT_EQ(named.OffMarketHost(), "");
    EXPECT_EQ(elsewhere.RequestsTo("/landing").size(), 1u);
}

TEST_F(RedirectTest, ARedirectLoopEndsAfterFifteenHops) {
    market.SetRoute("/loop", Redirect("/loop"));
    EXPECT_EQ(fetcher.FetchPage(market.Url("/loop")), "");
    EXPECT_EQ(fetcher.OffMarketHost(), "");
    EXPECT_NE(fetcher.PageFailure().find("redirect"), std::string::npos) << fetcher.PageFailure();
    // The first request plus fifteen followed redirects make 16 hits. The fetcher then stops with
    // a redirect failure, and the empty OffMarketHost shows it never left the marketplace.
    EXPECT_EQ(market.RequestsTo("/loop").size(), 16u); // the request and fifteen hops
}

TEST_F(RedirectTest, OtherDownloadsStillFollowAnyRedirect) {
    FakeFault landed;
    landed.body = "file";
    elsewhere.SetRoute("/file", landed);
    market.SetRoute("/away", Redirect(Elsewhere("/file")));
    // FetchBytes is not bound to the marketplace and follows the redirect to the other host.
    EXPECT_EQ(fetcher.FetchBytes(market.Url("/away"), 3000), std::optional<std::string>("file"));
}

// ---- the run -------------------------------------------------------------------------------

// Three pages of 44, as the marketplace's; the seller's goods at ranks 1, 45 and 89, one on
// each page. Every keyword of the run gets one fault.
class PageIdentityRun : public SearchRunTest {
protected:
    // failed lists the pages that fail. reasons maps each of them to its reason text. ranks are
    // the seller's ranks stored in the faulty run.
    struct Case {
        const char* keyword;
        int page;        // the page the fault is on
        FakeFault fault; // of that page
        std::vector<std::int32_t> failed;
        std::map<std::int32_t, std::string> reasons;
        std::vector<int> ranks; // the seller's sightings
    };

    // Each keyword gets 132 goods in pages of 44, with the seller at ranks 1, 45 and 89, so page p
    // holds rank 44·(p−1)+1. Faults are attached only when withFaults is set. The view's lists are
    // cleared so that outcome i belongs to case i.
    void SearchAll(const std::vector<Case>& cases, bool withFaults) {
        FakeScenario scenario;
        scenario.charset = "utf-8";
        std::string lines;
        for (const auto& c : cases) {
            AddKeyword(scenario, c.keyword, 44 * 3, 44, {1, 45, 89});
            // A page of 0 means no fault, as in "clean".
            if (withFaults && c.page > 0) scenario.Find(c.keyword)->pageFaults[c.page] = c.fault;
            lines += std::string(lines.empty() ? "" : "\n") + c.keyword;
        }
        // market is empty until the first call serves the scenario. Later runs swap the scenario
        // on the running market, so the saved own-shop entries stay.
        if (!market) {
            Serve(scenario);
            for (const auto& c : cases)
                Save(kOwn, c.keyword);
        } else {
            market->SetScenario(scenario);
        }
        Boxes(kOwn, lines);
        view.outcomes.clear();
        view.reminders.clear();
        view.summaries.clear();
        view.droppedShown.clear();
        run->Start();
    }

    // The seller's sightings of a keyword in the last run, by rank.
    std::vector<int> OwnRanks(const std::string& keyword, std::size_t skip) {
        std::vector<int> ranks;
        const auto rows = Sightings();
        for (std::size_t i = skip; i < rows.size(); ++i) {
            if (rows[i].KeyWord == keyword) ranks.push_back(rows[i].GoodIdx);
        }
        return ranks;
    }
};

TEST_F(PageIdentityRun, OnlyThePagesAskedForAreRead) {
    test::FakeMarket elsewhere;
    // The other server serves a copy of the keyword. The redirect goes to offset s=88, which is
    // where page 3 starts, so only the host is wrong.
    FakeScenario copy;
    AddKeyword(copy, "off-market", 44 * 3, 44, {1, 45, 89});
    elsewhere.SetScenario(copy);
    const std::string away =
        "http://localhost:" + std::to_string(elsewhere.port()) + "/search?q=off-market&s=88";

    // The size and total faults on page 1 leave page 1 unread, so page 2 is asked for at the
    // default 44 and ranks 45 and 89 stay. Faults on page 2 lose rank 45 and keep 1 and 89.
    std::vector<Case> cases = {
        {"clean", 0, {}, {}, {}, {1, 45, 89}},
        // Page 1 cannot say where page 2 starts: page 2 is asked at the marketplace's 44.
        {"size-0", 1, Pager({{"pageSize", "0"}}), {1}, {{1, "页面数据异常"}}, {45, 89}},
        {"size-1e26", 1, Pager({{"pageSize", "1e26"}}), {1}, {{1, "页面数据异常"}}, {45, 89}},
        {"size-3.7", 1, Pager({{"pageSize", "3.7"}}), {1}, {{1, "页面数据异常"}}, {45, 89}},
        {"size-2p32", 1, Pager({{"pageSize", "4294967299"}}), {1}, {{1, "页面数据异常"}}, {45, 89}},
        {"size-neg", 1, Pager({{"pageSize", "-3"}}), {1}, {{1, "页面数据异常"}}, {45, 89}},
        {"size-1e400", 1, Pager({{"pageSize", "1e400"}}), {1}, {{1, "页面数据异常"}}, {45, 89}},
        {"size-201", 1, Pager({{"pageSize", "201"}}), {1}, {{1, "页面数据异常"}}, {45, 89}},
        // A page count of 0 no longer ends the keyword after a page "read".
        {"total-0", 1, Pager({{"totalPage", "0"}}), {1}, {{1, "页面数据异常"}}, {45, 89}},
        {"total-3.7", 2, Pager({{"totalPage", "3.7"}}), {2}, {{2, "页面数据异常"}}, {1, 89}},
        {"total-none", 2, Pager({{"totalPage", ""}}), {2}, {{2, "页面数据异常"}}, {1, 89}},
        {"current-none", 2, Pager({{"currentPage", ""}}), {2}, {{2, "页面数据异常"}}, {1, 89}},
        {"current-3", 2, Pager({{"currentPage", "3"}}), {2}, {{2, "页码不符"}}, {1, 89}},
        // A redirect on the marketplace is followed, but to another page than asked for.
        {"to-page-3", 2, Redirect("/search?q=to-page-3&s=88"), {2}, {{2, "页码不符"}}, {1, 89}},
        {"off-market", 2, Redirect(away), {2}, {{2, "被转到站外（localhost）"}}, {1, 89}},
    };
    // Page 2 serves page 1's goods again, saying it is page 2.
    {
        // The seller is only at rank 1, and the page is rendered from page 1's goods while saying
        // currentPage 2. Only the repeated goods order can give it away.
        test::FakeKeyword k;
        k.keyword = "twice";
        for (int rank = 1; rank <= 44; ++rank) {
            const bool mine = rank == 1;
            k.Add(test::Good(std::to_string(5000 + rank), mine ? kOwn : "别家"));
        }
        FakeFault twice;
        twice.body = test::RenderResultPage(k, 1, "3", "utf-8", "http://x", true,
                                            {{"currentPage", "2"}, {"totalPage", "3"}});
        // The reason text comes from RepeatedPageText(1), as the test of the texts checks.
        cases.push_back({"twice", 2, twice, {2}, {{2, "与第1页重复"}}, {1, 89}});
    }

    // A complete run of every keyword first: the faulty run after it must raise no change.
    SearchAll(cases, false);
    ASSERT_EQ(view.outcomes.size(), cases.size());
    for (const auto& outcome : view.outcomes)
        EXPECT_TRUE(outcome.Complete()) << outcome.KeyWord;
    const std::size_t firstRunRows = Sightings().size();

    SearchAll(cases, true);
    ASSERT_EQ(view.outcomes.size(), cases.size());
    ASSERT_EQ(view.reminders.size(), cases.size()); // no change reminder among them
    const std::string status = StatusNow(state);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.keyword);
        const auto& outcome = view.outcomes[i];
        EXPECT_EQ(outcome.KeyWord, c.keyword);
        EXPECT_EQ(outcome.PagesFailed, c.failed);
        EXPECT_EQ(outcome.PageReasons, c.reasons);
        // Three pages per keyword, less the failed ones.
        EXPECT_EQ(outcome.PagesRead, 3 - static_cast<int>(c.failed.size()));
        EXPECT_EQ(outcome.Complete(), c.failed.empty());
        // Each of the seller's goods stored once at most, at its own rank.
        EXPECT_EQ(OwnRanks(c.keyword, firstRunRows), c.ranks);
        if (c.failed.empty()) {
            EXPECT_EQ(view.reminders[i].Text.find("结果不完整"), std::string::npos);
            continue;
        }
        // The reminder note names the first failed page with its reason, followed by the
        // incomplete marker.
        const std::string note = "（第" + std::to_string(c.failed[0]) + "页" +
                                 c.reasons.at(c.failed[0]) + "，结果不完整）";
        EXPECT_NE(view.reminders[i].Text.find(note), std::string::npos) << view.reminders[i].Text;
        EXPECT_NE(status.find(std::string(c.keyword) + "：第" + std::to_string(c.failed[0]) + "页" +
                              c.reasons.at(c.failed[0])),
                  std::string::npos)
            << status;
        // Incomplete: nothing compared, so no drop-out.
        EXPECT_FALSE(view.droppedShown[i].compared);
    }
    // The status line marks the run as not finished once any keyword is incomplete.
    EXPECT_NE(status.find("未完成,"), std::string::npos) << status;
    for (const auto& reminder : view.reminders)
        EXPECT_NE(reminder.Title, kChangeAlertTitle);
    // The off-market redirect was never followed, so the copy server saw no request.
    EXPECT_TRUE(elsewhere.Requests().empty());
}

// The home page visit follows no redirect off the marketplace either; the search goes on.
TEST_F(SearchRunTest, TheHomePageIsNotFollowedOffTheMarketplace) {
    test::FakeMarket elsewhere;
    FakeScenario scenario;
    // The home route answers 302 toward another server. The home page is asked for once and never
    // followed, yet the search of four goods still completes.
    AddKeyword(scenario, "琴", 4, 4, {2});
    scenario.routes["/"] = FakeFault{};
    scenario.routes["/"].status = 302;
    scenario.routes["/"].location = "http://localhost:" + std::to_string(elsewhere.port()) + "/";
    Serve(scenario);
    Boxes(kOwn, "琴");
    run->Start();
    ASSERT_EQ(view.outcomes.size(), 1u);
    EXPECT_TRUE(view.outcomes[0].Complete());
    EXPECT_EQ(market->RequestsTo("/").size(), 1u);
    EXPECT_TRUE(elsewhere.Requests().empty());
}

// ---- the fake marketplace's pager faults --------------------------------------------------

TEST(FakePager, FieldsAreWrittenAsGivenOrLeftOut) {
    // Pager fault values are written raw into the page's JSON. 1e26 stays unquoted, an empty value
    // drops currentPage, and an escaped quote turns totalCount into a JSON string.
    FakeScenario scenario = test::LoadScenario(
        R"({"keywords":[{"keyword":"k","pageSize":4,"fill":[{"count":10,"nick":"n"}],)"
        R"("pageFaults":{"2":{"pager":{"pageSize":"1e26","currentPage":"","totalCount":"\"7\""}}}}]})");
    const auto& k = *scenario.Find("k");
    const std::string page =
        test::RenderResultPage(k, 2, "3", "utf-8", "http://x", true, k.pageFaults.at(2).pager);
    EXPECT_NE(page.find(R"("pager":{"status":"show","data":{"pageSize":1e26,"totalPage":3,)"
                        R"("totalCount":"7"}})"),
              std::string::npos)
        << page;
    // Without a pager fault every field is written from the keyword: page size 4, 3 pages, the
    // page asked for and 10 goods.
    EXPECT_NE(test::RenderResultPage(k, 2, "3", "utf-8", "http://x")
                  .find(R"("data":{"pageSize":4,"totalPage":3,"currentPage":2,"totalCount":10})"),
              std::string::npos);
}

// ---- the texts -----------------------------------------------------------------------------

TEST(PageReasons, GroupedByReasonInTheNoteAndTheStatusLine) {
    KeywordOutcome outcome;
    outcome.KeyWord = "琴";
    outcome.PagesRead = 2;
    // Page 2 has no reason, so it reads as a plain read failure.
    outcome.PagesFailed = {2, 3, 5, 6};
    outcome.PageReasons = {{3, "页码不符"}, {6, "页码不符"}, {5, OffMarketText("evil.example")}};
    // Pages with the same reason are grouped in page order, and the groups follow the order of
    // their first page: 2, then 3 and 6, then 5.
    EXPECT_EQ(FailedPagesText(outcome.PagesFailed, outcome.PageReasons),
              "第2页读取失败，第3、6页页码不符，第5页被转到站外（evil.example）");
    EXPECT_EQ(IncompleteNote(outcome),
              "（第2页读取失败，第3、6页页码不符，第5页被转到站外（evil.example），结果不完整）");
    TRunState state;
    state.RunDone = true;
    state.Outcomes = {outcome};
    EXPECT_NE(
        StatusNow(state).find("未完成,0秒（琴：第2页读取失败，第3、6页页码不符，第5页被转到站外"
                              "（evil.example））"),
        std::string::npos)
        << StatusNow(state);
    // Without reasons, the text of before.
    EXPECT_EQ(FailedPagesText({1, 2, 3, 4, 5, 6}, {}), FailedPagesText({1, 2, 3, 4, 5, 6}));
    // At most five pages are listed, then the total count of failed pages.
    EXPECT_EQ(FailedPagesText({1, 2, 3, 4, 5, 6}, {}), "第1、2、3、4、5页等6页读取失败");
    EXPECT_EQ(RepeatedPageText(1), "与第1页重复");
}

} // namespace
} // namespace sorvex
