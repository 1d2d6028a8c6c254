/*
 * Drives PageParser through ParseRig, which holds a test host (run state, search options, result
 * list), a recorder, a counter and a link. ParsePage cuts the g_page_config object out of the
 * text. Its goods entries become TGoodInfo records ranked on from RunGoodCount, and its pager sets
 * TotalPage and PageSize. A page that cannot be read, has odd pager numbers, names another page
 * than CurPage or repeats an earlier page of the keyword hands nothing on and adds 44 to the
 * count. Further tests cover sales and price text, charset choice, body decoding and the config
 * cut against its regular expression.
 */
#include "core/net/body_text.h"
#include "core/parse/page_parser.h"
#include "core/parse/page_text.h"

#include "core/support/errors.h"
#include "core/support/regex.h"
#include "parse_test_host.h"
#include "support/page_config.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvex {
namespace {

using test::ParseRig;
using test::ReadWholeFile;
using test::TestDataPath;

// The pager data object of page `page` of a search of 100 pages of 44 entries.
std::string Pager(int page = 1) {
    // Defaults to page 1, so a rig left at CurPage 0 or set to 1 accepts it.
    return R"({"pageSize":44,"totalPage":100,"currentPage":)" + std::to_string(page) + "}";
}

// A UTF-8 result page with `entries` goods entries (ids from firstId) and the given pager
// data object.
std::string MakePage(int entries, long long firstId, const std::string& pagerData = Pager()) {
    // Ids run from firstId to firstId+entries−1. The same firstId therefore gives the same goods
    // in the same order, which the repeated-page test relies on.
    std::string auctions;
    for (int i = 0; i < entries; ++i) {
        const std::string id = std::to_string(firstId + i);
        if (i > 0) auctions += ',';
        auctions +=
            R"({"nid":")" + id + R"(","raw_title":"宝贝)" + id +
            R"(","detail_url":"//item.taobao.com/item.htm?id=)" + id +
            R"(","view_price":"10.00","item_loc":"上海","view_sales":"1人付款","nick":"Other"})";
    }
    return "<html><head><meta charset=\"utf-8\"></head><body><script>\n    g_page_config = "
           R"({"mods":{"itemlist":{"data":{"auctions":[)" +
           auctions + R"(]}},"pager":{"data":)" + pagerData + "}}};\n</script></body></html>";
}

// No response charset is given, so the page's meta charset, or otherwise GBK, decides the
// decoding.
std::string DataPage(const std::string& name) {
    return DecodePageBody(ReadWholeFile(TestDataPath(name)), "");
}

// A rank is RunGoodCount plus the position on the page. Page 2's first entry is 44+1=45.
TEST(PageParser, RanksContinueOverPagesAndUnreadablePages) {
    ParseRig rig;
    rig.host.state.CurPage = 1;
    rig.parser.ParsePage(MakePage(44, 1000));
    EXPECT_EQ(rig.host.state.RunGoodCount, 44);
    rig.host.state.CurPage = 2;
    rig.parser.ParsePage(MakePage(44, 2000, Pager(2)));
    ASSERT_EQ(rig.recorder.records.size(), 88u);
    EXPECT_EQ(rig.recorder.records[44].GoodIdx, 45);
    EXPECT_EQ(rig.recorder.records[44].PageIdx, 2);
    EXPECT_EQ(rig.recorder.records[44].GoodId, "2000");

    // Page 3 cannot be read: it counts as 44 entries, pager state stays.
    rig.host.state.TotalPage = 7;
    // The values 7 and 60 show that an unreadable page keeps TotalPage but resets PageSize to 44.
    rig.host.state.PageSize = 60;
    rig.host.state.CurPage = 3;
    rig.parser.ParsePage(ReadWholeFile(TestDataPath("page-no-config.html")));
    // 88 + 44 = 132: the unreadable page counts as a full page although nothing was recorded.
    EXPECT_EQ(rig.host.state.RunGoodCount, 132);
    EXPECT_EQ(rig.host.state.TotalPage, 7);
    EXPECT_EQ(rig.host.state.PageSize, 44);
    EXPECT_EQ(rig.recorder.records.size(), 88u);

    rig.parser.ParsePage(""); // a failed fetch
    // An empty text is unreadable too: 132 + 44 = 176.
    EXPECT_EQ(rig.host.state.RunGoodCount, 176);

    // After page 1 and an unreadable page 2, page 3 starts at rank 89.
    ParseRig other;
    // CurPage stays 0 here, so page 1's pager needs no match.
    other.parser.ParsePage(MakePage(44, 1000));
    other.host.state.CurPage = 2;
    other.parser.ParsePage("<html>captcha</html>");
    other.host.state.CurPage = 3;
    other.parser.ParsePage(MakePage(2, 3000, Pager(3)));
    ASSERT_EQ(other.recorder.records.size(), 46u);
    // Page 1's 44 plus the captcha page's 44 make 88, so page 3 starts at rank 89.
    EXPECT_EQ(other.recorder.records[44].GoodIdx, 89);
    EXPECT_EQ(other.recorder.records[44].PageIdx, 3);
}

