// The fake marketplace serves pages shaped like the real ones, as its scenario says.
#include "core/parse/gate_page.h"
#include "core/net/browser_cookies.h"
#include "core/net/fetcher.h"
#include "core/search/search_url.h"
#include "core/support/regex.h"
#include "core/support/run_host.h"
#include "support/fake_market.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <simdjson.h>

namespace sorvex {
namespace {

// Holds what the tests read from one result page. hasDetailUrl runs parallel to nids, with one
// entry per auction, true where that auction has a detail_url key. The pager fields start at -1 so
// an unread value stands apart from any page number.
struct PageData {
    std::vector<std::string> nids;
    std::vector<bool> hasDetailUrl;
    int64_t totalPage = -1;
    int64_t pageSize = -1;
    int64_t currentPage = -1;
    std::string bucketid;
};

// Reads a fetched page the way the page parser does: the object after "g_page_config = ".
std::optional<PageData> ReadPage(const std::string& text) {
    // The lazy .*? stops at the first "});" after the opening brace, and (?i) ignores letter case.
    // No match gives an empty string, which makes ReadPage return nullopt. The page-fault test
    // relies on that for a page without the object.
    const std::string json = MatchFirstGroup("(?i)g_page_config = ({.*?});", text);
    if (json.empty()) return std::nullopt;
    simdjson::dom::parser parser;
    simdjson::dom::element root = parser.parse(json);
    PageData page;
    // Visits every auction in mods.itemlist.data.auctions in page order. error() on the detail_url
    // lookup is false when the key exists, so the flag records its presence, not its value.
    for (simdjson::dom::element a : root["mods"]["itemlist"]["data"]["auctions"].get_array()) {
        page.nids.emplace_back(std::string_view(a["nid"].get_string()));
        page.hasDetailUrl.push_back(!a["detail_url"].error());
    }
    const auto pager = root["mods"]["pager"]["data"];
    page.totalPage = pager["totalPage"].get_int64();
    page.pageSize = pager["pageSize"].get_int64();
    page.currentPage = pager["currentPage"].get_int64();
    // bucketid is kept as its serialized JSON text rather than read as a typed value. The tests
    // therefore compare the spelling the page carries.
    page.bucketid = simdjson::to_string(root["mainInfo"]["srpGlobal"]["bucketid"]);
    return page;
}

// The market is built from the example scenario shipped with the fake-market tool. market is
// declared before fetcher, and members are built in declaration order, so Options() can read
// market.Host() while fetcher is being constructed. The fetcher gets no browser cookies and a host
// that does nothing.
class FakeMarketTest : public ::testing::Test {
protected:
    test::FakeMarket market{test::LoadScenarioFile(std::string(SORVEX_TEST_DATA_DIR) +
                                                   "/../../tools/fake-market/example-scenario.json")};
    NoBrowserCookies browser;
    NullRunHost host;
    Fetcher fetcher{host, browser, Options()};

    FetcherOptions Options() {
        FetcherOptions options;
        options.searchHost = market.Host();
        return options;
    }

