/*
 * Checks the search summary. Entries go one by one through AccumulateEntry into a count record and
 * a link record, which the Summary helper keeps next to the run state. FinishSummary then derives
 * the three percentages, and SummaryPanelValues turns both records into panel values with captions
 * and grid places. Percentages are read only after FinishSummary. Further cases pin number
 * formatting, percentage rounding, the goods page address and which detail addresses may be
 * opened.
 */
#include "core/parse/search_summary.h"
#include "core/parse/summary_panel.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace sorvex {
namespace {

// Builds an entry with only the fields the summary reads; its link has no scheme and ends with the
// goods id.
TGoodInfo Entry(int rank, const std::string& user, double price, const std::string& sales,
                const std::string& id) {
    TGoodInfo info;
    info.GoodIdx = rank;
    info.UserName = user;
    info.Price = price;
    info.SaleCount = sales;
    info.GoodId = id;
    info.GoodUrl = "//item.taobao.com/item.htm?id=" + id;
    return info;
}

struct Summary {
    TRunState state;
    TCountInfo count;
    TLinkInfo link;
    Summary() {
        state.RunUserName = " ShopA ";
        ResetSummary(count, link, "连衣裙");
    }
    void Add(const TGoodInfo& info) { AccumulateEntry(count, link, info, state); }
    // Keys the panel values by field name so tests can look fields up; if a field appeared twice
    // in the list, only its last value would remain.
    std::map<std::string, TPanelValue> Panel() const {
        std::map<std::string, TPanelValue> byField;
        for (const auto& value : SummaryPanelValues(count, link))
            byField[value.Field] = value;
        return byField;
    }
};

// Own entries are ranks 5, 17 and 40, so the best own rank is 5 and the worst is 40. Own sales are
// 20+70+70=160 of 669 in all. The own top seller 70 stays on g17 because the later tie at g40 does
// not replace it. Shares: 3/5=60%, 160/669 rounds to 23.92% and 70/500=14%.
TEST(SearchSummary, OwnRanksAndSales) {
    Summary s;
    s.Add(Entry(1, "other", 10, "500", "g1"));
    s.Add(Entry(5, "shopa", 10, "20", "g5"));
    s.Add(Entry(17, "SHOPA", 10, "70", "g17"));
    s.Add(Entry(30, "ShopAB", 10, "9", "g30")); // not the run's name
    s.Add(Entry(40, "ShopA", 10, "70", "g40")); // ties keep the first
    FinishSummary(s.count);
    EXPECT_EQ(s.count.KeyWord, "连衣裙");
    EXPECT_EQ(s.count.AllCount, 5u);
    EXPECT_EQ(s.count.OwnCount, 3u);
    EXPECT_EQ(s.count.HighTop, 5u);
    EXPECT_EQ(s.link.HighTop, "g5");
    EXPECT_EQ(s.count.LowTop, 40u);
    EXPECT_EQ(s.link.LowTop, "g40");
    EXPECT_EQ(s.count.OwnSale, 160u);
    EXPECT_EQ(s.count.AllSale, 669u);
    EXPECT_EQ(s.count.OwnTopSale, 70u);
    EXPECT_EQ(s.link.OwnTopSale, "g17");
    EXPECT_EQ(s.count.AllTopSale, 500u);
    EXPECT_EQ(s.link.AllTopSale, "g1");
    EXPECT_DOUBLE_EQ(s.count.CountPercent, 60.0);
    EXPECT_DOUBLE_EQ(s.count.SalePercent, 23.92); // 160 / 669 = 23.916...
    EXPECT_DOUBLE_EQ(s.count.TopSalePercent, 14.0);

    const auto panel = s.Panel();
    EXPECT_EQ(panel.at("HighTop").Text, "5");
    EXPECT_EQ(panel.at("HighTop").GoodId, "g5");
    EXPECT_EQ(panel.at("LowTop").Text, "40");
    EXPECT_EQ(panel.at("LowTop").GoodId, "g40");
    EXPECT_EQ(panel.at("SalePercent").Text, "23.92%");
}

// The lowest price 8 is shared by p8a and p8b, and the first one keeps it along with its sales of
// 4. Top sales of 9 are reached first by p8b at price 8, and p12's equal 9 later does not take
// over. No FinishSummary call is needed for these fields.
TEST(SearchSummary, PriceRangeAndBestSeller) {
    Summary s;
    s.Add(Entry(1, "a", 10, "3", "p10"));
    s.Add(Entry(2, "b", 8, "4", "p8a"));
    s.Add(Entry(3, "c", 8, "9", "p8b"));
    s.Add(Entry(4, "d", 12.5, "9", "p12"));
    EXPECT_DOUBLE_EQ(s.count.LowPrice, 8);
    EXPECT_EQ(s.count.LowPriceSale, 4u);
    EXPECT_EQ(s.link.LowPrice, "p8a");
    EXPECT_EQ(s.link.LowPriceSale, "p8a");
    EXPECT_DOUBLE_EQ(s.count.HighPrice, 12.5);
    EXPECT_EQ(s.count.HighPriceSale, 9u);
    EXPECT_EQ(s.link.HighPrice, "p12");
    EXPECT_EQ(s.count.AllTopSale, 9u);
    EXPECT_DOUBLE_EQ(s.count.TopSalePrice, 8);
    EXPECT_EQ(s.link.TopSalePrice, "p8b");

    const auto panel = s.Panel();
    EXPECT_EQ(panel.at("LowPrice").Text, "8");
    EXPECT_EQ(panel.at("HighPrice").Text, "12.5");
    EXPECT_EQ(panel.at("TopSalePrice").Text, "8");

    // The first entry is the cheapest: its price, sales and link.
    Summary first;
    first.Add(Entry(1, "a", 5, "11", "cheap"));
    first.Add(Entry(2, "b", 9, "2", "dear"));
    EXPECT_DOUBLE_EQ(first.count.LowPrice, 5);
    EXPECT_EQ(first.count.LowPriceSale, 11u);
    EXPECT_EQ(first.link.LowPriceSale, "cheap");
    EXPECT_EQ(first.Panel().at("LowPriceSale").Text, "11");

    // A free entry takes the low price, and the next one replaces it: 0 means none yet.
    Summary free;
    free.Add(Entry(1, "a", 5, "1", "five"));
    free.Add(Entry(2, "b", 0, "1", "zero"));
    EXPECT_EQ(free.link.LowPrice, "zero");
    // Although 7 is above the earlier 5, it becomes the low price, because the 5 was lost when the
    // free entry took its place.
    free.Add(Entry(3, "c", 7, "1", "seven"));
    EXPECT_DOUBLE_EQ(free.count.LowPrice, 7);
    EXPECT_EQ(free.link.LowPrice, "seven");
}

// With only other shops' entries, own counts and sales show 0, the two rank fields show the
// not-found text, no field carries a goods id, and every share reads 0%.
TEST(SearchSummary, NoOwnEntriesShowZerosAndNoRankWithoutLinks) {
    Summary s;
    s.Add(Entry(1, "other", 10, "5", "x1"));
    s.Add(Entry(2, "another", 12, "0", "x2"));
    FinishSummary(s.count);
    const auto panel = s.Panel();
    for (const char* field : {"OwnCount", "OwnSale", "HighTop", "LowTop", "OwnTopSale"}) {
        EXPECT_EQ(panel.at(field).Text, std::string(field).ends_with("Top") ? "未找到" : "0")
            << field;
        EXPECT_EQ(panel.at(field).GoodId, "") << field;
    }
    for (const char* field : {"CountPercent", "SalePercent", "TopSalePercent"}) {
        EXPECT_EQ(panel.at(field).Text, "0%") << field;
    }
    EXPECT_TRUE(panel.at("HighTop").Linkable);
    EXPECT_FALSE(panel.at("OwnCount").Linkable);
    EXPECT_EQ(panel.at("KeyWord").Text, "连衣裙");
}

// Sales texts top out at the int32 limit each; their sums over a whole search must not
// wrap, or the own share of the sales reads above 100%.
TEST(SearchSummary, SalesSumsOfHugeCountsDoNotWrap) {
    // 2×2147483647 = 4294967294 still fits in 32 bits unsigned, but adding the third entry gives
    // 6442450941, so the total needs a wider type. The share is 2/3, shown as 66.67%.
    Summary s;
    s.Add(Entry(1, "ShopA", 10, "2147483647", "a1"));
    s.Add(Entry(2, "ShopA", 10, "2147483647", "a2"));
    s.Add(Entry(3, "other", 10, "2147483647", "o3"));
    FinishSummary(s.count);
    EXPECT_EQ(s.count.OwnSale, 4294967294u);
    EXPECT_EQ(s.count.AllSale, 6442450941u);
    EXPECT_DOUBLE_EQ(s.count.SalePercent, 66.67);
    const auto panel = s.Panel();
    EXPECT_EQ(panel.at("OwnSale").Text, "4294967294");
    EXPECT_EQ(panel.at("AllSale").Text, "6442450941");
    EXPECT_EQ(panel.at("SalePercent").Text, "66.67%");
}

TEST(SearchSummary, PercentagesRoundToTwoDecimalsTiesToEven) {
    struct Case {
        std::uint32_t part;
        std::uint32_t whole;
        double percent;
        const char* text;
    };
    // Shares are rounded to hundredths of a percent: 3/44 = 6.818… gives 6.82. 0 of 0 gives 0, and
    // the uint32 maximum over itself gives exactly 100.
    const Case cases[] = {
        {1, 3, 33.33, "33.33%"}, {2, 3, 66.67, "66.67%"}, {3, 44, 6.82, "6.82%"},
        {1, 32, 3.12, "3.12%"}, // 312.5 rounds down to the even 312
        {3, 32, 9.38, "9.38%"}, // 937.5 rounds up to the even 938
        {0, 0, 0, "0%"},         {5, 5, 100, "100%"},     {4294967295u, 4294967295u, 100, "100%"},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(PercentOf(c.part, c.whole), c.percent) << c.part << "/" << c.whole;
        TCountInfo count;
        count.OwnCount = c.part;
        count.AllCount = c.whole;
        FinishSummary(count);
        EXPECT_EQ(FormatGeneral(count.CountPercent) + "%", c.text);
    }
}

// Both bucket texts come from the run state and are turned into numbers as an entry is added. "12"
// reads as 12, and the test pins 79 as the cell value for "x".
TEST(SearchSummary, BucketFromTheRunState) {
    Summary s;
    s.state.BucketIdText = "12";
    s.state.BucketCellText = "x";
    s.Add(Entry(1, "a", 1, "1", "g"));
    EXPECT_EQ(s.count.BucketID, 12);
    EXPECT_EQ(s.count.BucketCell, 79);
    const auto panel = s.Panel();
    EXPECT_EQ(panel.at("BucketID").Caption, "当前结果集：");
    EXPECT_EQ(panel.at("BucketCell").Text, "79");
}

// Even from empty records the panel has 19 values, running from KeyWord to BucketCell.
TEST(SummaryPanel, LayoutAndFormats) {
    TCountInfo count;
    TLinkInfo link;
    const auto values = SummaryPanelValues(count, link);
    ASSERT_EQ(values.size(), 19u);
    // Field order, and the caption rows left to right.
    EXPECT_EQ(values.front().Field, "KeyWord");
    EXPECT_EQ(values.back().Field, "BucketCell");
    std::map<std::pair<int, int>, std::string> grid;
    for (const auto& v : values) {
        EXPECT_TRUE(grid.emplace(std::make_pair(v.Row, v.Column), v.Caption).second) << v.Field;
    }
    // Rows of 6, 6, 5 and 2 captions make up the 19 cells. grid[] below inserts an empty caption
    // for a missing cell, which then fails the comparison.
    const std::vector<std::vector<std::string>> rows = {
        {"关键字：", "宝贝总数：", "搜索总数：", "总数占比：", "搜索最低价：", "销量："},
        {"最低排名：", "本店总销量：", "搜索总销量：", "销量占比：", "搜索最高价：", "销量："},
        {"最高排名：", "本店销量冠军：", "销量冠军销量：", "总数占比：", "销量冠军价格："},
        {"当前结果集：", "当前结果集单元："},
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const auto place = std::make_pair(static_cast<int>(r), static_cast<int>(c));
            EXPECT_EQ(grid[place], rows[r][c]);
        }
    }
    int linkable = 0;
    for (const auto& v : values)
        linkable += v.Linkable ? 1 : 0;
    EXPECT_EQ(linkable, 9);