TEST(PageParser, EntryWithoutAddressTakesARankButIsNotHandedOn) {
    ParseRig rig;
    rig.host.state.RunGoodCount = 10;
    rig.host.options.showPeers = true;
    rig.parser.ParsePage(DataPage("page-missing-detail-url.html"));
    // Three entries move the count from 10 to 13. The entry without detail_url takes rank 12 but
    // is neither recorded, counted nor listed.
    EXPECT_EQ(rig.host.state.RunGoodCount, 13);
    ASSERT_EQ(rig.recorder.records.size(), 2u);
    EXPECT_EQ(rig.recorder.records[0].GoodIdx, 11);
    EXPECT_EQ(rig.recorder.records[1].GoodIdx, 13);
    EXPECT_EQ(rig.count.AllCount, 2u); // the summary skips it too
    EXPECT_EQ(rig.host.list.rows.size(), 2u);
    // The host is pumped once per entry, the skipped one included.
    EXPECT_EQ(rig.host.pumps, 3); // once per element, handed on or not
    EXPECT_EQ(rig.host.state.TotalPage, 12);
}

TEST(PageParser, ConvertsSalesAndPrices) {
    ParseRig rig;
    rig.parser.ParsePage(DataPage("page-sales-shapes.html"));
    struct Case {
        const char* rule;
        const char* saleCount;
        double price;
    };
    // Sales come from the digits right before 人付款, and a fraction is taken in ten-thousandths. An
    // empty price reads as 0.
    const Case cases[] = {
        {"digits before 人付款", "35", 39.0},
        {"a fraction counts in ten-thousandths", "15000", 12.5},
        {"万 between number and 人付款", "0", 20.0},
        {"+ between number and 人付款", "0", 8.8},
        {"empty sales text", "0", 15.0},
        {"empty price text", "2", 0.0},
    };
    ASSERT_EQ(rig.recorder.records.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(rig.recorder.records[i].SaleCount, cases[i].saleCount) << cases[i].rule;
        EXPECT_DOUBLE_EQ(rig.recorder.records[i].Price, cases[i].price) << cases[i].rule;
    }
}

TEST(PageParser, PagerRules) {
    struct Case {
        const char* rule;
        std::string page;
        int totalPage;
        int pageSize;
    };
    // totalPage is capped at 100, and values may be JSON strings or whole numbers written with .0.
    // A page size of 200 is the largest accepted. 2147483647 is accepted and capped, unlike
    // 2147483648 in the odd-value test.
    const Case cases[] = {
        {"totalPage above 100 is capped", DataPage("page-total-250.html"), 100, 44},
        {"pager values are read",
         MakePage(1, 1, R"({"pageSize":60,"totalPage":"12","currentPage":1})"), 12, 60},
        {"whole numbers written as fractions or texts",
         MakePage(1, 1, R"({"pageSize":44.0,"totalPage":"7","currentPage":"1"})"), 7, 44},
        {"the largest page size",
         MakePage(1, 1, R"({"pageSize":200,"totalPage":1,"currentPage":1})"), 1, 200},
        {"a page count beyond 32 bits is capped",
         MakePage(1, 1, R"({"pageSize":44,"totalPage":2147483647,"currentPage":1})"), 100, 44},
        // A page that is not read keeps the page count and takes the default size.
        {"missing totalPage", DataPage("page-no-total-page.html"), 77, 44},
        {"page without the object", DataPage("page-no-config.html"), 77, 44},
    };
    for (const auto& c : cases) {
        ParseRig rig;
        // The values 77 and 5 show what an unreadable page keeps (TotalPage) and what it resets
        // (PageSize to 44).
        rig.host.state.TotalPage = 77;
        rig.host.state.PageSize = 5;
        rig.parser.ParsePage(c.page);
        EXPECT_EQ(rig.host.state.TotalPage, c.totalPage) << c.rule;
        EXPECT_EQ(rig.host.state.PageSize, c.pageSize) << c.rule;
    }
}