    // The address of a page as a run builds it.
    std::string PageUrl(const std::string& keyword, int page, int pageSize, std::string bucket) {
        // The address comes from the same NextSearchUrl a run uses, so each request carries the
        // query the program would really send. CurPage is set one below the wanted page: page 2
        // sets it to 1. SearchUrl is read back once the call returns.
        TRunState state;
        state.RunKeyWord = keyword;
        state.PageLimit = 100;
        state.PageSize = pageSize;
        state.CurPage = page - 1;
        state.RequestBucket = std::move(bucket);
        SearchAddressContext context;
        context.host = market.Host();
        NextSearchUrl(state, context, true);
        return state.SearchUrl;
    }
};

// Bucket 3 of the scenario keyword holds 102 goods in pages of 44: 44, 44 and the last 14,
// matching totalPage 3. Each page's order, pager and bucket are checked as the page parser would
// read them.
TEST_F(FakeMarketTest, ServesTheScenarioPageByPageInTheRealShape) {
    const auto first = ReadPage(fetcher.FetchPage(PageUrl("手卷钢琴", 1, 44, "3")));
    ASSERT_TRUE(first);
    ASSERT_EQ(first->nids.size(), 44u);
    EXPECT_EQ(first->nids[0], "520000000001");
    EXPECT_EQ(first->nids[2], "530000000000");
    // The immediately called lambda builds the expected flags: 44 trues with index 1 false. Only
    // the second auction of page 1 comes without a detail_url.
    EXPECT_EQ(first->hasDetailUrl, [] {
        std::vector<bool> v(44, true);
        v[1] = false;
        return v;
    }());
    EXPECT_EQ(first->totalPage, 3);
    EXPECT_EQ(first->pageSize, 44);
    EXPECT_EQ(first->currentPage, 1);
    EXPECT_EQ(first->bucketid, "3");

    // Page 2 (sent gzip-compressed) starts at offset 44; page 3 holds the last 14 goods.
    const auto second = ReadPage(fetcher.FetchPage(PageUrl("手卷钢琴", 2, 44, "3")));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->nids.front(), "530000000042");
    EXPECT_EQ(second->currentPage, 2);
    const auto third = ReadPage(fetcher.FetchPage(PageUrl("手卷钢琴", 3, 44, "3")));
    ASSERT_TRUE(third);
    EXPECT_EQ(third->nids.size(), 14u);

    // Another bucket, another order.
    const auto bucket5 = ReadPage(fetcher.FetchPage(PageUrl("手卷钢琴", 1, 44, "5")));
    ASSERT_TRUE(bucket5);
    EXPECT_EQ(bucket5->nids, std::vector<std::string>{"520000000001"});
    EXPECT_EQ(bucket5->bucketid, "5");

    // The request said what the program asked for.
    const auto log = market.RequestsTo("/search");
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[1].Param("s"), "44");
    EXPECT_EQ(log[3].Param("bucket_id"), "5");
}

// Each gate route must be classified the way a blocked session's page is: signin as Login, check
// as Verify, and moved as no gate at all. A gate word the loader does not know makes LoadScenario
// throw instead of serving something.
TEST_F(FakeMarketTest, GatesStandInForPagesAsABlockedSessionSeesThem) {
    EXPECT_EQ(GateOfPage(fetcher.FetchPage(market.Url("/signin"))), PageGate::Login);
    EXPECT_EQ(GateOfPage(fetcher.FetchPage(market.Url("/check"))), PageGate::Verify);
    EXPECT_EQ(GateOfPage(fetcher.FetchPage(market.Url("/moved"))), PageGate::None);
    EXPECT_THROW(test::LoadScenario(R"({"routes": {"/x": {"gate": "maybe"}}})"),
                 std::runtime_error);
}

TEST_F(FakeMarketTest, PageFaultsAndUnknownKeywords) {
    // UTF-8 keyword pages with page 2 lacking the object and page 3 failing.
    const auto first = ReadPage(fetcher.FetchPage(PageUrl("piano mat", 1, 4, "")));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->nids.size(), 4u);
    EXPECT_EQ(first->totalPage, 3);
    // Page 2 still carries a page title, so the fetch itself succeeds. ReadPage finds no config
    // object in it and returns nullopt. Page 3 fails outright, so FetchPage yields an empty text.
    const auto second = fetcher.FetchPage(PageUrl("piano mat", 2, 4, ""));
    EXPECT_NE(second.find("<title>piano mat_淘宝搜索</title>"), std::string::npos);
    EXPECT_FALSE(ReadPage(second));
    EXPECT_EQ(fetcher.FetchPage(PageUrl("piano mat", 3, 4, "")), "");

    // A keyword missing from the scenario still gets a well-formed page. It has no goods and a
    // pager of one page, not an error.
    const auto unknown = ReadPage(fetcher.FetchPage(PageUrl("没有的词", 1, 44, "3")));
    ASSERT_TRUE(unknown);
    EXPECT_TRUE(unknown->nids.empty());
    EXPECT_EQ(unknown->totalPage, 1);
}

