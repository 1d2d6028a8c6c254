/*
 * These tests cover how the seller's own entries are picked and how parsed entries become rows in
 * the result list. IsOwnEntry and IsRunUserEntry are checked case by case against a TRunState and
 * PlainSearchOptions. AddListRow is checked against a collecting list. ParsePage runs through the
 * rig, which sends rows to host.list and tallies to count. Finally, MakeListRow's texts are
 * compared with the list's column table.
 */
#include "core/parse/entry_owner.h"
#include "core/parse/result_list.h"

#include "parse_test_host.h"

#include <gtest/gtest.h>

namespace sorvex {
namespace {

// Only the seller name varies between cases; the fixed url reappears as a column value in the last
// test.
TGoodInfo By(const std::string& user) {
    TGoodInfo info;
    info.UserName = user;
    info.GoodId = "1";
    info.GoodUrl = "//item.taobao.com/item.htm?id=1";
    return info;
}

TEST(EntryOwner, RunNameOrEveryMonitoredName) {
    struct Case {
        const char* rule;
        const char* runUser;
        bool allWangWang;
        const char* entryUser;
        bool own;
        // Only the run's own name sets this. own also accepts any monitored name when allWangWang
        // is set.
        bool runUserEntry;
    };
    const Case cases[] = {
        {"run name trimmed, case ignored", " ShopA ", false, "shopa", true, true},
        {"a longer name is another seller", " ShopA ", false, "ShopAB", false, false},
        {"the page's name is not trimmed", "ShopA", false, " ShopA", false, false},
        {"Chinese names compare exactly", "男装旗舰店", false, "男装旗舰店", true, true},
        {"other monitored names need 采集全部旺旺", "ShopA", false, "ShopB", false, false},
        {"with 采集全部旺旺 any monitored name", "ShopA", true, "SHOPB", true, false},
        {"with 采集全部旺旺 the run name still counts", "ShopC", true, "shopc", true, true},
        {"with 采集全部旺旺 an unmonitored seller", "ShopA", true, "ShopD", false, false},
    };
    for (const auto& c : cases) {
        TRunState state;
        state.RunUserName = c.runUser;
        PlainSearchOptions options;
        options.allWangWang = c.allWangWang;
        // The monitored names are lowercase, yet "SHOPB" matches, so case is ignored against this
        // list as well. "ShopD" is absent from it.
        options.userNames = {"shopa", "shopb"};
        EXPECT_EQ(IsOwnEntry(By(c.entryUser), state, options), c.own) << c.rule;
        EXPECT_EQ(IsRunUserEntry(By(c.entryUser), state.RunUserName), c.runUserEntry) << c.rule;
    }
}

TEST(ResultList, ShowsOwnEntriesOrEveryEntryOnRequest) {
    struct Case {
        const char* rule;
        const char* entryUser;
        bool showAll;
        bool showPeers;
        bool listed;
        // Set only when peers are shown, whether through ShowAll or showPeers; a lone own row is
        // not marked.
        bool marked; // stands out as the seller's own among the competitors
    };
    const Case cases[] = {
        {"own entry", "shopa", false, false, true, false},
        {"a peer is not listed", "peer", false, false, false, false},
        {"-SHOWALL lists peers", "peer", true, false, true, false},
        {"搜索时显示同行 lists peers", "peer", false, true, true, false},
        {"own among -SHOWALL's peers", "shopa", true, false, true, true},
        {"own among 搜索时显示同行's peers", "SHOPA", false, true, true, true},
    };
    for (const auto& c : cases) {
        TRunState state;
        state.RunUserName = "ShopA";
        state.ShowAll = c.showAll;
        state.PageSize = 48;
        PlainSearchOptions options;
        options.showPeers = c.showPeers;
        test::CollectingList list;
        // Returns whether a row was added, which must match what the list actually received.
        EXPECT_EQ(AddListRow(By(c.entryUser), state, options, list), c.listed) << c.rule;
        ASSERT_EQ(list.rows.size(), c.listed ? 1u : 0u) << c.rule;
        if (!c.listed) continue;
        EXPECT_EQ(list.rows[0].OwnAmongPeers, c.marked) << c.rule;
        EXPECT_EQ(list.rows[0].PageSize, 48) << c.rule;
    }
}

TEST(ResultList, AllMonitoredNamesListedButOnlyTheRunNameSummarised) {
    test::ParseRig rig;
    rig.host.options.allWangWang = true;
    rig.host.options.userNames = {"shopa", "shopb"};
    // Three entries: ShopA and shopB are monitored and listed; peer is neither. Only ShopA's 5
    // sales reach OwnCount and OwnSale, while AllCount counts all three entries.
    rig.parser.ParsePage(
        R"(g_page_config = {"mods":{"itemlist":{"data":{"auctions":[)"
        R"({"nid":"1","detail_url":"//a","nick":"ShopA","view_sales":"5人付款"},)"
        R"({"nid":"2","detail_url":"//b","nick":"shopB","view_sales":"7人付款"},)"
        R"({"nid":"3","detail_url":"//c","nick":"peer","view_sales":"9人付款"}]}},)"
        R"("pager":{"data":{"totalPage":1,"pageSize":20,"currentPage":1}}}};)");
    ASSERT_EQ(rig.host.list.rows.size(), 2u);
    // Each row knows the size of its own page (read before the entries are handed on).
    EXPECT_EQ(rig.host.list.rows[0].PageSize, 20);
    // The row keeps the page's spelling "shopB", not the monitored "shopb".
    EXPECT_EQ(rig.host.list.rows[1].UserName, "shopB");
    EXPECT_EQ(rig.count.OwnCount, 1u);
    EXPECT_EQ(rig.count.OwnSale, 5u);
    EXPECT_EQ(rig.count.AllCount, 3u);
}

TEST(ResultList, RowHoldsTheTwelveColumnValues) {
    TGoodInfo info = By("ShopA");
    info.KeyWord = "连衣裙";
    info.PageIdx = 2;
    info.GoodIdx = 45;
    info.GoodName = "连衣裙 夏";
    info.Price = 59.0;
    info.SaleCount = "15000";
    info.Address = "浙江 杭州";
    info.GoodId = "41000000001";
    info.PicUrl = "//pic"; // not a column
    const auto texts = MakeListRow(info).Texts();
    // The price 59.0 reads as "59", with no decimals. The trailing columns stay empty because no
    // field of TGoodInfo fills them; columns 10 and 11 are checked by caption below.
    const std::array<std::string, kListColumnCount> expected = {"连衣裙",
                                                                "2",
                                                                "45",
                                                                "连衣裙 夏",
                                                                "59",
                                                                "15000",
                                                                "浙江 杭州",
                                                                "41000000001",
                                                                "//item.taobao.com/item.htm?id=1",
                                                                "ShopA",
                                                                "",
                                                                "",
                                                                ""};
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(kListColumns[10].Caption, "剩余时间");
    EXPECT_EQ(kListColumns[11].Caption, "下架时间");
    EXPECT_EQ(kListColumns[3].Width, 200);
}

} // namespace
} // namespace sorvex