// Pager numbers that are not whole numbers in their range make the page "page data odd":
// nothing of it is handed on, it counts as 44 entries, and the page count stays.
TEST(PageParser, OddPagerNumbersAreNotRead) {
    // Zero, fractions, negatives, numbers past 32 or 64 bits, doubles that overflow, text that is
    // not a whole number, and JSON values that are not numbers. 2147483648 is one past the largest
    // int32.
    const char* const odd[] = {"0",
                               "1e26",
                               "3.7",
                               "4294967299",
                               "-3",
                               "1e400",
                               "\"x\"",
                               "\"3.5\"",
                               "\"\"",
                               "null",
                               "true",
                               "[44]",
                               "{}",
                               "18446744073709551616",
                               "-99999999999999999999",
                               "2147483648"};
    struct Field {
        const char* name;
        std::string (*pager)(const std::string& value);
    };
    const Field fields[] = {
        {"pageSize",
         [](const std::string& v) {
             return R"({"pageSize":)" + v + R"(,"totalPage":9,"currentPage":1})";
         }},
        {"totalPage",
         [](const std::string& v) {
             return R"({"pageSize":44,"totalPage":)" + v + R"(,"currentPage":1})";
         }},
        {"currentPage",
         [](const std::string& v) {
             return R"({"pageSize":44,"totalPage":9,"currentPage":)" + v + "}";
         }},
    };
    for (const auto& field : fields) {
        for (const char* value : odd) {
            SCOPED_TRACE(std::string(field.name) + " " + value);
            ParseRig rig;
            rig.host.state.TotalPage = 77;
            rig.host.state.RunGoodCount = 10;
            // Nothing is handed on. 10 + 44 = 54, TotalPage keeps 77, and PageSize falls back to
            // 44.
            EXPECT_FALSE(rig.parser.ParsePage(MakePage(3, 1, field.pager(value))));
            EXPECT_EQ(rig.parser.LastCheck().problem, PageProblem::OddPager);
            // rfind with position 0 only matches at the start, so this checks that detail begins
            // with the prefix.
            EXPECT_EQ(
                rig.parser.LastCheck().detail.rfind("page data odd: " + std::string(field.name), 0),
                0u)
                << rig.parser.LastCheck().detail;
            EXPECT_TRUE(rig.recorder.records.empty());
            EXPECT_TRUE(rig.host.list.rows.empty());
            EXPECT_EQ(rig.count.AllCount, 0u);
            EXPECT_EQ(rig.host.state.RunGoodCount, 54);
            EXPECT_EQ(rig.host.state.TotalPage, 77);
            EXPECT_EQ(rig.host.state.PageSize, 44);
        }
    }
    // A page size above 200, and each number missing, are as odd.
    struct Case {
        const char* rule;
        std::string pager;
        std::string detail;
    };
    // An odd value is quoted in the detail and cut to 40 characters plus "...": the opening quote
    // and 39 x's.
    const Case cases[] = {
        {"page size 201", R"({"pageSize":201,"totalPage":9,"currentPage":1})",
         "page data odd: pageSize is 201"},
        {"no page size", R"({"totalPage":9,"currentPage":1})", "page data odd: no pageSize"},
        {"no page count", R"({"pageSize":44,"currentPage":1})", "page data odd: no totalPage"},
        {"no page number", R"({"pageSize":44,"totalPage":9})", "page data odd: no currentPage"},
        {"pager data not an object", "[]", "page data odd: no pager"},
        {"a long odd value is cut",
         R"({"pageSize":")" + std::string(100, 'x') + R"(","totalPage":9})",
         "page data odd: pageSize is \"" + std::string(39, 'x') + "..."},
    };
    for (const auto& c : cases) {
        ParseRig rig;
        EXPECT_FALSE(rig.parser.ParsePage(MakePage(3, 1, c.pager))) << c.rule;
        EXPECT_EQ(rig.parser.LastCheck().problem, PageProblem::OddPager) << c.rule;
        EXPECT_EQ(rig.parser.LastCheck().detail, c.detail) << c.rule;
        EXPECT_TRUE(rig.recorder.records.empty()) << c.rule;
        // A fresh rig starts at 0, so the skipped page leaves the count at 44.
        EXPECT_EQ(rig.host.state.RunGoodCount, 44) << c.rule;
    }
}

// The page says which page it is: another than the one asked for is not read.
TEST(PageParser, APageThatSaysItIsAnotherPageIsNotRead) {
    struct Case {
        const char* rule;
        int asked;
        int said;
        bool read;
    };
    // CurPage 0 means no page was asked for, and then any page number passes.
    const Case cases[] = {
        {"page 2 asked, page 2 served", 2, 2, true},
        {"page 2 asked, page 3 served", 2, 3, false},
        {"page 2 asked, page 1 served", 2, 1, false},
        {"page 1 asked, page 5 served", 1, 5, false},
        {"no page asked (outside a search): any page", 0, 5, true},
    };
    for (const auto& c : cases) {
        ParseRig rig;
        rig.host.state.CurPage = c.asked;
        rig.host.state.TotalPage = 77;
        rig.host.state.RunGoodCount = 44;
        EXPECT_EQ(rig.parser.ParsePage(MakePage(3, 1, Pager(c.said))), c.read) << c.rule;
        EXPECT_EQ(rig.recorder.records.size(), c.read ? 3u : 0u) << c.rule;
        // A read page adds its 3 entries (44 + 3 = 47) and takes TotalPage 100 from Pager. A
        // refused page adds 44 (88) and keeps 77.
        EXPECT_EQ(rig.host.state.RunGoodCount, c.read ? 47 : 88) << c.rule;
        EXPECT_EQ(rig.host.state.TotalPage, c.read ? 100 : 77) << c.rule;
        if (c.read) continue;
        EXPECT_EQ(rig.parser.LastCheck().problem, PageProblem::WrongPage) << c.rule;
        EXPECT_EQ(rig.parser.LastCheck().pageSaid, c.said) << c.rule;
        EXPECT_EQ(rig.parser.LastCheck().detail,
                  "page number mismatch: page " + std::to_string(c.asked) +
                      " was asked for, the page says it is page " + std::to_string(c.said))
            << c.rule;
    }
    // The real pages say they are page 1.
    for (const char* name :
         {"2014-mainsrp-48", "2015-mainsrp-48-tmall", "2017-mainsrp-p4p-activity",
          "2018-mainsrp-p4p", "2018-mainsrp-p4p-urldecoded"}) {
        ParseRig rig;
        // The saved JSON is wrapped as "g_page_config = …;" so the parser can cut it out. Each
        // real page says it is page 1, so asking for page 2 must fail with WrongPage.
        EXPECT_TRUE(rig.parser.ParsePage(
            ReadWholeFile(TestDataPath("real-pages/" + std::string(name) + ".json"))
                .insert(0, "g_page_config = ") +
            ";"))
            << name;
        rig.host.state.CurPage = 2;
        EXPECT_FALSE(rig.parser.ParsePage(
            ReadWholeFile(TestDataPath("real-pages/" + std::string(name) + ".json"))
                .insert(0, "g_page_config = ") +
            ";"))
            << name;
        EXPECT_EQ(rig.parser.LastCheck().problem, PageProblem::WrongPage) << name;
    }
}