TEST(FakeScenarioFile, EditsChangeTheGoodsFromTheirPassOn) {
    // Edits are keyed by pass number and stay in force from that pass on. Pass 2 inserts ad 9 at
    // "at" 2, which is second place, giving 1, 9$, 2, 3, and rewrites good 2's nick, price and
    // title. Pass 3 moves 3 to first, removes 9 and marks 1 sponsored. Its edit for nid 404
    // matches nothing and changes nothing.
    const auto scenario = test::LoadScenario(R"({"keywords": [{"keyword": "k",
        "goods": [{"nid": "1", "nick": "a"}, {"nid": "2", "nick": "b"}, {"nid": "3", "nick": "c"}],
        "edits": {"2": [{"insert": {"nid": "9", "nick": "ad", "sponsored": true}, "at": 2},
                        {"nid": "2", "nick": "moved", "price": "8.80", "title": "new"}],
                  "3": [{"nid": "3", "moveTo": 1}, {"nid": "9", "remove": true},
                        {"nid": "1", "sponsored": true}, {"nid": "404", "nick": "none"}]}}]})");
    const auto& k = scenario.keywords.at(0);
    // Each good becomes one token: nid, then "$" if sponsored, then nick, price and title joined
    // by colons, with a trailing space. Goods with no price or title show the defaults 10.00 and
    // "goods" plus their nid.
    const auto shown = [&k](int pass) {
        std::string text;
        for (const auto& g : k.GoodsOfPass(pass))
            text += g.nid + (g.sponsored ? "$" : "") + ":" + g.nick + ":" + g.price + ":" + g.title + " ";
        return text;
    };
    EXPECT_EQ(shown(1), "1:a:10.00:goods 1 2:b:10.00:goods 2 3:c:10.00:goods 3 ");
    EXPECT_EQ(shown(2),
              "1:a:10.00:goods 1 9$:ad:10.00:goods 9 2:moved:8.80:new 3:c:10.00:goods 3 ");
    // Pass 7 has no edits of its own, so it shows the state left by passes 2 and 3 together.
    EXPECT_EQ(shown(7), "3:c:10.00:goods 3 1$:a:10.00:goods 1 2:moved:8.80:new ");
    // An ad is marked on the page as the real pages mark one.
    test::FakeKeyword ads = k;
    ads.goods = k.GoodsOfPass(2);
    // Page 1 of the pass-2 goods is rendered. The sponsored good's JSON must have "p4p":1 right
    // after its nick, and the plain good "a" must have no p4p field at all.
    const std::string page = test::RenderResultPage(ads, 1, "", "utf-8", "http://h");
    EXPECT_NE(page.find(R"("nick":"ad","p4p":1)"), std::string::npos);
    EXPECT_EQ(page.find(R"("nick":"a","p4p")"), std::string::npos);
}

TEST(FakeScenarioFile, BadScenariosAreRefusedWithTheReason) {
    struct Case {
        const char* json;
        const char* reason;
    } cases[] = {{"{", "not JSON"},
                 {"{\"keywords\":[{\"goods\":[]}]}", "needs \"keyword\""},
                 {"{\"keywords\":[{\"keyword\":\"x\",\"pageSize\":\"big\"}]}", "pageSize"},
                 {"{\"routes\":{\"/a\":{\"encoding\":\"br\"}}}", "encoding"},
                 {"{\"keywords\":[{\"keyword\":\"x\",\"edits\":{\"0\":[]}}]}", "pass numbers"},
                 {"{\"keywords\":[{\"keyword\":\"x\",\"edits\":{\"2\":[{\"price\":\"1\"}]}}]}",
                  "needs \"nid\""},
                 {"{\"colour\":1}", "unknown key"}};
    // Every case must throw std::runtime_error whose message contains the listed reason. If
    // LoadScenario returns instead, ADD_FAILURE reports the JSON that got through.
    for (const auto& c : cases) {
        try {
            test::LoadScenario(c.json);
            ADD_FAILURE() << c.json;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace sorvex
