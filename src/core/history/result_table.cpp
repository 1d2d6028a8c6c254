/*
 * Holds a query result as a list of ResultParts, each a run of consecutive rows with its own text
 * dictionary, plus the first row number of each part in partFirstRow_. Single cells go into the
 * last part, made on first use, while whole parts are moved in by Append and finished there. A
 * read finds the part by binary search on the first rows, fetches the cell's tag and 8 bytes, then
 * turns them into a typed value, UTF-8 text or the stored bytes used for ordering. SortedRows and
 * DistinctValues build one key per row or per value, so dictionary ids, which mean something only
 * within their part, never meet across parts.
 */
#include "core/history/result_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace sorvex {

namespace {

// Only < and > are used, so two values neither below nor above each other give 0.
template <typename T> int Order(T x, T y) {
    return x < y ? -1 : x > y ? 1 : 0;
}

// An integer against a real without converting either: the real's whole part as an integer
// first, then its fraction.
int CompareIntegerReal(std::int64_t i, double r) {
    // Returns the sign of i against r. For i = 3 and r = 3.5 the whole parts match and the
    // fraction 0.5 gives -1; for i = -2 and r = -2.5, trunc gives -2 and the fraction -0.5 gives
    // 1, so -2 is above -2.5.
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (std::isnan(r)) return 0; // SQLite stores no NaN; never above or below anything
    // 2^63 is already above INT64_MAX, while -2^63 equals INT64_MIN exactly and falls through to
    // an exact cast.
    if (r >= kTwoTo63) return -1;
    if (r < -kTwoTo63) return 1;
    const double whole = std::trunc(r);
    const auto wholeInt = static_cast<std::int64_t>(whole); // exact: |whole| < 2^63
    if (i != wholeInt) return Order(i, wholeInt);
    return Order(0.0, r - whole);
}
using Part = ResultPart;
} // namespace

ResultTable::ResultTable(std::vector<std::string> columns) : columns_(std::move(columns)) {}

size_t ResultTable::RowCount() const {
    // With no columns a part's RowCount would divide by zero, so it is never asked.
    if (parts_.empty() || columns_.empty()) return 0;
    return partFirstRow_.back() + parts_.back()->RowCount();
}

// Cells added after an Append go into the last appended part, which Finish leaves able to take
// more cells.
ResultPart& ResultTable::Last() {
    if (parts_.empty()) {
        parts_.push_back(std::make_unique<ResultPart>(columns_.size()));
        partFirstRow_.push_back(0);
    }
    return *parts_.back();
}

void ResultTable::AddNull() {
    Last().AddNull();
}
void ResultTable::AddInteger(std::int64_t value) {
    Last().AddInteger(value);
}
void ResultTable::AddReal(double value) {
    Last().AddReal(value);
}
void ResultTable::AddGbkText(std::string_view gbk) {
    Last().AddGbkText(gbk);
}

void ResultTable::Append(ResultTable&& rows) {
    // The width is at least 1, so the modulo below never divides by zero when there are no
    // columns.
    if (rows.columns_.size() != columns_.size()) {
        throw std::logic_error("appending rows of other columns");
    }
    // Every part is checked before any moves, so a refused append changes nothing.
    const size_t width = std::max<size_t>(columns_.size(), 1);
    for (const auto& part : rows.parts_) {
        if (part->CellCount() % width != 0) throw std::logic_error("appending a partial row");
    }
    // Each part goes through the single-part Append, which skips empty parts and records where
    // each one starts.
    for (auto& part : rows.parts_)
        Append(std::move(part));
    // The source is left with no parts, not a list of moved-from null pointers.
    rows.parts_.clear();
    rows.partFirstRow_.clear();
}

// Refuses the part if the current last part ends mid-row or the new one does, since row numbers
// are cell counts divided by the width; a null or empty part is then ignored.
void ResultTable::Append(std::unique_ptr<ResultPart> part) {
    const size_t width = std::max<size_t>(columns_.size(), 1);
    if ((!parts_.empty() && parts_.back()->CellCount() % width != 0) ||
        (part && part->CellCount() % width != 0)) {
        throw std::logic_error("appending a partial row");
    }
    if (!part || part->CellCount() == 0) return;
    // Taken before an empty last part is dropped; that part adds no rows, so the start is the same
    // either way.
    const size_t first = RowCount();
    // A part without cells would hide the rows that follow it.
    if (!parts_.empty() && parts_.back()->CellCount() == 0) {
        parts_.pop_back();
        partFirstRow_.pop_back();
    }
    // Finish frees what only adding needs before the part joins the table.
    part->Finish();
    parts_.push_back(std::move(part));
    partFirstRow_.push_back(first);
}