// The same goods in the same order as a page read before for the keyword: a page served
// twice, whatever it says of itself; nothing of it is stored again.
TEST(PageParser, APageServedTwiceIsNotReadTwice) {
    ParseRig rig;
    EXPECT_TRUE(rig.parser.ParsePage(MakePage(44, 1000, Pager(1))));
    rig.host.state.CurPage = 2;
    // The same ids in the same order as page 1 make a repeat even though the page says page 2.
    // Nothing is stored, and the count still grows 44 + 44 = 88.
    EXPECT_FALSE(rig.parser.ParsePage(MakePage(44, 1000, Pager(2))));
    EXPECT_EQ(rig.parser.LastCheck().problem, PageProblem::Repeated);
    EXPECT_EQ(rig.parser.LastCheck().repeatedPage, 1);
    EXPECT_EQ(rig.parser.LastCheck().detail, "the same goods as page 1: a page served twice");
    EXPECT_EQ(rig.recorder.records.size(), 44u);
    EXPECT_EQ(rig.host.state.RunGoodCount, 88);
    // Other goods are a page of their own; so is a page with the goods in another order.
    rig.host.state.CurPage = 3;
    EXPECT_TRUE(rig.parser.ParsePage(MakePage(44, 2000, Pager(3))));
    EXPECT_EQ(rig.parser.LastCheck().problem, PageProblem::None);
    // Pages without goods cannot be told apart and are never repeats.
    rig.host.state.CurPage = 4;
    // Two empty pages in a row would otherwise look like a repeat of each other.
    EXPECT_TRUE(rig.parser.ParsePage(MakePage(0, 1, Pager(4))));
    rig.host.state.CurPage = 5;
    EXPECT_TRUE(rig.parser.ParsePage(MakePage(0, 1, Pager(5))));
    // A new keyword starts afresh.
    rig.parser.StartKeyword();
    rig.host.state.CurPage = 1;
    EXPECT_TRUE(rig.parser.ParsePage(MakePage(44, 1000, Pager(1))));
    EXPECT_EQ(rig.recorder.records.size(), 132u);
}

TEST(PageParser, StopsAtTheFirstFailureAndSaysThePageWasNotRead) {
    const std::string& entry = test::kShopAEntry;
    const std::string& pager = test::kNinePagesPager;
    struct Case {
        const char* rule;
        std::string config;
        int handedOn;
        int runGoodCount;
        int totalPage;
        bool read;
    };
    // A missing or non-array auctions reads the page with no entries, count 0. A non-object entry
    // stops the page there. The entry before it is handed on, both take ranks (count 2), and the
    // pager after them is never read.
    const Case cases[] = {
        // Nothing handed on: the page counts as 44 entries.
        {"no mods", R"({"pageName":"mainsrp"})", 0, 44, 77, false},
        {"itemlist is not an object", R"({"mods":{"itemlist":[],)" + pager + "}}", 0, 44, 77,
         false},
        {"auctions missing: no entries, pager read",
         R"({"mods":{"itemlist":{"data":{}},)" + pager + "}}", 0, 0, 9, true},
        {"auctions not an array", R"({"mods":{"itemlist":{"data":{"auctions":{}}},)" + pager + "}}",
         0, 0, 9, true},
        {"an entry that is not an object",
         R"({"mods":{"itemlist":{"data":{"auctions":[)" + entry + "," + "7," + entry + "]}}," +
             pager + "}}",
         1, 2, 77, false},
        {"no pager", R"({"mods":{"itemlist":{"data":{"auctions":[)" + entry + "]}}}}", 0, 44, 77,
         false},
        {"a whole page",
         R"({"mods":{"itemlist":{"data":{"auctions":[)" + entry + "]}}," + pager + "}}", 1, 1, 9,
         true},
    };
    for (const auto& c : cases) {
        ParseRig rig;
        rig.host.state.TotalPage = 77;
        EXPECT_EQ(rig.parser.ParsePage(test::ConfigPage(c.config)), c.read) << c.rule;
        EXPECT_EQ(static_cast<int>(rig.recorder.records.size()), c.handedOn) << c.rule;
        EXPECT_EQ(rig.host.state.RunGoodCount, c.runGoodCount) << c.rule;
        EXPECT_EQ(rig.host.state.TotalPage, c.totalPage) << c.rule;
        // No case changes the page size: read pages give 44, and unread ones reset to 44.
        EXPECT_EQ(rig.host.state.PageSize, 44) << c.rule;
    }
}

