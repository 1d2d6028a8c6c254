// The shelf's views on real store files: the competitor table of a keyword, the share of
// shelf of a run, and the reasons of a move, from scenario rows of the shelf tables.
#include "core/history/shelf_competitors.h"
#include "core/history/shelf_explain.h"
#include "core/history/shelf_json.h"
#include "core/history/shelf_share.h"
#include "core/store/rank_store.h"
#include "support/shelf_rows.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cctype>

namespace sorvex {
namespace {

using test::AddShelfRows;
using test::AddShelfRun;
using test::ShelfRow;

// The shop name that Shelf gives to goods starting with 'a' and that Run records as the seller, so
// those goods count as the seller's own in every view.
constexpr const char* kSeller = "ShopA";
constexpr const char* kKeyword = "钢琴";

// Reads the run-log rows of one keyword; the tests take entries 0 and 1 as the earlier and the
// later of the runs they added.
std::vector<TSearchRunLog> RunsOf(SqliteDb& db, const std::string& keyword) {
    TRunLogFilter filter;
    filter.KeyWord = keyword;
    return ReadSearchRuns(db, filter);
}

// Days are whole units and hours are fractions of one, so Day(10, 12) lies half a day after
// Day(10) and Day(2, 1) lies an hour after Day(2).
TDateTime Day(int day, int hour = 0) {
    return EncodeDate(2026, 3, 1) + day + hour / 24.0;
}

// Goods "a.." are the seller's, "x.." ShopX's, "y.." ShopY's, any other "<c>.." Shop<C>'s;
// a leading "*" marks a sponsored entry. Pages of three entries.
std::vector<ShelfRow> Shelf(const std::vector<std::string>& goods) {
    std::vector<ShelfRow> rows;
    for (std::size_t i = 0; i < goods.size(); ++i) {
        ShelfRow row;
        row.Sponsored = goods[i][0] == '*';
        // The '*' is stripped, so "*a1" becomes a sponsored row with GoodId "a1" in the seller's
        // shop.
        row.GoodId = goods[i].substr(row.Sponsored ? 1 : 0);
        const char c = row.GoodId[0];
        // "x2" gives "ShopX" from its upper-cased first letter; only 'a' maps to kSeller.
        row.Shop = c == 'a' ? kSeller : std::string("Shop") + static_cast<char>(std::toupper(c));
        // Rank order is vector order; entries 0 to 2 land on page 1, entries 3 to 5 on page 2, and
        // so on.
        row.Page = static_cast<std::int32_t>(i / 3) + 1;
        rows.push_back(row);
    }
    return rows;
}

class ShelfViews : public ::testing::Test {
protected:
    // Each test gets a fresh rank store in its own temp dir; rows are written through the
    // recording connection and the views read through Analysis().
    void SetUp() override { ASSERT_TRUE(store.OpenRankStore()) << store.OpenError(); }
    SqliteDb& Db() { return store.Recording(); }
    // Adds a run-log row and its shelf rows under one start time and returns the run's id;
    // complete=false gives a run that LoadCompetitors leaves out.
    std::int64_t Run(TDateTime start, const std::vector<ShelfRow>& rows, bool complete = true) {
        const auto run = AddShelfRun(Db(), start, kSeller, kKeyword, complete);
        AddShelfRows(Db(), run, rows, kKeyword, start, kSeller);
        return run;
    }

