/*
 * Checks how the history window's filter boxes become a where clause with ? placeholders and a
 * matching list of bound values, in a fixed order of conditions. BuildHistoryFilter trims box
 * text, drops a condition for 全部 or for page text it cannot read, and throws HistoryFilterError
 * for bad text in the three position boxes. THistoryFilter builds the clause once and keeps a
 * narrower indexed clause beside it. The remaining tests cover the search-type item mapping, the
 * never-shown statement built from the same boxes, and the date buttons that set the start before
 * the end under the start rule.
 */
#include "core/history/history_dates.h"
#include "core/history/history_filter.h"

#include <gtest/gtest.h>

namespace sorvex {
namespace {

// Text and Int let each expected value state whether the clause binds it as text or as an integer,
// so a page "3" is checked as Int(3) and not as text.
SqlValue Text(const char* s) { return std::string(s); }
SqlValue Int(std::int64_t v) { return v; }

// The user name ' abc ' is bound trimmed, and the dates are bound as day texts. The end is a
// strict upper bound: a row stamped '2014-11-18 00:00:00:000' compares greater than '2014-11-18'
// as text, so that day itself falls outside.
TEST(BuildHistoryFilter, ExampleBoxesGiveTheDocumentedClauseWithBoundValues) {
    THistoryFilterBoxes boxes;
    boxes.KeyWord = "连衣裙";
    boxes.UserName = " abc ";
    boxes.StartDate = EncodeDate(2014, 11, 10);
    boxes.EndDate = EncodeDate(2014, 11, 18);
    const TSqlStatement clause = BuildHistoryFilter(boxes);
    EXPECT_EQ(clause.Sql,
              " where  KeyWord = ? and  username = ? and  DateTime >= ? and DateTime < ?");
    const std::vector<SqlValue> values = {Text("连衣裙"), Text("abc"), Text("2014-11-10"),
                                          Text("2014-11-18")};
    EXPECT_EQ(clause.Values, values);
}

// Fixes the order of all eleven conditions, which the bound values follow one for one. Number
// boxes bind as integers with their sign read ('+44' gives 44, '-1' stays -1), and SearchTypeIndex
// 2 binds 1.
TEST(BuildHistoryFilter, EveryConditionInOrder) {
    THistoryFilterBoxes boxes;
    boxes.KeyWord = "k";
    boxes.UserName = "u";
    boxes.GoodId = "g";
    boxes.PageIdx = "3";
    boxes.Category = "c";
    boxes.SearchTypeIndex = 2;
    boxes.GoodIdx = "7";
    boxes.BucketId = "-1";
    boxes.BucketCell = "+44";
    boxes.StartDate = EncodeDate(2014, 11, 10);
    boxes.EndDate = EncodeDate(2014, 11, 18) + 0.75; // a time of day does not show
    // EncodeDate(...) + 0.75 is 18:00 on the 18th, yet only the day '2014-11-18' is bound.
    const TSqlStatement clause = BuildHistoryFilter(boxes);
    EXPECT_EQ(clause.Sql, " where  KeyWord = ? and  username = ? and  goodid = ? and "
                          " pageIdx = ? and  Category = ? and  SearchType = ? and  goodidx = ? "
                          "and  bucketid = ? and  bucketcell = ? and  DateTime >= ? and "
                          "DateTime < ?");
    const std::vector<SqlValue> values = {Text("k"), Text("u"), Text("g"), Int(3), Text("c"),
                                          Int(1), Int(7), Int(-1), Int(44), Text("2014-11-10"),
                                          Text("2014-11-18")};
    EXPECT_EQ(clause.Values, values);
}

// Default boxes set no condition, and a range whose end is not after its start adds no date
// bounds. Both the equal pair (10th to 10th) and the reversed pair (10th to 9th) give an empty
// clause, so HistoryStatement selects all of topinfo, newest idx first.
TEST(BuildHistoryFilter, AllBoxesOnAllAndUnorderedDatesGiveNoClause) {
    THistoryFilterBoxes boxes;
    for (double end : {EncodeDate(2014, 11, 10), EncodeDate(2014, 11, 9)}) {
        boxes.StartDate = EncodeDate(2014, 11, 10);
        boxes.EndDate = end;
        const TSqlStatement clause = BuildHistoryFilter(boxes);
        EXPECT_EQ(clause.Sql, "");
        EXPECT_TRUE(clause.Values.empty());
        EXPECT_EQ(HistoryStatement(clause).Sql,
                  "select KeyWord, pageidx, goodidx, GoodName, DateTime, price, SaleCount, "
                  "goodid, address, Category, UserName, LeftTime, ListTime, MainCat, ShopName, "
                  "Credit, ShopComm, DscrScore, DscrRatio, SrvScore, SrvRatio, SpdScore, "
                  "SpdRatio, LngScore, LngRatio, ArrivalScore, ArrivalRatio from topinfo  "
                  "order by idx desc");
    }
}

TEST(BuildHistoryFilter, BoxTextRules) {
    struct Case {
        const char* name;
        THistoryFilterBoxes boxes;
        const char* sql;
        std::vector<SqlValue> values;
    };
    // Builds default boxes and lets the case's lambda change a single field, so every other box
    // stays at no condition.
    auto with = [](auto set) {
        THistoryFilterBoxes b;
        set(b);
        return b;
    };
    // A blank keyword still filters and binds empty text, while a blank or 全部 IM name drops its
    // condition. Page text that is not a non-negative whole number is dropped, but 0 is kept.
    // Search-type index 0 or -1 drops; 1 to 3 bind the index minus one. A quote is bound as part
    // of the value.
    const Case cases[] = {
        {"empty keyword matches empty keywords", with([](auto& b) { b.KeyWord = "  "; }),
         " where  KeyWord = ?", {Text("")}},
        {"empty IM name is no condition", with([](auto& b) { b.UserName = ""; }), "", {}},
        {"IM name 全部 is no condition", with([](auto& b) { b.UserName = " 全部 "; }), "", {}},
        {"page abc is no condition", with([](auto& b) { b.PageIdx = "abc"; }), "", {}},
        {"negative page is no condition", with([](auto& b) { b.PageIdx = "-2"; }), "", {}},
        {"page 0 is a condition", with([](auto& b) { b.PageIdx = "0"; }), " where  pageIdx = ?",
         {Int(0)}},
        {"trimmed page", with([](auto& b) { b.PageIdx = " 12 "; }), " where  pageIdx = ?",
         {Int(12)}},
        {"search type 全部", with([](auto& b) { b.SearchTypeIndex = 0; }), "", {}},
        {"no search type selected", with([](auto& b) { b.SearchTypeIndex = -1; }), "", {}},
        {"search type 所有宝贝", with([](auto& b) { b.SearchTypeIndex = 1; }),
         " where  SearchType = ?", {Int(0)}},
        {"search type 天猫", with([](auto& b) { b.SearchTypeIndex = 2; }),
         " where  SearchType = ?", {Int(1)}},
        {"search type 二手", with([](auto& b) { b.SearchTypeIndex = 3; }),
         " where  SearchType = ?", {Int(2)}},
        {"a quote is just a character", with([](auto& b) { b.GoodId = "1' or '1'='1"; }),
         " where  goodid = ?", {Text("1' or '1'='1")}},
    };
    for (const auto& c : cases) {
        const TSqlStatement clause = BuildHistoryFilter(c.boxes);
        EXPECT_EQ(clause.Sql, c.sql) << c.name;
        EXPECT_EQ(clause.Values, c.values) << c.name;
    }
}

// Unlike the page box, the position and bucket boxes throw instead of dropping: empty text,
// letters, a decimal, trailing words, and a plain digit string above 2147483647.
TEST(BuildHistoryFilter, RefusesNumberBoxesThatAreNotWholeNumbers) {
    for (const char* text : {"abc", "", "1.5", "3 or 1=1", "99999999999"}) {
        // Box 0, 1 and 2 pick GoodIdx, BucketId and BucketCell through the conditional lvalue, so
        // each text is tried in each box on otherwise default boxes.
        for (int box = 0; box < 3; ++box) {
            THistoryFilterBoxes boxes;
            (box == 0 ? boxes.GoodIdx : box == 1 ? boxes.BucketId : boxes.BucketCell) = text;
            EXPECT_THROW(BuildHistoryFilter(boxes), HistoryFilterError)
                << "box " << box << " text '" << text << "'";
        }
    }
}

// The value the queries take: the clause built once, the indexed boxes' clause beside it.
TEST(THistoryFilter, HoldsTheClauseAndTheIndexedPart) {
    THistoryFilterBoxes boxes;
    boxes.KeyWord = "k";
    boxes.UserName = "u";
    boxes.GoodIdx = "7";
    boxes.StartDate = EncodeDate(2014, 11, 10);
    // The keyword and goods position are set but left out of the indexed clause. Only the start
    // date is set, so only the lower date bound appears there.
    const THistoryFilter filter(boxes);
    EXPECT_EQ(filter.Clause().Sql, BuildHistoryFilter(boxes).Sql);
    EXPECT_EQ(filter.Clause().Values, BuildHistoryFilter(boxes).Values);
    EXPECT_EQ(filter.IndexedClause().Sql, " where  username = ? and  DateTime >= ?");
    EXPECT_EQ(filter.IndexedClause().Values,
              (std::vector<SqlValue>{Text("u"), Text("2014-11-10")}));
    EXPECT_EQ(filter.Boxes().GoodIdx, "7");
    EXPECT_FALSE(filter.SelectsAll());

    const THistoryFilter every;
    EXPECT_TRUE(every.SelectsAll());
    EXPECT_TRUE(every.IndexedClause().Sql.empty());

    // The constructor builds the clause, so bad box text throws at construction and not on first
    // use.
    boxes.BucketId = "1.5";
    EXPECT_THROW(THistoryFilter{boxes}, HistoryFilterError);
}

// Any text outside the four items gives -1, which BuildHistoryFilter treats as no search type
// selected.
TEST(SearchTypeIndexOf, MapsItemTexts) {
    EXPECT_EQ(SearchTypeIndexOf("全部"), 0);
    EXPECT_EQ(SearchTypeIndexOf("所有宝贝"), 1);
    EXPECT_EQ(SearchTypeIndexOf("天猫"), 2);
    EXPECT_EQ(SearchTypeIndexOf("二手"), 3);
    EXPECT_EQ(SearchTypeIndexOf("商城搜索"), -1);
}

// Left-joins the shop's goodinfo rows to the distinct goodid values topinfo holds for that user,
// up to and including the page box, within the dates. It keeps only the goods with no match. The
// user name is bound once in each subquery. Keyword and position take no part, so unreadable
// position text throws nothing here.
TEST(NeverShownStatement, ExampleBoxes) {
    THistoryFilterBoxes boxes;
    boxes.UserName = "abc";
    boxes.KeyWord = "ignored";
    boxes.GoodIdx = "not a number"; // takes no part
    boxes.PageIdx = "3";
    boxes.StartDate = EncodeDate(2014, 11, 10);
    boxes.EndDate = EncodeDate(2014, 11, 18);
    const TSqlStatement st = NeverShownStatement(boxes);
    EXPECT_EQ(st.Sql,
              "select a.GoodName as GoodName, a.goodid as goodid, a.price as price, "
              "a.SaleCount as SaleCount, a.address as address, a.DateTime as DateTime, "
              "a.UserName as UserName from  (select * from goodinfo where  username = ?) a  "
              "left join (select distinct(goodid) from topinfo  where  username = ? and  "
              "pageIdx <= ? and  DateTime >= ? and DateTime < ?) b on a.goodid = b.goodid "
              "where b.goodid is null");
    const std::vector<SqlValue> values = {Text("abc"), Text("abc"), Int(3), Text("2014-11-10"),
                                          Text("2014-11-18")};
    EXPECT_EQ(st.Values, values);

    // The goods id enters both subqueries, 全部 drops the page bound, and equal dates drop both date
    // bounds. An empty IM name still binds '' in both subqueries instead of dropping as in
    // BuildHistoryFilter.
    boxes.GoodId = "42";
    boxes.PageIdx = "全部";
    boxes.UserName = "";
    boxes.EndDate = boxes.StartDate;
    const TSqlStatement goods = NeverShownStatement(boxes);
    EXPECT_NE(goods.Sql.find("where  username = ? and  goodid = ?) a "), std::string::npos);
    EXPECT_NE(goods.Sql.find("topinfo  where  username = ? and  goodid = ?) b"),
              std::string::npos);
    const std::vector<SqlValue> goodsValues = {Text(""), Text("42"), Text(""), Text("42")};
    EXPECT_EQ(goods.Values, goodsValues);
}

// Today is 2014-11-17 at 14:24 (0.6 of a day). Starts come out as whole days, and the end is the
// day after the last day shown. Tag 0 leaves the range as given.
TEST(ApplyDateButton, SetsStartThenEndUnderTheStartRule) {
    const TDateTime today = EncodeDate(2014, 11, 17) + 0.6; // any time of day
    const THistoryDateRange range{EncodeDate(2014, 11, 10), EncodeDate(2014, 11, 18)};
    struct Case {
        int tag;
        THistoryDateRange range;
        TDateTime start, end;
    };
    const Case cases[] = {
        {kDateToday, range, EncodeDate(2014, 11, 17), EncodeDate(2014, 11, 18)},
        {kDateYesterday, range, EncodeDate(2014, 11, 16), EncodeDate(2014, 11, 17)},
        {kDateLastWeek, range, EncodeDate(2014, 11, 10), EncodeDate(2014, 11, 18)},
        {kDateLast30Days, range, EncodeDate(2014, 10, 18), EncodeDate(2014, 11, 18)},
        {kDateLastYear, range, EncodeDate(2013, 11, 17), EncodeDate(2014, 11, 18)},
        {kDateNextDay, range, EncodeDate(2014, 11, 11), EncodeDate(2014, 11, 19)},
        {kDatePreviousDay, range, EncodeDate(2014, 11, 9), EncodeDate(2014, 11, 17)},
        {0, range, range.Start, range.End},
        // The start is set while 2014-11-05 is still the end, so the rule moves it.
        {kDateToday, {EncodeDate(2014, 11, 1), EncodeDate(2014, 11, 5)},
         EncodeDate(2014, 11, 4), EncodeDate(2014, 11, 18)},
    };
    for (const auto& c : cases) {
        const THistoryDateRange got = ApplyDateButton(c.tag, c.range, today);
        EXPECT_EQ(DateTimeToText(got.Start), DateTimeToText(c.start)) << "tag " << c.tag;
        EXPECT_EQ(DateTimeToText(got.End), DateTimeToText(c.end)) << "tag " << c.tag;
    }
}

// Going back a year from 2016-02-29 lands on a day that 2015 lacks, and the start becomes
// 2015-02-28.
TEST(ApplyDateButton, LastYearFromALeapDay) {
    const THistoryDateRange got = ApplyDateButton(
        kDateLastYear, {EncodeDate(2016, 2, 1), EncodeDate(2016, 3, 1)}, EncodeDate(2016, 2, 29));
    EXPECT_EQ(DateToText(got.Start), "2015-02-28");
}

// A start equal to the end is kept; only a later start moves, to one day before the end. The 20th
// against an end of the 18th gives the 17th.
TEST(RuleStartDate, StartAfterEndBecomesTheDayBeforeTheEnd) {
    EXPECT_EQ(RuleStartDate(EncodeDate(2014, 11, 20), EncodeDate(2014, 11, 18)),
              EncodeDate(2014, 11, 17));
    EXPECT_EQ(RuleStartDate(EncodeDate(2014, 11, 18), EncodeDate(2014, 11, 18)),
              EncodeDate(2014, 11, 18));
}

} // namespace
} // namespace sorvex