TEST(PageParser, ARecorderErrorReachesTheCallerOnceThePageIsCounted) {
    ParseRig rig;
    rig.host.state.TotalPage = 77;
    rig.host.options.showPeers = true;
    int calls = 0;
    // 1002 is the third entry, so two records are stored before the throw.
    rig.recorder.before = [&calls](const TGoodInfo& info) {
        ++calls;
        if (info.GoodId == "1002") throw DbError("disk I/O error");
    };
    EXPECT_THROW(rig.parser.ParsePage(MakePage(5, 1000)), DbError);
    EXPECT_EQ(rig.recorder.records.size(), 2u);
    // The recorder got 1000, 1001 and the failing 1002, and nothing after it.
    EXPECT_EQ(calls, 3); // nothing more was handed to the failed recorder
    // Everything else went on to the end of the page, so later ranks do not shift.
    EXPECT_EQ(rig.count.AllCount, 5u);
    EXPECT_EQ(rig.host.list.rows.size(), 5u);
    EXPECT_EQ(rig.host.state.RunGoodCount, 5);
    EXPECT_EQ(rig.host.state.TotalPage, 100);
    // The next page is handed to the recorder again: the caller decides about it.
    rig.host.state.CurPage = 2;
    EXPECT_TRUE(rig.parser.ParsePage(MakePage(1, 2000, Pager(2))));
    // The next page starts from the count of 5, so its first entry is rank 6.
    EXPECT_EQ(rig.recorder.records.back().GoodIdx, 6);
}

TEST(PageParser, OversizedNumbersReadAsTheirText) {
    // Each page holds two entries; the first carries one number that fits no number type.
    struct Case {
        const char* rule;
        std::string firstEntry;
        std::string nid;
        double price;
        std::string title = "";
    };
    const std::string url = R"("detail_url":"//item.taobao.com/item.htm?id=1")";
    // Ids past 64 bits are kept as their digits. A price that overflows a double reads as 0. A
    // string that looks like a huge number stays text. In each case the second entry and the pager
    // still read.
    const Case cases[] = {
        {"an id beyond 64 bits", R"({"nid":123456789012345678901234567890,)" + url + "}",
         "123456789012345678901234567890", 0},
        {"a price of 1e999", R"({"nid":"7","view_price":1e999,)" + url + "}", "7", 0},
        {"a negative integer beyond 64 bits",
         R"({"nid":"8","view_price":"3.5",)" + url + R"(,"comment_count":-99999999999999999999})",
         "8", 3.5},
        {"an unknown field with 1E+400 next to a text that looks like one",
         R"({"nid":"9","x":[1E+400],"raw_title":"1e999",)" + url + "}", "9", 0, "1e999"},
    };
    for (const auto& c : cases) {
        ParseRig rig;
        const std::string page =
            R"(g_page_config = {"mods":{"itemlist":{"data":{"auctions":[)" + c.firstEntry +
            R"(,{"nid":"2",)" + url +
            R"(}]}},"pager":{"data":{"pageSize":44,"totalPage":5,"currentPage":1}}}};)";
        EXPECT_TRUE(rig.parser.ParsePage(page)) << c.rule;
        ASSERT_EQ(rig.recorder.records.size(), 2u) << c.rule;
        EXPECT_EQ(rig.recorder.records[0].GoodId, c.nid) << c.rule;
        EXPECT_EQ(rig.recorder.records[0].Price, c.price) << c.rule;
        EXPECT_EQ(rig.recorder.records[0].GoodName, c.title) << c.rule; // quoted text untouched
        EXPECT_EQ(rig.recorder.records[1].GoodId, "2") << c.rule;
        EXPECT_EQ(rig.host.state.RunGoodCount, 2) << c.rule;
        EXPECT_EQ(rig.host.state.TotalPage, 5) << c.rule;
    }
}

TEST(PageParser, FillsTheSearchContext) {
    ParseRig rig;
    rig.host.state.CurPage = 4;
    rig.host.state.RunGoodCount = 132;
    rig.host.state.SortIndex = 2;
    rig.host.state.BucketIdText = "5";
    rig.host.state.BucketCellText = "12";
    rig.host.options.searchTypeIndex = 1;
    rig.host.options.sortTypeIndex = 2;
    rig.host.options.category = "全部";
    rig.host.options.loc = "  江浙沪 ";
    std::string page = DataPage("page-total-250.html");
    // The "currentPage":1 text is 15 characters long, so the page now says page 4, matching
    // CurPage.
    page.replace(page.find(R"("currentPage":1)"), 15, R"("currentPage":4)");
    EXPECT_TRUE(rig.parser.ParsePage(page));
    ASSERT_EQ(rig.recorder.records.size(), 2u);

    TGoodInfo expected;
    // 132 goods before, plus the first entry of the page, gives 133.
    expected.GoodIdx = 133;
    expected.PageIdx = 4;
    expected.UserName = "ShopA";
    expected.KeyWord = "连衣裙";
    expected.SaleCount = "120";
    expected.GoodId = "41000000001";
    expected.GoodName = "连衣裙 夏";
    expected.GoodUrl = "//item.taobao.com/item.htm?id=41000000001";
    expected.PicUrl = "//g.alicdn.com/a1.jpg";
    expected.Price = 59.0;
    expected.Address = "浙江 杭州";
    expected.Category = "全部";
    expected.SearchType = 1;
    expected.SortType = 2;
    // The loc option is stored trimmed of its spaces.
    expected.LocType = "江浙沪";
    expected.BucketID = "5";
    expected.BucketCell = "12";
    expected.SaleCountRead = true;
    EXPECT_EQ(rig.recorder.records[0], expected); // the shop fields stay cleared
    EXPECT_EQ(rig.recorder.records[1].GoodIdx, 134);
    EXPECT_EQ(rig.recorder.records[1].UserName, "别家店");
}

