// The shelf end to end: a scripted sequence of searches against the fake marketplace, whose
// goods move shops, change prices and titles and gain and lose ads between searches, gives
// exactly the shelf rows the pages showed; a keyword rolled back keeps none, and
// [Shelf] Keep=0 writes none.
#include "search_run_rig.h"

#include "core/support/errors.h"

#include <string>
#include <vector>

namespace sorvex {
namespace {

using test::FakeEdit;
using test::FakeScenario;
using test::Good;
using test::kOwn;
using test::SearchRunTest;

constexpr const char* kKeyword = "连衣裙";

FakeScenario Script() {
    FakeScenario scenario;
    auto& k = scenario.AddKeyword(kKeyword, 3);
    k.Add(Good("101", "店A", "裙 101", "10.00", "5人付款"))
        .Add(Good("102", kOwn, "裙 102", "20.00", "0人付款"))
        .Add(Good("103", "店B", "裙 103", "30.50", "12人付款"))
        .Add(Good("104", "店A", "裙 104", "40.00", "")) // no sale count
        .Add(Good("105", "店B", "裙 105", "50.00", "3人付款"))
        .Add(Good("106", "店C", "裙 106", "60.00", "1人付款"))
        .Add(Good("107", kOwn, "裙 107", "70.00", "2人付款"));
    auto ad = [](const char* nid, const char* price, const char* sales) {
        auto good = Good(nid, "广告店", std::string("广告 ") + nid, price, sales);
        good.sponsored = true;
        return good;
    };
    const auto edit = [](const char* nid) {
        FakeEdit e;
        e.nid = nid;
        return e;
    };
    // Before the second search: 103 goes to another shop, 105 is cheaper and renamed, an
    // ad comes in first and 107 climbs to the second place.
    FakeEdit shop = edit("103"), price = edit("105"), inserted, climb = edit("107");
    shop.nick = "店C";
    price.title = "裙 105 新款";
    price.price = "45.00";
    inserted.insert = ad("900", "99.00", "8人付款");
    inserted.at = 1;
    climb.moveTo = 2;
    k.passEdits[2] = {shop, price, inserted, climb};
    // Before the third: that ad is gone, another one sits on page 2 and 106 is paid for.
    FakeEdit gone = edit("900"), second, paid = edit("106");
    gone.remove = true;
    second.insert = ad("901", "9.90", "1人付款");
    second.at = 4;
    paid.sponsored = true;
    k.passEdits[3] = {gone, second, paid};
    return scenario;
}

class ShelfRunTest : public SearchRunTest {
protected:
    // The run-log rows, oldest first.
    std::vector<std::int64_t> Runs() {
        std::vector<std::int64_t> runs;
        auto st = store.Analysis().Prepare("select Idx from SearchRuns order by Idx");
        while (st.Step())
            runs.push_back(st.ColumnInt64(0));
        return runs;
    }

    // "rank/organic/page/goods/fen/sales" of one run ("-" for NULL).
    std::vector<std::string> Shelf(std::int64_t run) {
        std::vector<std::string> rows;
        auto st = store.Analysis().Prepare(
            "select s.Rank, s.Organic, s.Page, g.GoodId, s.Price, s.Sales from ShelfSightings s "
            "join ShelfGoods g on g.Id = s.Goods where s.Run = ? order by s.Rank");
        st.BindInt64(1, run);
        while (st.Step()) {
            std::string row;
            for (int c = 0; c < 6; ++c)
                row += (c ? "/" : "") + (st.ColumnIsNull(c) ? "-" : st.ColumnRaw(c));
            rows.push_back(row);
        }
        return rows;
    }

