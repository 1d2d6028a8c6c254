// The shelf: the ads of the real pages, organic ranks and prices as the shelf keeps them,
// the tables an old file gains, and writing and pruning on a real file.
#include "core/history/run_log.h"
#include "core/parse/shelf_entries.h"
#include "core/platform/settings.h"
#include "core/store/rank_store.h"
#include "core/store/shelf_schema.h"
#include "core/store/shelf_store.h"

#include "parse_test_host.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sorvex {
namespace {

using test::TempDir;

// Describes one saved result page: the record count it must yield and its ads by rank. Where an
// ad's goods appears again without the ad mark, it also gives that later rank and its organic
// rank; 0 there means no repeat.
struct AdSample {
    const char* page;
    std::size_t records;
    std::map<std::int32_t, std::string> ads; // rank -> goods id
    // The same goods shown again without the ad mark: its rank and organic rank.
    std::int32_t repeatRank;
    std::int32_t repeatOrganic;
};

// Each page is parsed and every record is fed to a freshly started shelf. In these pages the ads
// stand before any goods, so each organic rank is the rank minus the number of ads. For example,
// rank 3 on the 2018 page, after one ad, is organic 2.
TEST(ShelfRealPages, OnlyTheEntriesThePageMarksAsAdsAreSponsored) {
    const AdSample samples[] = {
        {"2014-mainsrp-48-gbk.html", 48, {}, 0, 0},
        {"2015-mainsrp-48-tmall-utf8.html", 48, {}, 0, 0},
        // An ad first, then goods and three theme cards that take places but are no goods.
        {"2017-mainsrp-p4p-activity-gbk.html", 33, {{1, "44280017876"}}, 0, 0},
        {"2018-mainsrp-p4p-gbk.html", 36, {{1, "10609596736"}}, 3, 2},
        {"2018-mainsrp-p4p-urldecoded-gb18030.html", 36, {{1, "564892185165"}}, 11, 10},
    };
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.page);
        test::ParseRig rig;
        ASSERT_TRUE(rig.parser.ParsePageBody(
            test::ReadWholeFile(test::TestDataPath(std::string("real-pages/") + sample.page)), ""));
        ShelfEntries shelf;
        shelf.Start();
        for (const auto& record : rig.recorder.records)
            shelf.Add(record);
        const auto& entries = shelf.Entries();
        ASSERT_EQ(entries.size(), sample.records);
        std::map<std::int32_t, std::string> ads;
        for (const auto& entry : entries) {
            if (!entry.Organic) ads[entry.Rank] = entry.GoodId;
            // Every organic rank is the place among the entries that are not ads.
            if (entry.Organic) {
                EXPECT_EQ(*entry.Organic, entry.Rank - static_cast<std::int32_t>(sample.ads.size()))
                    << entry.Rank;
            }
            EXPECT_EQ(entry.Page, 1);
            EXPECT_TRUE(entry.Sales.has_value()) << entry.Rank;
        }
        EXPECT_EQ(ads, sample.ads);
        if (sample.repeatRank > 0) {
            // Looks up rank r at index r−1, which relies on entries being stored one per rank, in
            // order.
            const auto& again = entries[static_cast<std::size_t>(sample.repeatRank - 1)];
            EXPECT_EQ(again.GoodId, sample.ads.begin()->second);
            EXPECT_EQ(again.Organic, sample.repeatOrganic);
        }
    }
}

// Four records per page: rank 9 gives page (8/4)+1 = 3. Sales default to the unread text "0".
TGoodInfo Record(std::int32_t rank, std::string goods, bool ad, std::string sales = "0",
                 bool salesRead = false) {
    TGoodInfo info;
    info.GoodIdx = rank;
    info.PageIdx = (rank - 1) / 4 + 1;
    info.GoodId = std::move(goods);
    info.Sponsored = ad;
    info.SaleCount = std::move(sales);
    info.SaleCountRead = salesRead;
    return info;
}