TEST(PageParser, SearchTypeAndSortNeedASelection) {
    struct Case {
        const char* rule;
        int searchTypeIndex;
        int sortTypeIndex;
        int sortIndex;
        int searchType;
        int sortType;
    };
    // searchType is searchTypeIndex only within 0..3, else 0. sortType is SortIndex (not
    // sortTypeIndex) when a sort is selected, that is sortTypeIndex ≥ 0, else 0.
    const Case cases[] = {
        {"both selected", 3, 5, 4, 3, 4},
        {"no sort selection", 2, -1, 4, 2, 0},
        {"search type outside 0..3", 4, 0, 1, 0, 1},
        {"no search type selection", -1, 1, 1, 0, 1},
    };
    for (const auto& c : cases) {
        ParseRig rig;
        rig.host.options.searchTypeIndex = c.searchTypeIndex;
        rig.host.options.sortTypeIndex = c.sortTypeIndex;
        rig.host.state.SortIndex = c.sortIndex;
        rig.parser.ParsePage(MakePage(1, 1));
        ASSERT_EQ(rig.recorder.records.size(), 1u) << c.rule;
        EXPECT_EQ(rig.recorder.records[0].SearchType, c.searchType) << c.rule;
        EXPECT_EQ(rig.recorder.records[0].SortType, c.sortType) << c.rule;
    }
}

TEST(PageParser, BoxesAreReadAfreshForEveryEntry) {
    ParseRig rig;
    rig.host.state.SortIndex = 3;
    // The user changes the boxes while the window handles its messages.
    test::ParseTestHost& host = rig.host;
    struct Host final : PageParserHost {
        test::ParseTestHost& inner;
        explicit Host(test::ParseTestHost& h) : inner(h) {}
        TRunState& RunState() override { return inner.state; }
        const SearchOptionsView& SearchOptions() const override { return inner.options; }
        ResultListView& ResultList() override { return inner.list; }
        // The parser pumps the host between entries, so these changes land after the first entry
        // is built.
        void pump() override {
            inner.options.loc = "北京";
            inner.options.searchTypeIndex = 2;
            inner.state.SortIndex = 1;
        }
    } changing(host);
    PageParser parser(changing, rig.count, rig.link, rig.recorder);
    parser.ParsePage(MakePage(2, 1));
    ASSERT_EQ(rig.recorder.records.size(), 2u);
    // The first entry carries the loc from before any pump.
    EXPECT_EQ(rig.recorder.records[0].LocType, "所在地");
    EXPECT_EQ(rig.recorder.records[0].SortType, 3);
    // loc is read again for each entry, so the second entry sees the changed value.
    EXPECT_EQ(rig.recorder.records[1].LocType, "北京");
    // Search type and sort are the values noted when the page started.
    EXPECT_EQ(rig.recorder.records[1].SortType, 3);
    EXPECT_EQ(rig.recorder.records[1].SearchType, 0);
}

TEST(PageParser, UndoesJsonEscapesInGbkPages) {
    // No charset declared anywhere: the body is GBK.
    ParseRig rig;
    // An empty response charset and no meta charset make the body decode as GBK. JSON escapes are
    // then undone in the decoded text.
    rig.parser.ParsePageBody(ReadWholeFile(TestDataPath("page-escaped-gbk.html")), "");
    ASSERT_EQ(rig.recorder.records.size(), 2u);
    const TGoodInfo& ad = rig.recorder.records[0];
    EXPECT_EQ(ad.GoodName, "男装 T恤 <span class=H>纯棉</span>");
    // Percent escapes in URLs are not JSON escapes and stay as they are.
    EXPECT_EQ(ad.GoodUrl, "https://click.simba.taobao.com/cc_im?p=%C4%D0%D7%B0&s=1&k=3");
    EXPECT_EQ(ad.UserName, "男装旗舰店");
    EXPECT_EQ(ad.Address, "福建 泉州");
    const TGoodInfo& item = rig.recorder.records[1];
    EXPECT_EQ(item.GoodName, "男装 衬衫 A&B");
    EXPECT_EQ(item.GoodUrl, "//detail.tmall.com/item.htm?id=45000000002&ns=1&abbucket=3");
    EXPECT_EQ(item.SaleCount, "77169");
}

