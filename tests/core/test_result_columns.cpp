// The result table's columns keep each value however they store it (codes of 1, 2 or 4
// bytes into the column's distinct values, or plain values), so every read and the grid's
// order stay those of the cells as added. Checked against cells kept beside the table and
// an order computed from them alone.
#include "core/history/result_table.h"
#include "core/support/gbk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace sorvex {
namespace {

struct RefCell {
    enum Kind { Null, Integer, Real, Text } kind = Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string gbk;
};

void Add(ResultTable& table, const RefCell& cell) {
    switch (cell.kind) {
    case RefCell::Null:
        return table.AddNull();
    case RefCell::Integer:
        return table.AddInteger(cell.integer);
    case RefCell::Real:
        return table.AddReal(cell.real);
    case RefCell::Text:
        return table.AddGbkText(cell.gbk);
    }
}

int Sign(bool less, bool greater) {
    return less ? -1 : greater ? 1 : 0;
}

// An integer against a real: the integer's nearest double decides unless it equals the
// real, which is then a whole number (or 2^63, above every integer).
int IntegerAgainstReal(std::int64_t i, double r) {
    const auto near = static_cast<double>(i);
    if (near != r) return Sign(near<r, near> r);
    if (r >= 9223372036854775808.0) return -1;
    const auto whole = static_cast<std::int64_t>(r);
    return Sign(i<whole, i> whole);
}

// The grid's rule: NULL first, then numbers by exact value, then texts by stored bytes.
int RefCompare(const RefCell& a, const RefCell& b) {
    auto rank = [](const RefCell& c) {
        return c.kind == RefCell::Null ? 0 : c.kind == RefCell::Text ? 2 : 1;
    };
    if (rank(a) != rank(b)) return Sign(rank(a) < rank(b), rank(a) > rank(b));
    if (a.kind == RefCell::Null) return 0;
    if (a.kind == RefCell::Text) return Sign(a.gbk<b.gbk, a.gbk> b.gbk);
    if (a.kind == RefCell::Integer && b.kind == RefCell::Integer)
        return Sign(a.integer<b.integer, a.integer> b.integer);
    if (a.kind == RefCell::Real && b.kind == RefCell::Real)
        return Sign(a.real<b.real, a.real> b.real);
    if (a.kind == RefCell::Integer) return IntegerAgainstReal(a.integer, b.real);
    return -IntegerAgainstReal(b.integer, a.real);
}

RefCell Null() {
    return {};
}
RefCell Int(std::int64_t v) {
    return {RefCell::Integer, v, 0, {}};
}
RefCell Real(double v) {
    return {RefCell::Real, 0, v, {}};
}
RefCell Text(const std::string& utf8) {
    return {RefCell::Text, 0, 0, Utf8ToGbk(utf8)};
}

// Every kind of cell, with ties across kinds of storage and exact-value traps.
std::vector<RefCell> SpecialCells() {
    constexpr std::int64_t k53 = std::int64_t{1} << 53;
    return {Null(),
            Int(0),
            Int(-1),
            Int(k53),
            Int(k53 + 1),
            Int(INT64_MAX),
            Int(INT64_MAX - 1),
            Int(INT64_MIN),
            Real(9007199254740992.0),
            Real(9223372036854775808.0),
            Real(-9223372036854775808.0),
            Real(-0.5),
            Real(1.5),
            Real(0.0),
            Real(-1e300),
            Text(""),
            Text("0"),
            Text("7"),
            Text("007"),
            Text("123456789012345678"),
            Text("1234567890123456789"),
            Text("-5"),
            Text("1899-12-30 00:00:00:000"),
            Text("2026-11-17 21:34:56:789"),
            Text("2026-11-17 21:34:56.789"),
            Text("abcdefgh"),
            Text("abcdefghi"),
            Text("ab"),
            Text("啊"),
            Text("中"),
            Text("连衣裙"),
            Text("连衣裙 夏季新款 显瘦 长款 碎花"),
            Text("浙江 杭州")};
}

// Cells of one column: `distinct` decides how its values are stored.
RefCell ColumnCell(size_t column, size_t row, std::mt19937_64& rng) {
    static const std::vector<RefCell> specials = SpecialCells();
    const size_t pick = std::uniform_int_distribution<size_t>(0, 999)(rng);
    switch (column) {
    case 0: // few distinct values: 1-byte codes
        return specials[pick % specials.size()];
    case 1: // several hundred: 2-byte codes
        if (pick < 300) return specials[pick % specials.size()];
        return pick % 2 ? Int(static_cast<std::int64_t>(pick)) : Text("店" + std::to_string(pick));
    case 2: // mostly distinct: plain values, after starting with codes
        if (pick < 100) return specials[pick % specials.size()];
        if (pick < 400) return Real(static_cast<double>(row) / 4);
        if (pick < 700) {
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "2026-%02zu-%02zu %02zu:%02zu:%02zu:%03zu",
                          row % 12 + 1, row % 28 + 1, row % 24, row % 60, pick % 60, row % 1000);
            return Text(stamp);
        }
        return Int(static_cast<std::int64_t>(row * 7919 % 100003));
    default: // runs of one value, as rows of one search
        return (row / 37) % 3 == 0 ? Null() : Text("关键字" + std::to_string(row / 37 % 5));
    }
}

