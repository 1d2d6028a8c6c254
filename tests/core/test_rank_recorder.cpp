/*
 * Tests RankRecorder, which turns one parsed search-result entry (TGoodInfo) into a TopInfo row on
 * the store's recording connection. RecorderRig builds a temporary RankStore, a run state and
 * search options, then opens a SqliteTransaction on Recording so that every RecordEntry call
 * writes inside it. Tests that read through the Analysis connection commit first, because only
 * committed rows are visible there. The cases cover each column's storage type and value, which
 * sellers' entries are kept, where the user name and keyword come from, recording after a
 * reconnect, an insert error surfacing through PageParser, and a saved real page.
 */
#include "core/parse/rank_recorder.h"

#include "core/support/errors.h"
#include "core/support/gbk.h"
#include "parse_test_host.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace sorvex {
namespace {

// A fresh ranking file with a recorder on it, the search run's transaction open.
struct RecorderRig {
    // Declared first because members initialize in declaration order, and store is built from
    // dir.path().
    test::TempDir dir;
    RankStore store{dir.path()};
    TRunState state;
    PlainSearchOptions options;
    // Optional so the recorder can be made in the constructor body, after the store is open and
    // the state and options are filled in.
    std::optional<RankRecorder> recorder;
    // Optional so a test can emplace a fresh transaction after reconnecting the recording
    // connection.
    std::optional<SqliteTransaction> transaction; // as the run's keyword transaction