TEST(PageParser, ABodyReadsAsTheTextOfItsPage) {
    // A body is read without first turning every line end into CR LF; the outcome must be
    // what the search gets from the fetched text.
    const std::string pager = R"("pager":{"data":{"pageSize":44,"totalPage":5,"currentPage":1}})";
    const std::string entry = R"({"nid":"1","detail_url":"//x","raw_title":"a"})";
    struct Case {
        const char* rule;
        std::string body;
        bool read;
    };
    // ParsePageBody and ParsePage on ResultPageText must agree on read or not, the problem, the
    // counts and the records. That covers line ends between values, a raw line end inside a
    // string, an overflowing number, a NUL before the object and GBK bytes.
    const Case cases[] = {
        {"LF, CR and CR LF between values",
         "<meta charset=utf-8>\ng_page_config = {\"mods\":\n{\"itemlist\":{\"data\":{\r"
         "\"auctions\":[\r\n" +
             entry + "]}}," + pager + "}};",
         true},
        {"a line end inside a string",
         "g_page_config = {\"mods\":{\"itemlist\":{\"data\":{"
         "\"auctions\":[{\"detail_url\":\"//x\n\"}]}}," +
             pager + "}};\n",
         false},
        {"an oversized number before a line end",
         "g_page_config = {\"mods\":{\"itemlist\":{\"data\":{\"auctions\":["
         "{\"nid\":1e999\r\n,\"detail_url\":\"//x\"}]}}," +
             pager + "}};",
         true},
        {"the object after a NUL",
         std::string("x") + '\0' +
             "g_page_config = {\"mods\":{\"itemlist\":{\"data\":{"
             "\"auctions\":[" +
             entry + "]}}," + pager + "}};",
         false},
        {"a GBK body",
         "g_page_config = {\"mods\":{\"itemlist\":{\"data\":{\"auctions\":["
         "{\"detail_url\":\"//x\",\"nick\":\"\xC4\xD0\"}]}}," +
             pager + "}};\r\n",
         true},
    };
    for (const auto& c : cases) {
        ParseRig body;
        ParseRig text;
        // Each case uses two separate rigs, so neither parse sees the other's state.
        EXPECT_EQ(body.parser.ParsePageBody(c.body, ""), c.read) << c.rule;
        EXPECT_EQ(text.parser.ParsePage(ResultPageText(c.body, "")), c.read) << c.rule;
        EXPECT_EQ(body.parser.LastCheck().problem, text.parser.LastCheck().problem) << c.rule;
        EXPECT_EQ(body.host.state.RunGoodCount, text.host.state.RunGoodCount) << c.rule;
        EXPECT_EQ(body.host.state.TotalPage, text.host.state.TotalPage) << c.rule;
        ASSERT_EQ(body.recorder.records.size(), text.recorder.records.size()) << c.rule;
        for (std::size_t i = 0; i < body.recorder.records.size(); ++i) {
            EXPECT_EQ(body.recorder.records[i].GoodId, text.recorder.records[i].GoodId) << c.rule;
            EXPECT_EQ(body.recorder.records[i].UserName, text.recorder.records[i].UserName)
                << c.rule;
        }
    }
}

TEST(PageParser, ReadsJsonValuesOfOtherKinds) {
    ParseRig rig;
    // A numeric nid keeps its digits and a null nick becomes empty. true and an array read as
    // their JSON text. A non-numeric price reads 0, and a bare sales number has no 人付款, so it
    // reads 0.
    rig.parser.ParsePage(R"(g_page_config = {"mods":{"itemlist":{"data":{"auctions":[)"
                         R"({"nid":564892185165,"detail_url":"//x","view_price":39.5,)"
                         R"("nick":null,"raw_title":true,"item_loc":["a"]},)"
                         R"({"nid":"2","detail_url":"//y","view_price":"abc","nick":"n"},)"
                         R"({"nid":"3","detail_url":"//z","view_price":40,"view_sales":35}]}},)"
                         R"("pager":{"data":{"pageSize":44.0,"totalPage":5,"currentPage":1}}}};)");
    ASSERT_EQ(rig.recorder.records.size(), 3u);
    EXPECT_EQ(rig.recorder.records[0].GoodId, "564892185165");
    EXPECT_DOUBLE_EQ(rig.recorder.records[0].Price, 39.5);
    EXPECT_EQ(rig.recorder.records[0].UserName, "");
    EXPECT_EQ(rig.recorder.records[0].GoodName, "true");
    EXPECT_EQ(rig.recorder.records[0].Address, R"(["a"])");
    EXPECT_DOUBLE_EQ(rig.recorder.records[1].Price, 0.0);
    EXPECT_DOUBLE_EQ(rig.recorder.records[2].Price, 40.0);
    EXPECT_EQ(rig.recorder.records[2].SaleCount, "0"); // a bare number is not "N人付款"
    EXPECT_EQ(rig.host.state.PageSize, 44);
    EXPECT_EQ(rig.host.state.TotalPage, 5);
}