// Every cell of the table has the type and value of ref[column][row].
void ExpectCellsAsAdded(const ResultTable& table, const std::vector<std::vector<RefCell>>& ref) {
    for (size_t c = 0; c < ref.size(); ++c) {
        ASSERT_EQ(table.RowCount(), ref[c].size());
        for (size_t r = 0; r < table.RowCount(); ++r) {
            const RefCell& want = ref[c][r];
            const auto type = table.TypeAt(r, c);
            ASSERT_EQ(static_cast<int>(type), static_cast<int>(want.kind)) << c << "," << r;
            if (want.kind == RefCell::Integer) {
                ASSERT_EQ(table.IntegerAt(r, c), want.integer) << c << "," << r;
            }
            if (want.kind == RefCell::Real) {
                const double got = table.RealAt(r, c);
                ASSERT_EQ(std::memcmp(&got, &want.real, sizeof got), 0) << c << "," << r;
            }
            if (want.kind == RefCell::Text) {
                ASSERT_EQ(Utf8ToGbk(table.TextAt(r, c)), want.gbk) << c << "," << r;
            }
        }
    }
}

TEST(ResultColumns, EveryColumnSortsByTheGridsRuleBothWays) {
    constexpr size_t kColumns = 4;
    const std::vector<std::string> names = {"few", "hundreds", "distinct", "runs"};
    std::mt19937_64 rng(7);
    std::vector<std::vector<RefCell>> ref(kColumns);
    // Three parts filled apart and joined, the first long enough for plain values.
    ResultTable table(names);
    for (size_t rows : {size_t{9000}, size_t{700}, size_t{2300}}) {
        ResultTable part(names);
        for (size_t r = 0; r < rows; ++r) {
            for (size_t c = 0; c < kColumns; ++c) {
                ref[c].push_back(ColumnCell(c, ref[c].size(), rng));
                Add(part, ref[c].back());
            }
        }
        table.Append(std::move(part));
    }
    const size_t count = ref[0].size();
    ASSERT_EQ(table.RowCount(), count);
    ASSERT_EQ(table.PartCount(), 3u);

    for (size_t c = 0; c < kColumns; ++c) {
        for (bool ascending : {true, false}) {
            std::vector<std::uint32_t> expected(count);
            std::iota(expected.begin(), expected.end(), 0u);
            std::stable_sort(expected.begin(), expected.end(), [&](auto x, auto y) {
                const int order = RefCompare(ref[c][x], ref[c][y]);
                return ascending ? order < 0 : order > 0;
            });
            EXPECT_EQ(table.SortedRows(c, ascending), expected) << names[c] << " " << ascending;
        }
        std::uniform_int_distribution<size_t> anyRow(0, count - 1);
        for (int i = 0; i < 3000; ++i) {
            const size_t a = anyRow(rng), b = anyRow(rng);
            ASSERT_EQ(table.Compare(a, b, c), RefCompare(ref[c][a], ref[c][b]))
                << names[c] << " rows " << a << ", " << b;
        }
    }
}

