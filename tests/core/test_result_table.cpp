#include "core/history/result_format.h"
#include "core/history/result_table.h"
#include "core/support/gbk.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <sstream>

namespace sorvex {
namespace {

TEST(ResultTable, EveryTextComesBackExactly) {
    // Each text takes a different storage path: inline, packed date-time, packed digits,
    // the dictionary (ASCII and decoded GBK).
    const std::vector<std::string> texts = {
        "", "0", "12", "abcdefgh", "abcdefghi", "0123", "123456789012345678",
        "1234567890123456789", "-5", "1899-12-30 00:00:00:000", "2014-11-17 21:34:56:789",
        "2014-11-17 21:34:56.789", "2014-11-17 21:34:5x:789", "连衣裙", "浙江 杭州",
        "abcdefghi", "连衣裙"};
    ResultTable table({"text"});
    for (const auto& t : texts) table.AddGbkText(Utf8ToGbk(t));
    ASSERT_EQ(table.RowCount(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(table.TypeAt(i, 0), ResultTable::Type::Text) << texts[i];
        EXPECT_EQ(table.TextAt(i, 0), texts[i]);
        EXPECT_EQ(table.DisplayText(i, 0), texts[i]);
    }
}

TEST(ResultTable, KeepsTypesAcrossManyBlocks) {
    ResultTable table({"n", "x", "t", "z"});
    const size_t rows = 150000; // the first block grows whole, then two more follow
    for (size_t i = 0; i < rows; ++i) {
        table.AddInteger(static_cast<std::int64_t>(i) - 7);
        table.AddReal(i * 0.5);
        table.AddGbkText(Utf8ToGbk("店" + std::to_string(i % 13)));
        table.AddNull();
    }
    ASSERT_EQ(table.RowCount(), rows);
    for (size_t i : {size_t{0}, size_t{1023}, size_t{1024}, size_t{65535}, size_t{65536},
                     size_t{131072}, rows - 1}) {
        EXPECT_EQ(table.IntegerAt(i, 0), static_cast<std::int64_t>(i) - 7);
        EXPECT_EQ(table.RealAt(i, 1), i * 0.5);
        EXPECT_EQ(table.TextAt(i, 2), "店" + std::to_string(i % 13));
        EXPECT_EQ(table.TypeAt(i, 3), ResultTable::Type::Null);
    }
    EXPECT_EQ(table.DisplayText(3, 1), "1.5");
    EXPECT_EQ(table.NumberAt(3, 0), -4);

    // A handful of rows costs kilobytes: the history page keeps its result for hours.
    ResultTable small({"n", "t"});
    for (int i = 0; i < 12; ++i) {
        small.AddInteger(i);
        small.AddGbkText(Utf8ToGbk("连衣裙 " + std::to_string(i)));
    }
    EXPECT_LT(small.MemoryBytes(), size_t{200} << 10);
}

// Parts filled apart keep dictionaries of their own: the same text in two parts, and in
// two batches added one after the other, is one value.
TEST(DistinctValues, CountsAValueOnceAcrossPartsAndTables) {
    auto batch = [](int first) {
        ResultTable rows({"id"});
        for (int i = first; i < first + 3; ++i) {
            rows.AddGbkText(Utf8ToGbk("宝贝" + std::to_string(i)));
            rows.AddGbkText(Utf8ToGbk(std::to_string(i)));
            rows.AddInteger(i);
            rows.AddReal(i);
            rows.AddNull();
        }
        return rows;
    };
    ResultTable joined = batch(0);
    joined.Append(batch(2));
    ASSERT_EQ(joined.PartCount(), 2u);
    DistinctValues values;
    values.Add(joined, 0);
    EXPECT_EQ(values.Count(), 15); // 0..4 as GBK texts, as digit texts and as numbers
    values.Add(batch(4), 0);
    EXPECT_EQ(values.Count(), 21); // 5 and 6 are new
    values.Clear();
    EXPECT_EQ(values.Count(), 0);
}

TEST(ResultTable, InvalidGbkShowsReplacementCharacters) {
    ResultTable table({"t"});
    table.AddGbkText("ok\xff\xfe\xff\xfe\xff\xfe\xff");
    EXPECT_NE(table.TextAt(0, 0).find("\xEF\xBF\xBD"), std::string::npos);
    EXPECT_EQ(table.TextAt(0, 0).substr(0, 2), "ok");
}

TEST(ResultFormat, JsonCsvAndWidths) {
    ResultTable table({"a", "b", "c", "d"});
    table.AddGbkText(Utf8ToGbk("say \"hi\"\n\\ 店"));
    table.AddReal(59.9);
    table.AddNull();
    table.AddInteger(-3);
    EXPECT_EQ(JsonRow(table, 0),
              "{\"a\":\"say \\\"hi\\\"\\n\\\\ 店\",\"b\":59.9,\"c\":null,\"d\":-3}");
    EXPECT_EQ(JsonString(std::string("\x01", 1)), "\"\\u0001\"");

    EXPECT_EQ(CsvField("plain 店"), "plain 店");
    EXPECT_EQ(CsvField("a,b"), "\"a,b\"");
    EXPECT_EQ(CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(CsvField("two\nlines"), "\"two\nlines\"");
    std::ostringstream csv;
    WriteCsv(csv, {"标题", "b", "c", "d"}, table);
    EXPECT_EQ(csv.str(), "标题,b,c,d\r\n\"say \"\"hi\"\"\n\\ 店\",59.9,,-3\r\n");

    EXPECT_EQ(DisplayWidth("abc"), 3u);
    EXPECT_EQ(DisplayWidth("关键字"), 6u);
    EXPECT_EQ(DisplayWidth("30天销量"), 8u);
}

TEST(ResultFormat, DateTimesShowEmptyWhenZeroAndCsvCutsTheMilliseconds) {
    // Stored date-time texts in the date-time columns, and the same texts in a plain one.
    ResultTable table({"DateTime", "listtime", "LeftTime", "GoodName"});
    const char* rows[][4] = {
        {"2026-12-13 13:35:05:120", "1899-12-30 00:00:00:000", "2026-12-20 08:00:00:000",
         "1899-12-30 00:00:00:000"},
        {"2026-12-13 13:35:05.120", "", "1899-12-30 00:00:00:000", "2026-12-13 13:35:05:120"},
    };
    for (const auto& row : rows)
        for (const char* cell : row)
            table.AddGbkText(cell);
    struct Case {
        size_t row, column;
        const char* grid;
        const char* csv;
    } cases[] = {
        {0, 0, "2026-12-13 13:35:05:120", "2026-12-13 13:35:05"},
        {0, 1, "", ""},
        {0, 2, "2026-12-20 08:00:00:000", "2026-12-20 08:00:00"},
        {0, 3, "1899-12-30 00:00:00:000", "1899-12-30 00:00:00:000"}, // not a date column
        {1, 0, "2026-12-13 13:35:05.120", "2026-12-13 13:35:05"},
        {1, 1, "", ""},
        {1, 2, "", ""},
        {1, 3, "2026-12-13 13:35:05:120", "2026-12-13 13:35:05:120"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GridCellText(table, c.row, c.column), c.grid) << c.row << "," << c.column;
        EXPECT_EQ(CsvCellText(table, c.row, c.column), c.csv) << c.row << "," << c.column;
    }
    // JSON keeps the stored text.
    EXPECT_EQ(JsonCell(table, 0, 1), "\"1899-12-30 00:00:00:000\"");
    EXPECT_EQ(JsonCell(table, 0, 0), "\"2026-12-13 13:35:05:120\"");
}

TEST(ResultFormat, CsvColumnsFollowTheFieldNames) {
    ResultTable table({"KeyWord", "pageidx", "goodid"});
    table.AddGbkText("shoes");
    table.AddInteger(2);
    table.AddGbkText("123");
    std::ostringstream csv;
    // Another order, another letter case, and a field the rows do not have.
    WriteCsv(csv, {"商品编号", "关键字", "价格"}, table, {}, {"GoodId", "keyword", "price"});
    EXPECT_EQ(csv.str(), "商品编号,关键字,价格\r\n123,shoes,\r\n");
}

TEST(ResultFormat, TableEscapesControlCharacters) {
    struct Case {
        std::string text;
        const char* shown;
    } cases[] = {
        {"red\x1b[31mshoe", "red\\x1b[31mshoe"},
        {"two\r\nlines\tand tab", "two\\r\\nlines\\tand tab"},
        {"bell\x07 del\x7f", "bell\\x07 del\\x7f"},
        {"c1 \xc2\x9b csi", "c1 \\u009b csi"},
        {"back\\slash 店\xc2\xa0nbsp", "back\\\\slash 店\xc2\xa0nbsp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapeControls(c.text), c.shown) << c.shown;

    ResultTable table({"GoodName"});
    table.AddGbkText("a\x1b]0;owned\x07\nb");
    std::ostringstream out;
    WriteAlignedTable(out, {"商品名"}, table);
    EXPECT_EQ(out.str(), "商品名\na\\x1b]0;owned\\x07\\nb\n");
}

} // namespace
} // namespace sorvex

namespace sorvex {
namespace {

TEST(ResultTable, SortsNullsNumbersAndTextsByStoredBytes) {
    ResultTable table({"v"});
    table.AddGbkText(Utf8ToGbk("2014-11-17 21:34:56:789"));
    table.AddInteger(10);
    table.AddGbkText(Utf8ToGbk("10"));
    table.AddNull();
    table.AddReal(9.5);
    table.AddGbkText(Utf8ToGbk("9"));
    table.AddGbkText(Utf8ToGbk("啊")); // GBK B0A1, the first pinyin character
    table.AddGbkText(Utf8ToGbk("2014-11-17 21:34:56:788"));
    table.AddGbkText(Utf8ToGbk("中")); // GBK D6D0
    table.AddGbkText(Utf8ToGbk("abc"));
    table.AddInteger(10);
    const std::vector<std::uint32_t> up = {3, 4, 1, 10, 2, 7, 0, 5, 9, 6, 8};
    EXPECT_EQ(table.SortedRows(0, true), up);
    // Descending keeps equal rows in their order too.
    const std::vector<std::uint32_t> down = {8, 6, 9, 5, 0, 7, 2, 1, 10, 4, 3};
    EXPECT_EQ(table.SortedRows(0, false), down);
}

} // namespace
} // namespace sorvex

namespace sorvex {
namespace {

TEST(ResultTable, EqualTextsKeepTheirOrderWhateverTheirStorage) {
    ResultTable table({"v"});
    const char* texts[] = {"ab", "2014-11-17 21:34:56:789", "ab", "123", "店", "ab", "123", "店"};
    for (const char* t : texts) table.AddGbkText(Utf8ToGbk(t));
    table.AddNull();
    const std::vector<std::uint32_t> up = {8, 3, 6, 1, 0, 2, 5, 4, 7};
    EXPECT_EQ(table.SortedRows(0, true), up);
    const std::vector<std::uint32_t> down = {4, 7, 0, 2, 5, 1, 3, 6, 8};
    EXPECT_EQ(table.SortedRows(0, false), down);
}

} // namespace
} // namespace sorvex

namespace sorvex {
namespace {

// Rows joined from parts filled apart read, compare and sort exactly like the same rows
// in one table, even where equal texts sit in different parts' dictionaries.
TEST(ResultTable, JoinedPartsBehaveLikeOneTable) {
    struct Row {
        const char* text;
        std::int64_t number;
    };
    const std::vector<std::vector<Row>> parts = {
        {{"店", 3}, {"ab", 1}, {"连衣裙 长款", 2}},
        {},
        {{"连衣裙 长款", 1}, {"2014-11-17 21:34:56:789", 5}, {"店", 3}},
        {{"ab", 2}, {"123", 7}, {"店", 1}, {"连衣裙 长款", 3}}};
    auto fill = [](ResultTable& table, const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            table.AddGbkText(Utf8ToGbk(row.text));
            table.AddInteger(row.number);
            if (row.number % 2 == 0) {
                table.AddNull();
            } else {
                table.AddReal(row.number * 0.5);
            }
        }
    };
    const std::vector<std::string> columns = {"t", "n", "x"};
    ResultTable whole(columns);
    ResultTable joined(columns);
    for (const auto& rows : parts) {
        fill(whole, rows);
        ResultTable part(columns);
        fill(part, rows);
        joined.Append(std::move(part));
    }
    ASSERT_EQ(joined.RowCount(), whole.RowCount());
    ASSERT_EQ(joined.RowCount(), 10u);
    for (size_t c = 0; c < columns.size(); ++c) {
        for (size_t r = 0; r < whole.RowCount(); ++r) {
            EXPECT_EQ(joined.TypeAt(r, c), whole.TypeAt(r, c)) << r << "," << c;
            EXPECT_EQ(joined.DisplayText(r, c), whole.DisplayText(r, c)) << r << "," << c;
            for (size_t other = 0; other < whole.RowCount(); ++other) {
                EXPECT_EQ(joined.Compare(r, other, c), whole.Compare(r, other, c));
            }
        }
        EXPECT_EQ(joined.SortedRows(c, true), whole.SortedRows(c, true)) << c;
        EXPECT_EQ(joined.SortedRows(c, false), whole.SortedRows(c, false)) << c;
    }

    ResultTable narrow({"t"});
    EXPECT_THROW(joined.Append(std::move(narrow)), std::logic_error);
}

// A refused append (the other table ends in a partial row) leaves this table as it was.
TEST(ResultTable, RefusedAppendChangesNothing) {
    const std::vector<std::string> columns = {"n", "m"};
    ResultTable partial(columns);
    for (std::int64_t start : {1, 3}) {
        ResultTable rows(columns);
        rows.AddInteger(start);
        rows.AddInteger(start + 1);
        partial.Append(std::move(rows));
    }
    partial.AddInteger(5); // a row begun, not finished

    ResultTable table(columns);
    EXPECT_THROW(table.Append(std::move(partial)), std::logic_error);
    EXPECT_EQ(table.RowCount(), 0u);
}
} // namespace
} // namespace sorvex

namespace sorvex {
namespace {

// Integers beyond 2^53 have no double of their own, and on some platforms no long double
// either: they must still order as integers, and against reals by exact value.
TEST(ResultTable, NumbersCompareExactlyAcrossIntegersAndReals) {
    constexpr std::int64_t kBig = (std::int64_t{1} << 53) + 1; // rounds to 2^53 as a double
    constexpr std::int64_t kMax = INT64_MAX;
    constexpr std::int64_t kMin = INT64_MIN;
    const StoredNumber big{true, kBig, 0};
    struct Case {
        StoredNumber a, b;
        int order;
    } cases[] = {
        {big, {true, kBig - 1, 0}, 1},
        {big, {false, 0, 9007199254740992.0}, 1}, // 2^53
        {{true, kBig - 1, 0}, {false, 0, 9007199254740992.0}, 0},
        {{true, kMax, 0}, {true, kMax - 1, 0}, 1},
        {{true, kMax, 0}, {false, 0, 9223372036854775808.0}, -1}, // 2^63
        {{true, kMin, 0}, {false, 0, -9223372036854775808.0}, 0},
        {{true, kMin, 0}, {false, 0, -1e300}, 1},
        {{true, 3, 0}, {false, 0, 3.5}, -1},
        {{true, -3, 0}, {false, 0, -3.5}, 1},
        {{true, -3, 0}, {false, 0, -2.5}, -1},
        {{true, 5, 0}, {false, 0, 5.0}, 0},
        {{false, 0, 2.5}, {false, 0, 2.25}, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareStoredNumbers(c.a, c.b), c.order) << c.a.integer << " " << c.b.real;
        EXPECT_EQ(CompareStoredNumbers(c.b, c.a), -c.order) << c.a.integer << " " << c.b.real;
    }

    // The table sorts and compares by the same rule.
    ResultTable table({"v"});
    table.AddInteger(kBig);
    table.AddReal(9007199254740992.0);
    table.AddInteger(kBig - 1);
    table.AddInteger(kMax);
    table.AddInteger(kMax - 1);
    EXPECT_EQ(table.SortedRows(0, true), (std::vector<std::uint32_t>{1, 2, 0, 4, 3}));
    EXPECT_EQ(table.Compare(0, 1, 0), 1);
    EXPECT_EQ(table.Compare(2, 1, 0), 0);
    EXPECT_EQ(table.Compare(3, 4, 0), 1);
}

} // namespace
} // namespace sorvex