// Ranks 5–8 never arrive but still count as organic places. So does the card without an id, though
// it yields no entry itself. Rank 10 is therefore organic 10 − 3 ads = 7. The record added before
// Start must be gone afterwards.
TEST(ShelfEntries, OrganicRanksLeaveAdsOutAndCountPlacesThatAreNoGoods) {
    struct Entry {
        std::int32_t rank;
        bool ad;
        const char* goods;
        std::optional<std::int32_t> organic; // expected; nothing for an ad
    };
    // Page 1 of 4: an ad, a goods, a card without goods id, an ad; page 2 was not read
    // (ranks 5-8 skipped); page 3 opens with an ad.
    const Entry entries[] = {
        {1, true, "a1", std::nullopt}, {2, false, "g1", 1},           {3, false, "", 2},
        {4, true, "a2", std::nullopt}, {9, true, "a1", std::nullopt}, {10, false, "g2", 7},
    };
    ShelfEntries shelf;
    shelf.Add(Record(99, "left over", true));
    shelf.Start();
    for (const auto& e : entries)
        shelf.Add(Record(e.rank, e.goods, e.ad));
    std::vector<std::pair<std::int32_t, std::optional<std::int32_t>>> got, want;
    for (const auto& entry : shelf.Entries())
        got.emplace_back(entry.Rank, entry.Organic);
    for (const auto& e : entries) {
        if (*e.goods != '\0') want.emplace_back(e.rank, e.organic);
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(shelf.Entries().back().Page, 3);
}

// Prices become whole fen, rounded: 19.99 gives 1999 and 12.345 gives 1235. A negative, too large
// or NaN price gives no value. Sales count only when marked read, so an unread 0 has no value but
// a read 0 is zero.
TEST(ShelfEntries, PricesInFenAndSalesOnlyWhenRead) {
    const std::pair<double, std::optional<std::int64_t>> prices[] = {
        {19.99, 1999},         {0.1 + 0.2, 30},
        {12.345, 1235},        {0, 0},
        {88888.88, 8888888},   {-1, std::nullopt},
        {1e300, std::nullopt}, {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    };
    for (const auto& [price, fen] : prices)
        EXPECT_EQ(PriceInFen(price), fen) << price;

    ShelfEntries shelf;
    shelf.Add(Record(1, "a", false, "0", false));
    shelf.Add(Record(2, "b", false, "0", true));
    shelf.Add(Record(3, "c", false, "4312", true));
    ASSERT_EQ(shelf.Entries().size(), 3u);
    EXPECT_EQ(shelf.Entries()[0].Sales, std::nullopt);
    EXPECT_EQ(shelf.Entries()[1].Sales, 0);
    EXPECT_EQ(shelf.Entries()[2].Sales, 4312);
}

// Only an explicit 0 turns keeping off, and an inline ; comment is ignored. Days must be a whole
// number of at least 0; otherwise 365 is used.
TEST(ShelfSettings, KeepIsOnUnlessZeroAndDaysAWholeNumber) {
    struct Case {
        const char* ini;
        bool keep;
        int days;
    };
    const Case cases[] = {
        {"", true, 365},
        {"[Shelf]\nKeep=0\nDays=30\n", false, 30},
        {"[Shelf]\nKeep=1 ; on\nDays=0\n", true, 0},
        {"[Shelf]\nKeep=yes\nDays=-5\n", true, 365},
        {"[Shelf]\nDays=1.5\n", true, 365},
    };
    for (const auto& c : cases) {
        // Each case gets its own directory, so no settings file carries over between cases.
        TempDir dir;
        dir.WriteFile("sorvex.ini", c.ini);
        const Settings settings = LoadSettings(dir.path());
        EXPECT_EQ(settings.KeepShelf, c.keep) << c.ini;
        EXPECT_EQ(settings.ShelfDays, c.days) << c.ini;
    }
}

// The nine tables of the file format, as a file of an earlier version has them.
void MakeOldFile(const TempDir& dir) {
    std::ifstream in(test::TestDataPath("rank_schema.sql"));
    SqliteDb db;
    db.Open(dir.file(RankStore::kFileName));
    // Runs each non-empty line of the script as one statement, so every statement in the file must
    // fit on a single line.
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) db.Exec(line);
    }
}