// row must be below RowCount(). upper_bound finds the first part starting after row, and the one
// before it holds the row: for first rows {0, 100, 250} and row 120 it points at index 2, so k = 1
// and partRow = 20.
const ResultPart& ResultTable::Locate(size_t row, size_t& partRow) const {
    size_t k = 0;
    if (parts_.size() > 1) {
        k = static_cast<size_t>(std::upper_bound(partFirstRow_.begin(), partFirstRow_.end(), row) -
                                partFirstRow_.begin()) -
            1;
    }
    partRow = row - partFirstRow_[k];
    return *parts_[k];
}

// The part is handed back as well because a dictionary id in the cell can only be resolved in its
// own part.
const ResultTable::Cell& ResultTable::CellAt(size_t row, size_t column, std::uint8_t& tag,
                                             const ResultPart*& part) const {
    size_t partRow = 0;
    part = &Locate(row, partRow);
    return part->CellAt(partRow, column, tag);
}

const ResultTable::Cell& ResultTable::CellAt(size_t row, size_t column, std::uint8_t& tag) const {
    const ResultPart* part = nullptr;
    return CellAt(row, column, tag, part);
}

ResultTable::Type ResultTable::TypeAt(size_t row, size_t column) const {
    std::uint8_t tag = 0;
    CellAt(row, column, tag);
    // Tags 0 to 2 share the order of Null, Integer and Real, so they cast straight; every higher
    // tag is some form of text.
    return tag >= Part::kTagText ? Type::Text : static_cast<Type>(tag);
}

std::int64_t ResultTable::IntegerAt(size_t row, size_t column) const {
    std::uint8_t tag = 0;
    const Cell& cell = CellAt(row, column, tag);
    std::int64_t value = 0;
    // Any other cell reads as 0.
    if (tag == Part::kTagInteger) std::memcpy(&value, cell.data(), sizeof value);
    return value;
}

double ResultTable::RealAt(size_t row, size_t column) const {
    std::uint8_t tag = 0;
    const Cell& cell = CellAt(row, column, tag);
    double value = 0;
    if (tag == Part::kTagReal) std::memcpy(&value, cell.data(), sizeof value);
    return value;
}

// An inline tag 6 + n holds n bytes in the cell, so tag 9 gives its first 3 bytes as they are. A
// dictionary id sits in the cell's first 4 bytes, and packed date-times and digits are rebuilt as
// text; null and number cells give an empty string.
std::string ResultTable::TextAt(size_t row, size_t column) const {
    std::uint8_t tag = 0;
    const ResultPart* part = nullptr;
    const Cell& cell = CellAt(row, column, tag, part);
    if (tag >= Part::kTagInline) return {cell.data(), static_cast<size_t>(tag - Part::kTagInline)};
    if (tag == Part::kTagText) {
        std::uint32_t id = 0;
        std::memcpy(&id, cell.data(), sizeof id);
        return std::string(part->DecodedText(id));
    }
    if (tag == Part::kTagStamp || tag == Part::kTagDigits) {
        char buffer[32];
        return std::string(RawCellText(*part, tag, cell, buffer));
    }
    return {};
}

StoredNumber ResultTable::NumberOf(size_t row, size_t column) const {
    // Null and text cells fall through to RealAt, which reads them as the real 0.
    if (TypeAt(row, column) == Type::Integer) return {true, IntegerAt(row, column), 0};
    return {false, 0, RealAt(row, column)};
}

double ResultTable::NumberAt(size_t row, size_t column) const {
    switch (TypeAt(row, column)) {
    case Type::Integer:
        return static_cast<double>(IntegerAt(row, column));
    case Type::Real:
        return RealAt(row, column);
    case Type::Text: {
        // The leading number of the text, as SQLite casts it; 0 when there is none.
        const std::string text = TextAt(row, column);
        return std::strtod(text.c_str(), nullptr);
    }
    case Type::Null:
        break;
    }
    return 0;
}