// Each cell reads back as added whatever its column's storage became: codes widened from
// 1 to 2 to 4 bytes, codes turned into plain values, and cells added after the part was
// finished.
TEST(ResultColumns, EveryCellComesBackAsAdded) {
    const std::vector<RefCell> specials = SpecialCells();
    std::vector<std::vector<RefCell>> ref(3);
    auto cell = [&](size_t column, size_t row) {
        if (row % 101 == 0) return specials[row / 101 % specials.size()];
        switch (column) {
        case 0: // 66,667 distinct values in 200,000 rows: 4-byte codes
            return row % 2 ? Int(static_cast<std::int64_t>(row / 6))
                           : Real(static_cast<double>(row / 6) + 0.25);
        case 1: // distinct per row after a few thousand repeats: plain values
            return row < 5000 ? Text("店" + std::to_string(row % 9))
                              : Text(std::to_string(row) + " 号");
        default:
            return specials[row * 7 % specials.size()];
        }
    };
    ResultTable table({"wide", "plain", "few"});
    auto fill = [&](ResultTable& into, size_t from, size_t to) {
        for (size_t r = from; r < to; ++r) {
            for (size_t c = 0; c < ref.size(); ++c) {
                ref[c].push_back(cell(c, r));
                Add(into, ref[c].back());
            }
        }
    };
    ResultTable first(table.Columns());
    fill(first, 0, 200000);
    table.Append(std::move(first));
    fill(table, 200000, 200500); // into a finished part's successor, unfinished
    ASSERT_EQ(table.RowCount(), 200500u);

    ExpectCellsAsAdded(table, ref);
    // Repeated values cost their codes, not a whole cell each row.
    ResultTable repeats({"a", "b", "c", "d"});
    for (int r = 0; r < 100000; ++r) {
        repeats.AddInteger(r % 200);
        repeats.AddGbkText(Utf8ToGbk(r % 3 ? "连衣裙" : "女装"));
        repeats.AddNull();
        repeats.AddReal(r % 250 * 0.5);
    }
    ResultTable finished(repeats.Columns());
    finished.Append(std::move(repeats));
    EXPECT_LT(finished.MemoryBytes(), size_t{100000} * 6);
}

// A column's value repeating, changing and coming back, across kinds that look alike (a
// text of digits and its number, an empty text and NULL, two date-times, texts of one
// length): each row keeps its own value, also in a part filled after the first was joined.
TEST(ResultColumns, RepeatedAndReturningValuesKeepTheirOwnCell) {
    const std::vector<RefCell> sequence = {Text("连衣裙 夏季新款"),
                                           Text("连衣裙 夏季新款"),
                                           Text("连衣裙 夏季旧款"),
                                           Text("连衣裙 夏季新款"),
                                           Text("12345678901"),
                                           Text("12345678901"),
                                           Int(12345678901),
                                           Text("12345678901"),
                                           Real(12345678901.0),
                                           Text("012345678901"),
                                           Text("12345678901"),
                                           Text(""),
                                           Null(),
                                           Text(""),
                                           Null(),
                                           Text("1899-12-30 00:00:00:000"),
                                           Text("1899-12-30 00:00:00:000"),
                                           Text("1899-12-30 00:00:00:001"),
                                           Text("1899-12-30 00:00:00:000"),
                                           Text("1899-12-30 00:00:00.000"),
                                           Text("1899-12-30 00:00:00:000"),
                                           Text("浙江 杭州"),
                                           Text("连衣裙 夏季新款"),
                                           Text("浙江 杭州"),
                                           Text("abcdefghij"),
                                           Text("abcdefghik"),
                                           Text("abcdefghij"),
                                           Text("啊"),
                                           Text("啊"),
                                           Text("中"),
                                           Int(0),
                                           Text("啊")};
    // The same run in both columns, shifted in the second so that its neighbours differ.
    std::vector<std::vector<RefCell>> ref(2);
    ResultTable table({"a", "b"});
    auto fill = [&](ResultTable& into) {
        for (size_t i = 0; i < sequence.size(); ++i) {
            for (size_t c = 0; c < ref.size(); ++c) {
                ref[c].push_back(sequence[(i + c * 3) % sequence.size()]);
                Add(into, ref[c].back());
            }
        }
    };
    ResultTable first(table.Columns());
    fill(first);
    table.Append(std::move(first));
    fill(table);
    ExpectCellsAsAdded(table, ref);
    for (size_t c = 0; c < ref.size(); ++c) {
        for (size_t a = 0; a < table.RowCount(); ++a) {
            for (size_t b = 0; b < table.RowCount(); ++b) {
                ASSERT_EQ(table.Compare(a, b, c), RefCompare(ref[c][a], ref[c][b]))
                    << c << " rows " << a << ", " << b;
            }
        }
    }
}