    std::int64_t Count(const char* table) {
        auto st = store.Analysis().Prepare(std::string("select count(*) from ") + table);
        st.Step();
        return st.ColumnInt64(0);
    }
};

TEST_F(ShelfRunTest, ScriptedSearchesGiveExactlyTheEntriesEachSearchSaw) {
    Serve(Script());
    Boxes(kOwn, kKeyword);
    for (int search = 0; search < 3; ++search)
        run->Start();

    const auto runs = Runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(Shelf(runs[0]),
              (std::vector<std::string>{"1/1/1/101/1000/5", "2/2/1/102/2000/0", "3/3/1/103/3050/12",
                                        "4/4/2/104/4000/-", "5/5/2/105/5000/3", "6/6/2/106/6000/1",
                                        "7/7/3/107/7000/2"}));
    EXPECT_EQ(Shelf(runs[1]),
              (std::vector<std::string>{"1/-/1/900/9900/8", "2/1/1/107/7000/2", "3/2/1/101/1000/5",
                                        "4/3/2/102/2000/0", "5/4/2/103/3050/12", "6/5/2/104/4000/-",
                                        "7/6/3/105/4500/3", "8/7/3/106/6000/1"}));
    EXPECT_EQ(Shelf(runs[2]),
              (std::vector<std::string>{"1/1/1/107/7000/2", "2/2/1/101/1000/5", "3/3/1/102/2000/0",
                                        "4/-/2/901/990/1", "5/4/2/103/3050/12", "6/5/2/104/4000/-",
                                        "7/6/3/105/4500/3", "8/-/3/106/6000/1"}));

    // One row per goods, with the newest shop and title and when it was first and last seen.
    std::vector<std::string> starts;
    for (const auto idx : runs) {
        auto st = store.Analysis().Prepare("select StartTime from SearchRuns where Idx = ?");
        st.BindInt64(1, idx);
        ASSERT_TRUE(st.Step());
        starts.push_back(st.ColumnRaw(0));
    }
    std::vector<std::string> goods;
    auto st = store.Analysis().Prepare(
        "select GoodId, Shop, Title, Location, FirstSeen, LastSeen from ShelfGoods order by Id");
    while (st.Step()) {
        const auto at = [&](const std::string& time) {
            return std::to_string(std::find(starts.begin(), starts.end(), time) - starts.begin());
        };
        goods.push_back(st.ColumnRaw(0) + " " + st.ColumnRaw(1) + " " + st.ColumnRaw(2) + " " +
                        st.ColumnRaw(3) + " " + at(st.ColumnRaw(4)) + at(st.ColumnRaw(5)));
    }
    const std::string own = kOwn;
    EXPECT_EQ(goods, (std::vector<std::string>{
                         "101 店A 裙 101 浙江 杭州 02", "102 " + own + " 裙 102 浙江 杭州 02",
                         "103 店C 裙 103 浙江 杭州 02", "104 店A 裙 104 浙江 杭州 02",
                         "105 店B 裙 105 新款 浙江 杭州 02", "106 店C 裙 106 浙江 杭州 02",
                         "107 " + own + " 裙 107 浙江 杭州 02", "900 广告店 广告 900 浙江 杭州 11",
                         "901 广告店 广告 901 浙江 杭州 22"}));
}

TEST_F(ShelfRunTest, ARolledBackKeywordAndAShelfSwitchedOffKeepNothing) {
    Serve(Script());
    Boxes(kOwn, kKeyword);
    run->Start();
    const auto kept = Count("ShelfSightings");
    ASSERT_EQ(kept, 7);

    // A recording failure on page 2: the keyword rolls back, its run-log row says so.
    hooked.before = [](const TGoodInfo& info) {
        if (info.GoodIdx == 5) throw DbError("database or disk is full");
    };
    run->Start();
    hooked.before = nullptr;
    auto runs = Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_TRUE(Shelf(runs[1]).empty());
    EXPECT_EQ(Count("ShelfSightings"), kept);
    EXPECT_EQ(Count("ShelfGoods"), 7); // the ad seen before the failure was not kept either

    // [Shelf] Keep=0: the searches are recorded as ever, the shelf is left alone.
    SearchRunSettings off{market->Host(), market->Url("/"), 0};
    off.keepShelf = false;
    const auto ownRows = Sightings().size();
    run = std::make_unique<SearchRun>(SearchRunParts{state, store, keywords, keywordView, options,
                                                     list, view, *fetcher, hooked, host, scheduler},
                                      off);
    run->Start();
    runs = Runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(Sightings().size(), ownRows + 2); // 102 and 107, the seller's
    EXPECT_TRUE(Shelf(runs[2]).empty());
    EXPECT_EQ(Count("ShelfSightings"), kept);
}

} // namespace
} // namespace sorvex