// Maps each table and index name to its stored text; objects with no text, such as automatic
// indexes, are left out.
std::map<std::string, std::string> Schema(SqliteDb& db) {
    auto st = db.Prepare("select name, sql from sqlite_master where sql is not null");
    std::map<std::string, std::string> out;
    while (st.Step())
        out[st.ColumnText(0)] = st.ColumnText(1);
    return out;
}

// For each way of opening, a file holding only the earlier tables must gain every shelf table
// without being counted as newly created.
TEST(ShelfSchema, AnOldFileGainsTheTablesOnEitherOpenAndKeepsItsOwn) {
    for (const bool reading : {false, true}) {
        SCOPED_TRACE(reading ? "OpenForReading" : "OpenRankStore");
        TempDir dir;
        MakeOldFile(dir);
        std::map<std::string, std::string> before;
        {
            SqliteDb db;
            db.Open(dir.file(RankStore::kFileName));
            before = Schema(db);
            EXPECT_FALSE(HasShelf(db));
        }
        RankStore store(dir.path());
        ASSERT_TRUE(reading ? store.OpenForReading() : store.OpenRankStore()) << store.OpenError();
        EXPECT_FALSE(store.Created());
        auto after = Schema(store.Analysis());
        EXPECT_TRUE(HasShelf(store.Analysis()));
        for (const auto& statement : ShelfStatements()) {
            // The name starts after " EXISTS ", which is 8 characters, and ends at the first
            // parenthesis or space.
            const auto start = statement.find(" EXISTS ") + 8;
            const auto name = statement.substr(start, statement.find_first_of("( ", start) - start);
            ASSERT_EQ(after.count(name), 1u) << name;
            // sqlite_master keeps the text as written, the IF NOT EXISTS left out.
            EXPECT_NE(statement.find(after.at(name).substr(after.at(name).find(name))),
                      std::string::npos)
                << name;
        }
        // Every table and index the file had stays exactly as it was.
        for (const auto& [name, sql] : before)
            EXPECT_EQ(after[name], sql) << name;
    }
}

// Gives every test an open store in its own temporary directory.
struct ShelfFile : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(store.OpenRankStore()) << store.OpenError(); }

    // Writes a search run that starts and ends at the given time and returns its id, which
    // sightings then refer to.
    std::int64_t Run(TDateTime start) {
        TSearchRunLog log;
        log.StartTime = start;
        log.EndTime = start;
        log.KeyWord = "连衣裙";
        return WriteSearchRun(store.Recording(), log);
    }

    // GoodId|Title|Shop|Location|FirstSeen|LastSeen per goods, in id order.
    std::vector<std::string> Goods() {
        std::vector<std::string> rows;
        auto st = store.Analysis().Prepare("select GoodId, Title, Shop, Location, FirstSeen, "
                                           "LastSeen from ShelfGoods order by Id");
        while (st.Step()) {
            std::string row;
            for (int c = 0; c < 6; ++c)
                row += (c ? "|" : "") + st.ColumnRaw(c);
            rows.push_back(row);
        }
        return rows;
    }

    // Run,Rank,Organic,Page,goods id,Price,Sales per sighting ("-" for NULL).
    std::vector<std::string> Sightings() {
        std::vector<std::string> rows;
        auto st = store.Analysis().Prepare(
            "select s.Run, s.Rank, s.Organic, s.Page, g.GoodId, s.Price, s.Sales from "
            "ShelfSightings s join ShelfGoods g on g.Id = s.Goods order by s.Run, s.Rank");
        while (st.Step()) {
            std::string row;
            for (int c = 0; c < 7; ++c)
                row += (c ? "," : "") + (st.ColumnIsNull(c) ? "-" : st.ColumnRaw(c));
            rows.push_back(row);
        }
        return rows;
    }

    // dir is declared before store because members are built in declaration order and store is
    // built from dir's path.
    TempDir dir;
    RankStore store{dir.path()};
};

// Every entry is on page 1 with the same location; the organic argument is empty for an ad.
TShelfEntry Entry(std::int32_t rank, std::optional<std::int32_t> organic, std::string goods,
                  std::string title, std::string shop, std::optional<std::int64_t> fen,
                  std::optional<std::int64_t> sales) {
    return {rank,        organic, 1,    std::move(goods), std::move(title), std::move(shop),
            "浙江 杭州", fen,     sales};
}