    // Declared before store because members are built in declaration order and store needs dir's
    // path.
    test::TempDir dir;
    RankStore store{dir.path()};
};

TEST_F(ShelfViews, CompetitorTableAgainstThePeriodBefore) {
    Run(Day(3), Shelf({"x1", "a1", "y1", "x2"}));                        // the period before
    const auto r1 = Run(Day(10), Shelf({"x1", "y1", "a1", "x2", "y2", "a2"}));
    Run(Day(10, 12), Shelf({"z1"}), false);                              // incomplete: left out
    const auto r2 = Run(Day(11), Shelf({"y1", "x1", "y2", "a2", "x2", "a1"}));

    // The Day(3) run lies before Day(5), so it forms the period before: PrevRuns is 1, and its
    // shares (one page-1 entry for each of three shops) feed the Prev fields.
    const auto view = LoadCompetitors(store.Analysis(), {kKeyword, kSeller, 0, Day(5), Day(12)});
    ASSERT_EQ(view.Runs.size(), 2u);
    EXPECT_EQ(view.PrevRuns, 1);
    // Each shop's best rank per run counts: ShopY's 2 then 1 averages 1.5 and ShopA's 3 then 4
    // averages 3.5; ShopY's three page-1 entries out of six page-1 slots give a share of 0.5.
    const std::vector<TCompetitor> expected = {
        {"ShopY", false, 2, 1, 1.5, 2, 3, 0.5, 1.0 / 3, 3.0},
        {"ShopX", false, 2, 1, 1.5, 2, 2, 2.0 / 6, 1.0 / 3, 1.0},
        {"ShopA", true, 2, 3, 3.5, 2, 1, 1.0 / 6, 1.0 / 3, 2.0},
    };
    EXPECT_EQ(view.Shops, expected);
    // Each series holds the shop's best rank in each kept run, in run order.
    const std::vector<TShopSeries> series = {
        {"ShopY", false, {2, 1}}, {"ShopX", false, {1, 2}}, {"ShopA", true, {3, 4}}};
    EXPECT_EQ(view.Series, series);

    // Since the previous complete run: a1 (3rd) was passed by y2 and x2; a2, the seller's
    // own, is no passer; y2 is new on page 1; a2 took the lead from a1.
    EXPECT_EQ(view.LatestRun, r2);
    EXPECT_EQ(view.PreviousRun, r1);
    ASSERT_TRUE(view.Defended);
    EXPECT_EQ(view.Defended->GoodId, "a1");
    std::vector<std::string> passers, entrants;
    // "y2:5>3" reads as the rank in r1, then the rank in r2; both passers were behind a1 in r1 and
    // are ahead of its rank 6 in r2.
    for (const auto& m : view.PassedOwn) passers.push_back(m.GoodId + ":" + std::to_string(m.PrevRank) + ">" + std::to_string(m.Rank));
    for (const auto& m : view.NewOnPage1) entrants.push_back(m.GoodId);
    EXPECT_EQ(passers, (std::vector<std::string>{"y2:5>3", "x2:4>5"}));
    EXPECT_EQ(entrants, (std::vector<std::string>{"y2"}));
    ASSERT_EQ(view.LeadSwaps.size(), 1u);
    EXPECT_EQ(view.LeadSwaps[0].GoodId, "a2");
    // The swap is found in view.Runs[1], the r2 run, where a2 at rank 4 is ahead of a1 at rank 6.
    EXPECT_EQ(view.LeadSwaps[0].Run, 1u);

    // Own false is written as an empty field, shares are cut to four places, and the last field,
    // 0, equals 2/6 minus 1/3.
    EXPECT_EQ(CompetitorCsvLine(view.Shops[1]), "ShopX,,2,1,1.5,2,2,0.3333,0.3333,0\r\n");
    EXPECT_EQ(CompetitorJson(view.Shops[2]).Str(),
              R"({"Shop":"ShopA","Own":true,"GoodsShown":2,"BestRank":3,"AverageRank":3.5,)"
              R"("Runs":2,"Page1Entries":1,"Page1Share":0.1667,"PrevPage1Share":0.3333,)"
              R"("Page1ShareChange":-0.1667,"PrevAverageRank":2})");
}

TEST_F(ShelfViews, NothingKeptNothingShown) {
    // A run-log row without shelf rows: neither the competitor view nor the share has anything to
    // show, and the share's JSON is the literal null.
    const auto run = AddShelfRun(Db(), Day(10), kSeller, kKeyword);
    const auto view = LoadCompetitors(store.Analysis(), {kKeyword, kSeller, 0, Day(5), Day(12)});
    EXPECT_TRUE(view.Runs.empty());
    EXPECT_TRUE(view.Shops.empty());
    EXPECT_FALSE(view.LatestRun);
    ShelfReader reader(store.Analysis());
    EXPECT_FALSE(ShareOfRun(reader, run, kSeller));
    EXPECT_EQ(ShelfShareJson(std::nullopt), "null");
}

TEST_F(ShelfViews, ShareOfShelfCountsOrganicAndSponsoredApart) {
    // Page 1: *a1 x1 a2 | page 2: *x2 a3 y1 (pages of three).
    const auto run = Run(Day(10), Shelf({"*a1", "x1", "a2", "*x2", "a3", "y1"}));
    ShelfReader reader(store.Analysis());
    const auto share = ShareOfRun(reader, run, "shopa"); // letter case aside
    ASSERT_TRUE(share);
    // Parts are {own, all} for organic and then sponsored: page 1 has x1 and a2 as organic entries
    // (a2 is the seller's) and the seller's *a1 as its only ad.
    EXPECT_EQ(share->Page1, (TShelfPart{{1, 2}, {1, 1}}));
    // Over both pages the organic entries are x1, a2, a3 and y1 and the ads are *a1 and *x2, so
    // the seller holds 3 of 6, a share of 0.5.
    EXPECT_EQ(share->Pages, (TShelfPart{{2, 4}, {1, 2}}));
    EXPECT_EQ(ShelfShareJson(share),
              R"({"Page1":{"Own":2,"All":3,"Share":0.6667,"OwnOrganic":1,"Organic":2,)"
              R"("OwnSponsored":1,"Sponsored":1},"Pages":{"Own":3,"All":6,"Share":0.5,)"
              R"("OwnOrganic":2,"Organic":4,"OwnSponsored":1,"Sponsored":2}})");
}

struct ReasonCase {
    const char* name;
    std::vector<std::string> before, now;
    std::int64_t priceNow; // the seller's goods "a0" (1000 before)
    std::vector<std::string> expected; // kinds, most telling first
};

TEST_F(ShelfViews, ReasonsOfAMoveMostTellingFirst) {
    const std::vector<ReasonCase> cases = {
        {"others passed it", {"x1", "a0", "y1", "y2", "x2"}, {"x1", "y1", "y2", "a0", "x2"}, 1000,
         {"passed-by"}},
        {"its own price rose", {"a0", "x1", "y1"}, {"x1", "a0", "y1"}, 1500,
         {"own-change", "passed-by"}},
        {"sponsored entries above it", {"x1", "a0", "y1"}, {"*z1", "*z2", "x1", "a0", "y1"}, 1000,
         {"more-sponsored", "reshuffle"}},
        {"the shelf reshuffled", {"x1", "y1", "a0", "x2", "y2", "x3", "y3", "x4"},
         {"n1", "n2", "n3", "n4", "a0", "x1", "y1", "x2"}, 1000, {"passed-by", "reshuffle"}},
        {"its sibling took its place", {"x1", "a0", "y1", "a9"}, {"x1", "a9", "a0", "y1"}, 1000,
         {"own-goods-ahead"}},
        {"it dropped out", {"a0", "x1", "y1"}, {"x1", "y1", "z1"}, 1000,
         {"passed-by", "reshuffle"}},
    };
    int day = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses its own keyword, k0, k1 and so on, and its own day, so RunsOf sees only
        // that case's two runs.
        const std::string keyword = "k" + std::to_string(day);
        auto before = Shelf(c.before), now = Shelf(c.now);
        // Only a0's price in the later run is set; the earlier run keeps the 1000 noted beside
        // priceNow.
        for (auto& row : now) {
            if (row.GoodId == "a0") row.Price = c.priceNow;
        }
        const auto p = AddShelfRun(Db(), Day(++day), kSeller, keyword);
        AddShelfRows(Db(), p, before, keyword, Day(day), kSeller);
        const auto r = AddShelfRun(Db(), Day(day, 1), kSeller, keyword);
        AddShelfRows(Db(), r, now, keyword, Day(day, 1), kSeller);
        const auto runs = RunsOf(Db(), keyword);
        ASSERT_EQ(runs.size(), 2u);

        std::int32_t was = 0, is = 0;
        // Ranks are 1-based positions; is stays 0 when a0 is missing from the later shelf, as in
        // the last case.
        for (std::size_t i = 0; i < before.size(); ++i) if (before[i].GoodId == "a0") was = static_cast<std::int32_t>(i) + 1;
        for (std::size_t i = 0; i < now.size(); ++i) if (now[i].GoodId == "a0") is = static_cast<std::int32_t>(i) + 1;
        // The one move handed over is a0 going from rank was to rank is.
        const auto explained =
            ExplainMoves(Db(), runs[0], runs[1], {{"a0", "宝贝 a0", was, is}});
        ASSERT_EQ(explained.size(), 1u);
        EXPECT_TRUE(explained[0].Shelf);
        std::vector<std::string> kinds;
        for (const auto& reason : explained[0].Reasons) kinds.push_back(MoveReasonKindName(reason.Kind));
        EXPECT_EQ(kinds, c.expected);
    }
}

TEST_F(ShelfViews, ReasonTextsAndTheOneLine) {
    auto before = Shelf({"a0", "x1", "y1"});
    auto now = Shelf({"x1", "a0", "y1"});
    // x1 gets cheaper and sells more, while a0's price rises from 1000 to 1500 hundredths, printed
    // as 10.00→15.00元, and its title changes.
    now[0].Price = 900;
    now[0].Sales = 40;
    now[1].Price = 1500;
    now[1].Title = "钢琴 新标题";
    Run(Day(1), before);
    const auto r = Run(Day(2), now);
    const auto runs = RunsOf(Db(), kKeyword);
    const auto explained = ExplainMoves(Db(), runs[0], runs[1], {{"a0", "钢琴 新标题", 1, 2}});
    ASSERT_EQ(explained.size(), 1u);
    EXPECT_EQ(ReasonsLine(explained),
              "可能原因：“钢琴 新标题”：宝贝自身有变化：价格10.00→15.00元，标题改过；"
              "被1个宝贝超过：“宝贝 x1”（ShopX，价格-10%，销量+30）");
    // The line built from the run ids matches the one built from the loaded runs.
    EXPECT_EQ(ReasonsLineOfRun(Db(), runs[0], r, {{"a0", "钢琴 新标题", 1, 2}}),
              ReasonsLine(explained));

    // Without the previous run's shelf there is nothing to tell.
    AddShelfRun(Db(), Day(3), kSeller, kKeyword);
    // The third run has a run-log row but no shelf rows, so the move gets no shelf and no reasons.
    const auto none = ExplainMoves(Db(), runs[1], RunsOf(Db(), kKeyword).back(), {{"a0", "x", 2, 5}});
    ASSERT_EQ(none.size(), 1u);
    EXPECT_FALSE(none[0].Shelf);
    EXPECT_TRUE(none[0].Reasons.empty());
    EXPECT_EQ(ReasonsLine(none), "");
}

TEST_F(ShelfViews, ChangesOfARunAreThoseItsConfirmingSearchBoreOut) {
    // a1 falls 2 -> 20 and a2 3 -> 30 in the first search; the confirming search sees a1 at
    // 21 again but a2 back at 4: only a1's fall was reported.
    std::vector<std::string> filler;
    for (int i = 0; i < 40; ++i) filler.push_back("f" + std::to_string(i));
    // Inserts each own good at index rank−1 among the 40 fillers. Order matters because a later
    // insertion ahead of an earlier one pushes it down: a2 goes in at 4 before a1 goes in at 21;
    // the other way round, a1 would land at 22.
    auto shelf = [&](std::vector<std::pair<std::string, int>> own) {
        std::vector<std::string> goods = filler;
        for (const auto& [id, rank] : own) goods.insert(goods.begin() + rank - 1, id);
        return Shelf(goods);
    };
    Run(Day(1), shelf({{"a1", 2}, {"a2", 3}}));
    const auto first = Run(Day(2), shelf({{"a1", 20}, {"a2", 30}}));
    // The confirming search is tied to the first run through the id passed after complete.
    const auto confirming = AddShelfRun(Db(), Day(2, 1), kSeller, kKeyword, true, first, false);
    AddShelfRows(Db(), confirming, shelf({{"a2", 4}, {"a1", 21}}), kKeyword, Day(2, 1), kSeller);

    const auto runs = RunsOf(Db(), kKeyword);
    // With 10, the only move reported is a1's, from 2 to 21, using the confirming search's rank;
    // a2 is back at 4 there, so its fall to 30 is dropped.
    const auto changes = ChangesOfRun(Db(), runs[1], 10);
    ASSERT_TRUE(changes.Previous);
    ASSERT_TRUE(changes.Confirming);
    EXPECT_EQ(changes.Confirming->Idx, confirming);
    EXPECT_EQ(changes.Shown().Idx, confirming);
    EXPECT_EQ(changes.Moves, (std::vector<TRankMove>{{"a1", "宝贝 a1", 2, 21}}));
    // Off: the reminder reports nothing, so there is nothing to explain.
    EXPECT_TRUE(ChangesOfRun(Db(), runs[1], 0).Moves.empty());
}

} // namespace
} // namespace sorvex