std::string ResultTable::DisplayText(size_t row, size_t column) const {
    switch (TypeAt(row, column)) {
    case Type::Integer:
        return std::to_string(IntegerAt(row, column));
    case Type::Real: {
        char buffer[32];
        // to_chars writes the shortest form that reads back to the same double, so 0.1 shows as
        // "0.1".
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, RealAt(row, column)).ptr;
        return std::string(buffer, end);
    }
    case Type::Text:
        return TextAt(row, column);
    case Type::Null:
        break;
    }
    return {};
}

// Only for text tags; any tag below the inline range that is neither dictionary nor stamp is read
// as packed digits. The view points into the cell, the part or buffer, so buffer must outlive it.
// A stamp unpacks to its 23 characters.
std::string_view ResultTable::RawCellText(const ResultPart& part, std::uint8_t tag,
                                          const Cell& cell, char (&buffer)[32]) {
    if (tag >= Part::kTagInline) return {cell.data(), static_cast<size_t>(tag - Part::kTagInline)};
    if (tag == Part::kTagText) {
        std::uint32_t id = 0;
        std::memcpy(&id, cell.data(), sizeof id);
        return part.RawText(id);
    }
    std::int64_t packed = 0;
    std::memcpy(&packed, cell.data(), sizeof packed);
    if (tag == Part::kTagStamp) {
        char stamp[23];
        UnpackStamp(packed, stamp);
        std::memcpy(buffer, stamp, sizeof stamp);
        return {buffer, sizeof stamp};
    }
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, packed).ptr;
    return {buffer, static_cast<size_t>(end - buffer)};
}

int CompareStoredNumbers(const StoredNumber& a, const StoredNumber& b) {
    if (a.isInteger && b.isInteger) return Order(a.integer, b.integer);
    if (!a.isInteger && !b.isInteger) return Order(a.real, b.real);
    // CompareIntegerReal places its integer first, so a real a against an integer b negates it: a
    // = 2.5 and b = 2 give -CompareIntegerReal(2, 2.5) = 1.
    return a.isInteger ? CompareIntegerReal(a.integer, b.real)
                       : -CompareIntegerReal(b.integer, a.real);
}