// Goods 900 appears twice in the first run, as an ad and again at rank 4, yet gets one goods row
// and two sightings. The entry without an id is not stored. Goods 100 keeps its first-seen time
// from day 1 but takes the title and shop of day 2. An absent organic rank or sales count reads as
// -.
TEST_F(ShelfFile, GoodsKeepTheirFirstSightingAndTakeTheLatestNames) {
    const TDateTime day1 = EncodeDateTime({2026, 3, 1, 9, 0, 0, 0});
    const TDateTime day2 = EncodeDateTime({2026, 3, 2, 9, 0, 0, 0});
    const auto run1 = Run(day1);
    WriteShelf(store.Recording(), run1, day1,
               {Entry(1, std::nullopt, "900", "广告款", "广告店", 5900, 12),
                Entry(2, 1, "100", "连衣裙 夏", "店A", 12900, std::nullopt),
                Entry(3, 2, "", "no id", "店C", 1, 1),
                Entry(4, 3, "900", "广告款", "广告店", 5900, 12)});
    const auto run2 = Run(day2);
    WriteShelf(store.Recording(), run2, day2, {Entry(1, 1, "100", "连衣裙 新款", "店B", 11900, 7)});
    const std::string t1 = DateTimeToText(day1), t2 = DateTimeToText(day2);
    EXPECT_EQ(Goods(),
              (std::vector<std::string>{"900|广告款|广告店|浙江 杭州|" + t1 + "|" + t1,
                                        "100|连衣裙 新款|店B|浙江 杭州|" + t1 + "|" + t2}));
    const auto r1 = std::to_string(run1), r2 = std::to_string(run2);
    EXPECT_EQ(Sightings(),
              (std::vector<std::string>{r1 + ",1,-,1,900,5900,12", r1 + ",2,1,1,100,12900,-",
                                        r1 + ",4,3,1,900,5900,12", r2 + ",1,1,1,100,11900,7"}));
}

// Four old runs lie before the cutoff, each with two sightings, and one young run lies after it.
// With at most 3 runs per call, the first call removes runs 0–2, returning 6 for their 3×2
// sightings, along with goods old0–old2 that no sighting refers to any more. The second call
// removes run 3's 2 sightings. The third finds nothing old.
TEST_F(ShelfFile, PruningTakesTheOldestRunsAFewAtATimeAndTheGoodsLeftWithoutSightings) {
    const TDateTime now = EncodeDateTime({2026, 6, 1, 12, 0, 0, 0});
    std::vector<std::int64_t> runs;
    // Four old runs, each seeing goods "old<i>" and "kept"; then one young run of "kept".
    for (int i = 0; i < 4; ++i) {
        runs.push_back(Run(now - 400 + i));
        WriteShelf(store.Recording(), runs.back(), now - 400 + i,
                   {Entry(1, 1, "old" + std::to_string(i), "t", "s", 100, 1),
                    Entry(2, 2, "kept", "t", "s", 100, 1)});
    }
    runs.push_back(Run(now - 1));
    WriteShelf(store.Recording(), runs.back(), now - 1, {Entry(1, 1, "kept", "t", "s", 100, 1)});
    const TDateTime before = now - 365;

    EXPECT_EQ(PruneShelf(store.Recording(), before, 3), 6);
    EXPECT_EQ(Sightings().size(), 3u);
    EXPECT_EQ(Goods().size(), 2u); // old3 and kept
    EXPECT_EQ(PruneShelf(store.Recording(), before, 3), 2);
    EXPECT_EQ(Sightings(),
              std::vector<std::string>{std::to_string(runs.back()) + ",1,1,1,kept,100,1"});
    ASSERT_EQ(Goods().size(), 1u);
    EXPECT_EQ(Goods()[0].substr(0, 5), "kept|");
    EXPECT_EQ(PruneShelf(store.Recording(), before, 3), 0); // the young run stays
    EXPECT_EQ(Sightings().size(), 1u);
}

} // namespace
} // namespace sorvex