// A text seen again is taken from what the column remembers of it, its cell and its
// code: that stays right when the column's codes grow wider, when the column turns to
// plain values, and when a column of one value so far (no code per row) meets a second
// one. The goods count over such columns counts each value once.
TEST(ResultColumns, RememberedTextsSurviveTheColumnsChanges) {
    const std::string often = "连衣裙 夏季新款 显瘦 长款 碎花";
    const std::string other = "浙江 杭州";
    struct Case {
        const char* name;
        size_t rows;
        RefCell (*cell)(size_t row, const std::string& often, const std::string& other);
    };
    const std::vector<Case> cases = {
        // a third distinct: codes of 1, then 2, then 4 bytes
        {"wider", 210000,
         [](size_t r, const std::string& o, const std::string& t) {
             return r % 3 == 0 ? Text("店铺名称 " + std::to_string(r)) : Text(r % 3 == 1 ? o : t);
         }},
        // three quarters distinct: plain after a few thousand rows
        {"plain", 20000,
         [](size_t r, const std::string& o, const std::string&) {
             return r % 4 == 0 ? Text(o) : Text("宝贝标题 " + std::to_string(r));
         }},
        // one value, then others, then it again
        {"single", 20000,
         [](size_t r, const std::string& o, const std::string& t) {
             if (r == 12000) return Int(7);
             if (r == 12001) return Null();
             return Text(r < 12002 || r > 15000 ? o : t);
         }},
        // empty texts until a NULL and a short text arrive
        {"empty", 20000,
         [](size_t r, const std::string&, const std::string&) {
             return r == 9000 ? Null() : r == 9001 ? Text("ab") : Text("");
         }},
    };
    std::vector<std::string> names;
    for (const Case& c : cases)
        names.emplace_back(c.name);
    std::vector<std::vector<RefCell>> ref(cases.size());
    ResultTable table(names);
    ResultTable part(names);
    size_t rows = 0;
    for (const Case& c : cases)
        rows = std::max(rows, c.rows);
    for (size_t r = 0; r < rows; ++r) {
        for (size_t c = 0; c < cases.size(); ++c) {
            ref[c].push_back(r < cases[c].rows ? cases[c].cell(r, often, other) : Null());
            Add(part, ref[c].back());
        }
    }
    table.Append(std::move(part));
    ExpectCellsAsAdded(table, ref);

    for (size_t c = 0; c < cases.size(); ++c) {
        std::vector<std::string> keys;
        for (const RefCell& cell : ref[c]) {
            if (cell.kind == RefCell::Null) continue;
            keys.push_back(cell.kind == RefCell::Text ? "t" + cell.gbk
                                                      : "i" + std::to_string(cell.integer));
        }
        std::sort(keys.begin(), keys.end());
        const auto distinct = std::unique(keys.begin(), keys.end()) - keys.begin();
        DistinctValues values;
        values.Add(table, c);
        EXPECT_EQ(values.Count(), distinct) << cases[c].name;
    }
}

} // namespace
} // namespace sorvex