TEST(PageParser, CutsTheObjectAtTheFirstClosingBraceAndSemicolon) {
    ParseRig rig;
    // The lazy cut stops inside the string: what remains is not JSON, the page counts 44.
    rig.parser.ParsePage(R"(G_PAGE_CONFIG = {"mods":{"itemlist":{"data":{"auctions":[)"
                         R"({"detail_url":"//x","raw_title":"a};b"}]}}}};)");
    EXPECT_EQ(rig.recorder.records.size(), 0u);
    EXPECT_EQ(rig.host.state.RunGoodCount, 44);
    // Letter case of the variable name does not matter.
    rig.parser.ParsePage(R"(G_Page_Config = {"mods":{"itemlist":{"data":{"auctions":[)"
                         R"({"detail_url":"//x","raw_title":"a"}]}},)"
                         R"("pager":{"data":{"pageSize":44,"totalPage":1,"currentPage":1}}}};)");
    EXPECT_EQ(rig.recorder.records.size(), 1u);
}

TEST(CountFromText, ReadsIntegersAndFractions) {
    // Only digits and dots directly before 人付款 are taken, so 万, + or a space in between leave no
    // match.
    const char* const pattern = "(?i)([0-9\\.]{1,})人付款";
    struct Case {
        const char* text;
        int count;
    };
    // A fraction is scaled by 10000 (1.5 → 15000, 0.00015 → 1). A match that is not a number
    // (1.2.3 or a lone dot), or that goes past int32 (2147483648, 999999.9·10000), gives 0.
    const Case cases[] = {
        {"35人付款", 35},
        {"1.5人付款", 15000},
        {"1.5万人付款", 0},
        {"6000+人付款", 0},
        {"", 0},
        {"0人付款", 0},
        {"共 12人付款 x", 12},
        {"1.2.3人付款", 0},
        {".人付款", 0},
        {"0.00015人付款", 1},
        {"2147483647人付款", 2147483647},
        {"2147483648人付款", 0},
        {"999999.9人付款", 0},
        {"月销 7 人付款", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountFromText(pattern, c.text), c.count) << c.text;
}

TEST(PageText, FindsTheDeclaredCharset) {
    struct Case {
        const char* body;
        const char* charset;
    };
    // Only a charset inside a meta tag counts, with or without quotes and in any case of the tag.
    // The same text in the body gives nothing.
    const Case cases[] = {
        {R"(<!DOCTYPE html><html><head><meta charset="utf-8">)", "utf-8"},
        {R"(<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=GBK">)", "GBK"},
        {R"(<meta charset='gb18030' />)", "gb18030"},
        {R"(<html><body>charset=utf-8 but not in a meta tag</body>)", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeclaredCharset(c.body), c.charset) << c.body;
    // The Content-Type parameter may be quoted, and its quotes are dropped.
    EXPECT_EQ(CharsetFromContentType("text/html; charset=GBK"), "GBK");
    EXPECT_EQ(CharsetFromContentType("text/html;charset=\"utf-8\""), "utf-8");
    EXPECT_EQ(CharsetFromContentType("text/html"), "");
}

TEST(PageText, CutsWhatTheExpressionCuts) {
    // The lazy match ends at the first "};", even inside a string or past a line end.
    // CutPageConfig must give the same text on these edge cases and on the data pages.
    const char* const pattern = "(?i)g_page_config = ({.*?});";
    std::vector<std::string> texts = {
        "",
        "g_page_config = {};",
        "g_page_config = {",
        "g_page_config = };",
        "x G_PAGE_CONFIG = {\"a\":\"}\"};\n g_page_config = {\"b\":1};",
        "g_page_config = {\"a\":{\"b\":\"\n\"}};}; tail",
        "g_page_config  = {1};",
        "g_page_config = {\"名\":\"男装\"};",
        "g_page_config = g_page_config = {1}; ",
    };
    for (const char* name :
         {"page-no-config.html", "page-total-250.html", "page-sales-shapes.html",
          "page-escaped-gbk.html", "real-pages/2017-mainsrp-p4p-activity-utf8.html",
          "real-pages/2018-mainsrp-p4p-gbk.html"}) {
        texts.push_back(DataPage(name));
    }
    for (const auto& text : texts) {
        EXPECT_EQ(CutPageConfig(text), MatchFirstGroup(pattern, text)) << text.substr(0, 80);
    }
    // The name is matched regardless of letter case, and the braces are kept in the cut.
    EXPECT_EQ(CutPageConfig("a g_Page_Config = {\"x\":1};"), "{\"x\":1}");
}

TEST(PageText, ResponseCharsetWinsOverThePage) {
    const std::string gbkBody = "<meta charset=\"utf-8\">\xC4\xD0"; // 男 in GBK
    // The response charset gbk decodes the bytes even though the page declares utf-8.
    EXPECT_EQ(DecodePageBody(gbkBody, "gbk"), "<meta charset=\"utf-8\">男");
    // With no charset anywhere, the body is decoded as GBK.
    EXPECT_EQ(DecodePageBody("<p>\xC4\xD0</p>", ""), "<p>男</p>");
    // Declared UTF-8 with a stray byte: replaced, so the JSON reader still takes it.
    EXPECT_EQ(DecodePageBody("<meta charset=utf-8>\xFF", ""), "<meta charset=utf-8>\xEF\xBF\xBD");
}

} // namespace
} // namespace sorvex