int ResultTable::Compare(size_t rowA, size_t rowB, size_t column) const {
    std::uint8_t tagA = 0, tagB = 0;
    const ResultPart* partA = nullptr;
    const ResultPart* partB = nullptr;
    const Cell& a = CellAt(rowA, column, tagA, partA);
    const Cell& b = CellAt(rowB, column, tagB, partB);
    // Rank of the kind: null, number, text.
    auto kind = [](std::uint8_t tag) {
        return tag == Part::kTagNull ? 0 : tag <= Part::kTagReal ? 1 : 2;
    };
    const int kindA = kind(tagA), kindB = kind(tagB);
    if (kindA != kindB) return kindA < kindB ? -1 : 1;
    if (kindA == 0) return 0;
    // Numbers are read again as StoredNumbers so an integer against a real compares exactly.
    if (kindA == 1) return CompareStoredNumbers(NumberOf(rowA, column), NumberOf(rowB, column));
    // Date-times of the stored form compare as their packed digits.
    if (tagA == Part::kTagStamp && tagB == Part::kTagStamp) {
        std::int64_t x = 0, y = 0;
        std::memcpy(&x, a.data(), sizeof x);
        std::memcpy(&y, b.data(), sizeof y);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    // Equal ids mean equal text only within one part, so the shortcut needs the same part.
    if (partA == partB && tagA == Part::kTagText && tagB == Part::kTagText &&
        std::memcmp(a.data(), b.data(), 4) == 0) {
        return 0; // the same dictionary text
    }
    // Any other pair, such as a stamp against an inline text, compares as stored bytes, with the
    // stamp unpacked to its text.
    char bufferA[32], bufferB[32];
    const int order =
        RawCellText(*partA, tagA, a, bufferA).compare(RawCellText(*partB, tagB, b, bufferB));
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

std::vector<std::uint32_t> ResultTable::SortedRows(size_t column, bool ascending) const {
    const size_t count = RowCount();
    std::vector<std::uint32_t> rows(count);
    std::iota(rows.begin(), rows.end(), 0u);
    // Out-of-range columns give the rows in table order.
    if (column >= ColumnCount()) return rows;

    // Each kind apart, then one sort key per row, so a million rows sort in well under a
    // second instead of comparing texts cell by cell.
    std::vector<std::uint32_t> nulls, numbers, texts;
    // Stays true when there are no texts, in which case the stamp branch loops over nothing.
    bool onlyStamps = true;
    for (std::uint32_t row = 0; row < count; ++row) {
        std::uint8_t tag = 0;
        CellAt(row, column, tag);
        if (tag == Part::kTagNull) {
            nulls.push_back(row);
        } else if (tag <= Part::kTagReal) {
            numbers.push_back(row);
        } else {
            texts.push_back(row);
            onlyStamps = onlyStamps && tag == Part::kTagStamp;
        }
    }

    // Numbers keep their stored kind: no floating type holds every int64 on every platform.
    std::vector<std::pair<StoredNumber, std::uint32_t>> numberKeys;
    numberKeys.reserve(numbers.size());
    for (std::uint32_t row : numbers)
        numberKeys.emplace_back(NumberOf(row, column), row);

    // Texts: date-times order by their packed digits; other texts by the rank of their
    // stored bytes among the column's distinct texts (equal cells are equal texts).
    std::vector<std::pair<std::uint64_t, std::uint32_t>> textKeys;
    textKeys.reserve(texts.size());
    if (onlyStamps) {
        for (std::uint32_t row : texts) {
            std::uint8_t tag = 0;
            std::int64_t packed = 0;
            std::memcpy(&packed, CellAt(row, column, tag).data(), sizeof packed);
            textKeys.emplace_back(static_cast<std::uint64_t>(packed), row);
        }
    } else {
        // Distinct cells are keyed by tag plus the bytes in use, and a dictionary id also by its
        // part's address. Two rows holding id 7 in one part build their stored text once, while id
        // 7 in another part is a separate entry.
        struct Distinct {
            std::string raw;
        };
        std::vector<Distinct> distinct;
        std::unordered_map<std::string, std::uint32_t> index; // tag + cell bytes
        std::vector<std::uint32_t> textOf(texts.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            std::uint8_t tag = 0;
            const ResultPart* part = nullptr;
            const Cell& cell = CellAt(texts[i], column, tag, part);
            std::string key(1, static_cast<char>(tag));
            // Only the bytes in use: a dictionary id with its part, an inline text, a
            // packed number.
            size_t used = cell.size();
            if (tag == Part::kTagText) {
                used = 4;
                key.append(reinterpret_cast<const char*>(&part), sizeof part);
            } else if (tag >= Part::kTagInline) {
                used = static_cast<size_t>(tag - Part::kTagInline);
            }
            key.append(cell.data(), used);
            const auto [at, added] =
                index.try_emplace(std::move(key), static_cast<std::uint32_t>(distinct.size()));
            if (added) {
                char buffer[32];
                distinct.push_back({std::string(RawCellText(*part, tag, cell, buffer))});
            }
            textOf[i] = at->second;
        }
        std::vector<std::uint32_t> byText(distinct.size());
        std::iota(byText.begin(), byText.end(), 0u);
        // The texts are compared once per distinct pair, not once per row pair.
        std::sort(byText.begin(), byText.end(), [&](std::uint32_t x, std::uint32_t y) {
            return distinct[x].raw < distinct[y].raw;
        });
        // Equal texts of different parts share their rank.
        std::vector<std::uint64_t> rank(distinct.size());
        std::uint64_t next = 0;
        for (size_t r = 0; r < byText.size(); ++r) {
            // The rank rises only when the stored bytes change, so the raw texts {"b", "a", "b"}
            // sort to a, b, b and get ranks 0, 1 and 1, and the rows then sort on integers.
            if (r > 0 && distinct[byText[r]].raw != distinct[byText[r - 1]].raw) ++next;
            rank[byText[r]] = next;
        }
        for (size_t i = 0; i < texts.size(); ++i)
            textKeys.emplace_back(rank[textOf[i]], texts[i]);
    }

    // Stable sorts keep equal rows in table order, in both directions.
    std::stable_sort(numberKeys.begin(), numberKeys.end(),
                     [ascending](const auto& x, const auto& y) {
                         const int order = CompareStoredNumbers(x.first, y.first);
                         // Descending tests order > 0 instead of negating <, so equal keys stay
                         // unordered and keep table order.
                         return ascending ? order < 0 : order > 0;
                     });
    std::stable_sort(textKeys.begin(), textKeys.end(), [ascending](const auto& x, const auto& y) {
        return ascending ? x.first < y.first : y.first < x.first;
    });
    rows.clear();
    auto addNumbers = [&] {
        for (const auto& k : numberKeys)
            rows.push_back(k.second);
    };
    auto addTexts = [&] {
        for (const auto& k : textKeys)
            rows.push_back(k.second);
    };
    // Descending reverses the kind order as well, putting texts first and nulls last.
    if (ascending) {
        rows.insert(rows.end(), nulls.begin(), nulls.end());
        addNumbers();
        addTexts();
    } else {
        addTexts();
        addNumbers();
        rows.insert(rows.end(), nulls.begin(), nulls.end());
    }
    return rows;
}

size_t ResultTable::MemoryBytes() const {
    size_t bytes = 0;
    for (const auto& part : parts_)
        bytes += part->MemoryBytes();
    return bytes;
}

// Keys pile up in keys_ over every call until Clear, so several tables can be counted together.
void DistinctValues::Add(const ResultTable& rows, size_t column) {
    if (column >= rows.ColumnCount()) return;
    struct Stored {
        std::uint8_t tag;
        std::uint64_t bits;
        bool operator==(const Stored&) const = default;
    };
    struct StoredHash {
        size_t operator()(const Stored& s) const {
            return std::hash<std::uint64_t>{}(s.bits * 31 + s.tag);
        }
    };
    for (const auto& part : rows.parts_) {
        // Within a part equal cells are equal values: each distinct cell is made a key once.
        std::unordered_set<Stored, StoredHash> cells;
        // A column of codes gives each of its values once, a plain one every row's.
        Stored last{Part::kTagNull, 0};
        part->ForEachValue(column, [&](std::uint8_t tag, const ResultPart::Cell& cell) {
            Stored stored{tag, 0};
            std::memcpy(&stored.bits, cell.data(), sizeof stored.bits);
            // The cell just seen is skipped, so a run of equal cells costs one comparison; the set
            // then drops cells seen earlier in the same part.
            if (stored.tag == Part::kTagNull || stored == last) return;
            last = stored;
            if (!cells.insert(stored).second) return;
            std::string key;
            // A number's key is 'i' with integer bytes or 'r' with double bytes; the real 1.0 is
            // whole and becomes the integer 1, so it makes the same key as the integer 1. Reals at
            // 2^63 or beyond stay reals, since converting them would overflow.
            if (stored.tag == Part::kTagInteger || stored.tag == Part::kTagReal) {
                double real = 0;
                std::memcpy(&real, cell.data(), sizeof real);
                std::int64_t integer = 0;
                std::memcpy(&integer, cell.data(), sizeof integer);
                // A real of a whole value an integer can hold is that integer's value.
                constexpr double kTwoTo63 = 9223372036854775808.0;
                const bool whole =
                    stored.tag == Part::kTagInteger ||
                    (real >= -kTwoTo63 && real < kTwoTo63 && std::trunc(real) == real);
                if (stored.tag == Part::kTagReal && whole)
                    integer = static_cast<std::int64_t>(real);
                key.push_back(whole ? 'i' : 'r');
                key.append(reinterpret_cast<const char*>(whole ? static_cast<const void*>(&integer)
                                                               : static_cast<const void*>(&real)),
                           8);
            } else {
                char buffer[32];
                // Texts are keyed by their stored bytes, so one text from different parts or in
                // different cell forms counts once, and the leading letter keeps any text apart
                // from any number.
                key.push_back('t');
                key += ResultTable::RawCellText(*part, stored.tag, cell, buffer);
            }
            keys_.insert(std::move(key));
        });
    }
}

} // namespace sorvex
