// The search addresses of a run and of the browser.
#include "core/search/search_url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvex {
namespace {

constexpr const char* kHost = "s.taobao.com";

// Fixes the date so every address that carries the initiative id ends in 20141117.
SearchAddressContext Context(int searchType = 0) {
    SearchAddressContext context;
    context.host = kHost;
    context.searchType = searchType;
    context.today = EncodeDate(2014, 11, 17);
    return context;
}

// Every run asks for bucket 3 unless a test clears it.
TRunState RunOf(std::string keyword, int pageLimit, int totalPage = 100, int pageSize = 44) {
    TRunState state;
    state.RunKeyWord = std::move(keyword);
    state.PageLimit = pageLimit;
    state.TotalPage = totalPage;
    state.PageSize = pageSize;
    state.RequestBucket = "3";
    return state;
}

// Calls NextSearchUrl until it leaves an empty address, collecting each one; the cap of 200 stops
// a loop that never ends.
std::vector<std::string> AllPages(TRunState& state, const SearchAddressContext& context) {
    std::vector<std::string> urls;
    for (NextSearchUrl(state, context, true); !state.SearchUrl.empty();
         NextSearchUrl(state, context, true)) {
        urls.push_back(state.SearchUrl);
        if (urls.size() > 200) break;
    }
    return urls;
}

// With 3 pages reported, three addresses are built. The first has no offset. Later ones carry s =
// pages before × page size, so 44 then 88, and repeat the bucket after the #J_relative anchor.
TEST(NextSearchUrl, BuildsTheFirstTwoPagesOfARun) {
    auto state = RunOf("手卷钢琴", 100, 3);
    const auto urls = AllPages(state, Context());
    ASSERT_EQ(urls.size(), 3u);
    EXPECT_EQ(urls[0],
              "http://s.taobao.com/search?js=1&stats_click=search_radio_all%253A1&q=%CA%D6%BE%ED%B8"
              "%D6%C7%D9&tab=all&promote=0&dc=1&sort=default&bucket_id=3&bucket_id=3");
    EXPECT_EQ(urls[1],
              "http://s.taobao.com/search?js=1&stats_click=search_radio_all%253A1&q=%CA%D6%BE%ED%B8"
              "%D6%C7%D9&sort=default&tab=all&initiative_id=tbindexz_20141117&promote=0&dc=1&"
              "bcoffset=1&s=44&bucket_id=3#J_relative&bucket_id=3");
    EXPECT_NE(urls[2].find("&s=88&bucket_id=3#J_relative"), std::string::npos);
    // After the last page the counter is back at 0.
    EXPECT_EQ(state.CurPage, 0);
}

// The run ends at the smaller of page limit and total pages, and a zero on either side builds
// nothing. A negative page counter clears the address and resets the counter to 0.
TEST(NextSearchUrl, StopsAtTheSmallerOfPageLimitAndTotalPage) {
    struct Case {
        const char* rule;
        int pageLimit;
        int totalPage;
        std::size_t pages;
    } cases[] = {{"page limit 1", 1, 100, 1},
                 {"total page 3", 100, 3, 3},
                 {"limit 3 of 10", 3, 10, 3},
                 {"no pages reported", 100, 0, 0},
                 {"no limit", 0, 100, 0}};
    for (const auto& c : cases) {
        auto state = RunOf("shoes", c.pageLimit, c.totalPage);
        EXPECT_EQ(AllPages(state, Context()).size(), c.pages) << c.rule;
    }
    auto negative = RunOf("shoes", 5);
    negative.CurPage = -1;
    negative.SearchUrl = "old";
    NextSearchUrl(negative, Context(), true);
    EXPECT_EQ(negative.SearchUrl, "");
    EXPECT_EQ(negative.CurPage, 0);
}

// When the keyword is not listed, the call leaves both address and counter untouched.
TEST(NextSearchUrl, KeepsEverythingForAKeywordOutsideTheList) {
    auto state = RunOf("shoes", 5);
    state.SearchUrl = "before";
    NextSearchUrl(state, Context(), false);
    EXPECT_EQ(state.SearchUrl, "before");
    EXPECT_EQ(state.CurPage, 0);
}

TEST(SearchAddresses, EncodeKeywordTabAndBucket) {
    // Spaces become +, + and ~ are escaped, and - . _ stay as they are.
    EXPECT_EQ(EncodeSearchKeyword("a b+c~d-e.f_g"), "a+b%2Bc%7Ed-e.f_g");
    EXPECT_EQ(EncodeSearchKeyword("手卷钢琴"), "%CA%D6%BE%ED%B8%D6%C7%D9");
    struct Case {
        int searchType;
        const char* tab;
    } tabs[] = {{0, "all"}, {1, "mall"}, {2, "old"}, {3, "all"}, {-1, "all"}};
    // Type 1 selects mall and 2 selects old; any other value, negative ones included, falls back
    // to all.
    for (const auto& c : tabs) {
        auto state = RunOf("x", 1);
        NextSearchUrl(state, Context(c.searchType), true);
        EXPECT_NE(state.SearchUrl.find(std::string("&tab=") + c.tab + "&"), std::string::npos)
            << c.searchType;
    }
    // Without a requested bucket, no address carries bucket_id at all.
    auto noBucket = RunOf("x", 2);
    noBucket.RequestBucket.clear();
    for (const auto& url : AllPages(noBucket, Context())) {
        EXPECT_EQ(url.find("bucket_id"), std::string::npos) << url;
    }
    // UrlParam drops a parameter with an empty value entirely.
    EXPECT_EQ(UrlParam("n", ""), "");
    EXPECT_EQ(UrlParam("n", "v"), "&n=v");
    // The sort choice is recorded with sightings only; every address sorts by default.
    auto sorted = RunOf("x", 1);
    sorted.SortIndex = 1;
    NextSearchUrl(sorted, Context(), true);
    EXPECT_NE(sorted.SearchUrl.find("&sort=default"), std::string::npos);
}

// Page 3 at 40 per page gives the offset s = (3−1)×40 = 80, with n=40 and jumpto=3. Page 0 yields
// the shorter first-page address with no offset. Valid pages run from 0 to 99: at 44 per page,
// page 99 gives 98×44 = 4312, while 100 or −1 give an empty result.
TEST(KeywordPageUrl, BuildsBrowserPagesAndSetsAZeroPageSizeTo40) {
    TRunState state;
    state.PageSize = 0;
    EXPECT_EQ(KeywordPageUrl("手卷 钢琴", 3, state, Context(1), true),
              "http://s.taobao.com/search?q=%CA%D6%BE%ED+%B8%D6%C7%D9&sort=default&tab=mall"
              "&initiative_id=tbindexz_20141117&promote=0&jumpto=3&dc=1&s=80&n=40#J_relative");
    EXPECT_EQ(state.PageSize, 40);
    EXPECT_EQ(KeywordPageUrl("shoes", 0, state, Context(), true),
              "http://s.taobao.com/search?q=shoes&tab=all&promote=0&dc=1&bcoffset=1&sort=default");
    state.PageSize = 44;
    EXPECT_NE(KeywordPageUrl("shoes", 99, state, Context(), true).find("&s=4312&n=44"),
              std::string::npos);
    for (int page : {100, -1}) EXPECT_EQ(KeywordPageUrl("shoes", page, state, Context(), true), "");
    TRunState fresh;
    // A page size of 0 is replaced by 40 before the listing check, so even an empty result leaves
    // it changed.
    EXPECT_EQ(KeywordPageUrl("shoes", 1, fresh, Context(), false), "");
    EXPECT_EQ(fresh.PageSize, 40); // changed even when the keyword is not listed
}

// Matching ignores ASCII case but nothing else: a shorter word or a trailing space fails, and an
// empty list matches nothing.
TEST(KeywordPageUrl, ListsAKeywordOfTheListIgnoringAsciiCaseOnly) {
    const std::vector<std::string> listed{"Shoes", "手卷钢琴"};
    struct Case {
        const char* keyword;
        bool listed;
    } cases[] = {{"shoes", true}, {"SHOES", true},   {"手卷钢琴", true},
                 {"shoe", false}, {"shoes ", false}, {"", false}};
    for (const auto& c : cases) {
        TRunState state;
        EXPECT_EQ(KeywordPageUrl(c.keyword, 1, state, Context(), listed).empty(), !c.listed)
            << c.keyword;
    }
    TRunState state;
    EXPECT_EQ(KeywordPageUrl("shoes", 0, state, Context(), std::vector<std::string>()), "");
}

} // namespace
} // namespace sorvex