    RecorderRig() {
        EXPECT_TRUE(store.OpenRankStore()) << store.OpenError();
        // Padded and mixed case on purpose: an entry from "shopa" still counts as the run's own,
        // so the recorder compares names trimmed and case-folded.
        state.RunUserName = " ShopA ";
        state.RunKeyWord = "连衣裙";
        options.userNames = {"shopa", "shopb"};
        // Tests change rig.options after this line and expect the change to take effect, so
        // RecordEntry must see the options as they are at each call.
        recorder.emplace(store, state, options);
        transaction.emplace(store.Recording());
    }
    // Counts through Recording rather than Analysis, so rows inside the still-open transaction are
    // counted without a commit.
    std::int64_t Rows() {
        auto st = store.Recording().Prepare("select count(*) from TopInfo");
        st.Step();
        return st.ColumnInt64(0);
    }
};

// Every field gets a distinct value so the column test can tell columns apart; SaleCount, BucketID
// and BucketCell are text here but must be stored as the integers 15000, 3 and 79.
TGoodInfo Sighting(const std::string& user, const std::string& id = "41000000001") {
    TGoodInfo info;
    info.GoodIdx = 45;
    info.PageIdx = 2;
    info.UserName = user;
    info.KeyWord = "连衣裙";
    info.SaleCount = "15000";
    info.GoodId = id;
    info.GoodName = "连衣裙 夏 <b>新款</b>";
    info.GoodUrl = "//item.taobao.com/item.htm?id=" + id;
    info.PicUrl = "//g.alicdn.com/a1.jpg";
    info.Price = 59.5;
    info.Address = "浙江 杭州";
    info.Category = "全部";
    info.SearchType = 1;
    info.SortType = 2;
    info.LocType = "所在地";
    info.BucketID = "3";
    info.BucketCell = "79";
    return info;
}

TEST(RankRecorder, StoresEveryColumnWithItsKind) {
    RecorderRig rig;
    // before and after bracket the call, so the recording time stored in DateTime must fall
    // between them; plain string comparison works because the format is fixed-width with the most
    // significant field first.
    const std::string before = DateTimeToText(NowDateTime());
    rig.recorder->RecordEntry(Sighting("shopa"));
    const std::string after = DateTimeToText(NowDateTime());
    rig.transaction->Commit();

    auto st = rig.store.Analysis().Prepare("select * from TopInfo");
    ASSERT_TRUE(st.Step());
    std::map<std::string, int> column;
    // Looks columns up by name, so the checks do not depend on the table's column order.
    for (int c = 0; c < st.ColumnCount(); ++c)
        column[st.ColumnName(c)] = c;
    // typeof reports SQLite's storage class, which tells the text '15000' apart from the integer
    // 15000.
    auto typeOf = [&](const std::string& name) {
        auto t = rig.store.Analysis().Prepare("select typeof(" + name + ") from TopInfo");
        t.Step();
        return t.ColumnRaw(0);
    };
    struct Int {
        const char* name;
        std::int64_t value;
    };
    // SearchId and the three counts are not set by Sighting, so they must be stored as integer 0,
    // not NULL.
    for (const Int& c :
         {Int{"SearchId", 0}, Int{"SortType", 2}, Int{"GoodIdx", 45}, Int{"PageIdx", 2},
          Int{"SaleCount", 15000}, Int{"SearchType", 1}, Int{"BucketID", 3}, Int{"BucketCell", 79},
          Int{"ViewCount", 0}, Int{"CollectCount", 0}, Int{"AllSaleCount", 0}}) {
        EXPECT_EQ(typeOf(c.name), "integer") << c.name;
        EXPECT_EQ(st.ColumnInt64(column.at(c.name)), c.value) << c.name;
    }
    EXPECT_EQ(typeOf("price"), "real");
    EXPECT_DOUBLE_EQ(st.ColumnDouble(column.at("price")), 59.5);

    struct Text {
        const char* name;
        const char* value;
    };
    // Every field the entry leaves unset must hold empty text, and every unset date holds the zero
    // TDateTime, written as 1899-12-30 midnight.
    const Text texts[] = {
        {"GoodId", "41000000001"},
        {"GoodName", "连衣裙 夏 <b>新款</b>"},
        {"UserName", "shopa"},
        {"KeyWord", "连衣裙"},
        {"address", "浙江 杭州"},
        {"picUrl", "//g.alicdn.com/a1.jpg"},
        {"Category", "全部"},
        {"LocType", "所在地"},
        {"IP", ""},
        {"Account", ""},
        {"AccountId", ""},
        {"DsrScore", ""},
        {"GoodCat", ""},
        {"ShopUrl", ""},
        {"MainCat", ""},
        {"ShopName", ""},
        {"Credit", ""},
        {"ShopComm", ""},
        {"DscrScore", ""},
        {"DscrRatio", ""},
        {"SrvScore", ""},
        {"SrvRatio", ""},
        {"SpdScore", ""},
        {"SpdRatio", ""},
        {"LngScore", ""},
        {"LngRatio", ""},
        {"ArrivalScore", ""},
        {"ArrivalRatio", ""},
        {"ListTime", "1899-12-30 00:00:00:000"},
        {"CreateTime", "1899-12-30 00:00:00:000"},
        {"LeftTime", "1899-12-30 00:00:00:000"},
    };
    for (const auto& t : texts) {
        EXPECT_EQ(typeOf(t.name), "text") << t.name; // empty texts are '', never NULL
        // Compares raw bytes with the GBK encoding, because the store writes text as GBK.
        EXPECT_EQ(st.ColumnRaw(column.at(t.name)), Utf8ToGbk(t.value)) << t.name;
    }
    EXPECT_EQ(typeOf("DateTime"), "text");
    const std::string stored = st.ColumnRaw(column.at("DateTime"));
    // Format is "YYYY-MM-DD hh:mm:ss:mmm", 23 characters, with milliseconds after a colon at index
    // 19 instead of a dot.
    EXPECT_EQ(stored.size(), 23u);
    EXPECT_EQ(stored[19], ':');
    EXPECT_LE(before, stored);
    EXPECT_LE(stored, after);
    // Exactly one row was written.
    EXPECT_FALSE(st.Step());
}

TEST(RankRecorder, StoresOnlyTheMonitoredSellersEntries) {
    struct Case {
        const char* rule;
        bool allWangWang;
        bool showPeers;
        TGoodInfo entry;
        bool stored;
    };
    // "A longer name" shows that the match is on the whole name, not a prefix; the peer case shows
    // showPeers does not make names outside the list be stored.
    const Case cases[] = {
        {"run name, trimmed and case-folded", false, false, Sighting("shopa"), true},
        {"a longer name", false, false, Sighting("ShopAB"), false},
        {"another monitored name without 采集全部旺旺", false, false, Sighting("ShopB"), false},
        {"another monitored name with 采集全部旺旺", true, false, Sighting("ShopB"), true},
        {"a peer with 搜索时显示同行", true, true, Sighting("peer"), false},
        {"no goods id", false, false, Sighting("shopa", ""), false},
    };
    // Each case gets its own rig, so a row stored by one case cannot be counted in the next.
    for (const auto& c : cases) {
        RecorderRig rig;
        rig.options.allWangWang = c.allWangWang;
        rig.options.showPeers = c.showPeers;
        rig.recorder->RecordEntry(c.entry);
        EXPECT_EQ(rig.Rows(), c.stored ? 1 : 0) << c.rule;
    }
}

// The stored UserName keeps the page's spelling ("ShopB", not folded), while KeyWord comes from
// the run state, not from the entry.
TEST(RankRecorder, AllNamesKeepThePageNameAndTheRunKeyword) {
    RecorderRig rig;
    rig.options.allWangWang = true;
    TGoodInfo entry = Sighting("ShopB");
    entry.KeyWord = "something else";
    rig.recorder->RecordEntry(entry);
    rig.recorder->RecordEntry(entry); // no duplicate check: one row per sighting
    rig.transaction->Commit();
    auto st = rig.store.Analysis().Prepare("select UserName, KeyWord from TopInfo");
    int rows = 0;
    while (st.Step()) {
        ++rows;
        EXPECT_EQ(st.ColumnText(0), "ShopB");
        EXPECT_EQ(st.ColumnText(1), "连衣裙");
    }
    EXPECT_EQ(rows, 2);
}

// The recorder built before the close must write through the new connection, so RecordEntry has to
// reach the connection through the store on each call.
TEST(RankRecorder, RecordsThroughAReopenedConnection) {
    RecorderRig rig;
    rig.recorder->RecordEntry(Sighting("shopa", "1"));
    rig.transaction->Commit();
    rig.store.CloseRecording();
    rig.store.ConnectRecording();
    // Replaces the committed transaction with one on the new connection.
    rig.transaction.emplace(rig.store.Recording());
    rig.recorder->RecordEntry(Sighting("shopa", "2"));
    rig.transaction->Commit();
    EXPECT_EQ(rig.Rows(), 2);
}

// The recorder alone must throw DbError for the refused row; then a PageParser using the recorder
// must let the same error escape ParsePage.
TEST(RankRecorder, InsertErrorReachesTheParsersCallerAndNoLaterEntryIsInserted) {
    RecorderRig rig;
    // Entry "3" cannot be stored: a trigger makes its insert fail.
    rig.store.Recording().Exec("create trigger no3 before insert on TopInfo when new.GoodId = '3' "
                               "begin select raise(abort, 'refused'); end;");
    EXPECT_THROW(rig.recorder->RecordEntry(Sighting("shopa", "3")), DbError);

    test::ParseTestHost host;
    // Copies the run name " ShopA ", which matches the auctions' nick "ShopA" after trimming and
    // folding.
    host.state = rig.state;
    TCountInfo count;
    TLinkInfo link;
    RankRecorder recorder(rig.store, host.state, host.options);
    PageParser parser(host, count, link, recorder);
    std::string auctions;
    // Five auctions with ids 1 to 5, all from the run's own seller.
    for (int id = 1; id <= 5; ++id) {
        if (id > 1) auctions += ',';
        auctions += R"({"nid":")" + std::to_string(id) + R"(","detail_url":"//x","nick":"ShopA"})";
    }
    // Ids 1 and 2 are inserted and id 3 throws; ids 4 and 5 are still counted and listed but not
    // inserted, which gives the counts below and 2 rows.
    EXPECT_THROW(parser.ParsePage(
                     R"(g_page_config = {"mods":{"itemlist":{"data":{"auctions":[)" + auctions +
                     R"(]}},"pager":{"data":{"totalPage":9,"pageSize":44,"currentPage":1}}}};)"),
                 DbError);
    // The page was counted to its end; the caller decides about the transaction.
    EXPECT_EQ(host.state.RunGoodCount, 5);
    EXPECT_EQ(host.state.TotalPage, 9);
    EXPECT_EQ(host.list.rows.size(), 5u);
    // The error neither rolls back nor ends the open transaction.
    EXPECT_TRUE(rig.store.Recording().InTransaction());
    rig.transaction->Commit();
    EXPECT_EQ(rig.Rows(), 2);
}

TEST(RankRecorder, RecordsTheOwnEntriesOfARealPage) {
    RecorderRig rig;
    test::ParseTestHost host;
    host.state.RunUserName = "ShopA";
    TCountInfo count;
    TLinkInfo link;
    RankRecorder recorder(rig.store, host.state, host.options);
    PageParser parser(host, count, link, recorder);
    // The 2015 page: every entry is one Tmall shop or another; take the first one's nick.
    const std::string body =
        test::ReadWholeFile(test::TestDataPath("real-pages/2015-mainsrp-48-tmall-gbk.html"));
    // The probe parses the same page into memory only; its records give the expected number of own
    // entries.
    test::ParseRig probe;
    probe.parser.ParsePageBody(body, "");
    ASSERT_FALSE(probe.recorder.records.empty());
    // Takes the first record's nick as the run name, so at least one entry counts as the run's
    // own.
    host.state.RunUserName = probe.recorder.records[0].UserName;
    int own = 0;
    // Each matching record adds 1 through the bool-to-int conversion.
    for (const auto& r : probe.recorder.records)
        own += r.UserName == host.state.RunUserName;

    parser.ParsePageBody(body, "");
    rig.transaction->Commit();
    EXPECT_EQ(rig.Rows(), own);
    // The parser's own count must equal the rows the recorder stored.
    EXPECT_EQ(count.OwnCount, static_cast<std::uint32_t>(own));
    auto st = rig.store.Analysis().Prepare("select UserName from TopInfo");
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.ColumnText(0), host.state.RunUserName); // GBK round trip of Chinese text
}

} // namespace
} // namespace sorvex