    struct Case {
        double value;
        const char* text;
    };
    // The general format drops trailing zeros, prints 0.1+0.2 as 0.3 rather than its full binary
    // expansion, and switches to exponent form for 1e21.
    const Case formats[] = {
        {39.0, "39"},   {12.5, "12.5"}, {0.1 + 0.2, "0.3"}, {0, "0"}, {1234567.89, "1234567.89"},
        {6.82, "6.82"}, {1e21, "1e+21"}};
    for (const auto& f : formats)
        EXPECT_EQ(FormatGeneral(f.value), f.text) << f.value;
    EXPECT_EQ(GoodsPageUrl("item.taobao.com", "520000000001"),
              "http://item.taobao.com/item.htm?id=520000000001");
    // The id is percent-encoded, space to %20 and & to %26, while the host and its port are used
    // as given.
    EXPECT_EQ(GoodsPageUrl("127.0.0.1:8080", "1 2&x"),
              "http://127.0.0.1:8080/item.htm?id=1%202%26x");
}

// A detail address keeps its http or https scheme in any letter case. One starting with // gets
// http:, and a path, with or without a leading slash, is placed under the given host. Spaces
// around it are trimmed. File and drive paths, network shares, other schemes, an embedded line
// break and an empty address all give an empty result.
TEST(OpenableGoodsUrl, OnlyWebAddressesReachTheOpener) {
    struct Case {
        const char* detailUrl;
        const char* opened; // "" = refused
    } cases[] = {
        {"http://item.test/item.htm?id=1", "http://item.test/item.htm?id=1"},
        {"HTTPS://item.test/item.htm?id=1", "HTTPS://item.test/item.htm?id=1"},
        {"//detail.test/item.htm?id=2", "http://detail.test/item.htm?id=2"},
        {"/item.htm?id=3", "http://item.host:81/item.htm?id=3"},
        {"item.htm?id=4&t=a:b", "http://item.host:81/item.htm?id=4&t=a:b"},
        {"  http://item.test/x  ", "http://item.test/x"},
        {"file:///etc/passwd", ""},
        {"FILE://C:/Windows/notepad.exe", ""},
        {"C:\\Windows\\notepad.exe", ""},
        {"C:/Windows/notepad.exe", ""},
        {"\\\\server\\share\\run.exe", ""},
        {"javascript:alert(1)", ""},
        {"mailto:a@b.c", ""},
        {"http://item.test/\nx", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OpenableGoodsUrl(c.detailUrl, "item.host:81"), c.opened) << c.detailUrl;
    }
}

} // namespace
} // namespace sorvex
