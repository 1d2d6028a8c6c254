// The rows of a history or never-shown query, held in memory in a compact form: every
// value keeps its SQLite type, and texts are decoded from GBK once per distinct text of
// each part.
#pragma once

#include "core/history/result_part.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace sorvex {

// A number cell as stored: an integer or a real.
struct StoredNumber {
    bool isInteger = true;
    std::int64_t integer = 0;
    double real = 0;
};

// Orders two stored numbers exactly: integers as integers, and an integer against a real
// by their values, with neither rounded to the other's type. -1, 0 or 1.
int CompareStoredNumbers(const StoredNumber& a, const StoredNumber& b);

class DistinctValues;

class ResultTable {
public:
    enum class Type : std::uint8_t { Null, Integer, Real, Text };

    ResultTable() = default;
    explicit ResultTable(std::vector<std::string> columns);

    const std::vector<std::string>& Columns() const { return columns_; }
    size_t ColumnCount() const { return columns_.size(); }
    size_t RowCount() const;

    Type TypeAt(size_t row, size_t column) const;
    std::int64_t IntegerAt(size_t row, size_t column) const; // Integer cells
    double RealAt(size_t row, size_t column) const;          // Real cells
    StoredNumber NumberOf(size_t row, size_t column) const;  // Integer or Real cells
    std::string TextAt(size_t row, size_t column) const;     // Text cells, UTF-8
    // Any cell as a number (0 for null, texts read as SQLite would) and as display text.
    double NumberAt(size_t row, size_t column) const;
    std::string DisplayText(size_t row, size_t column) const;

    // Cells are appended row by row, left to right.
    void AddNull();
    void AddInteger(std::int64_t value);
    void AddReal(double value);
    // A text in the file's GBK bytes; decoded for display (invalid bytes become U+FFFD).
    void AddGbkText(std::string_view gbk);

    // Orders two rows by one column the way the grid sorts: NULL first, then numbers by
    // value, then texts by their stored bytes (GBK, which puts common Chinese characters in
    // pinyin order). Negative, zero or positive.
    int Compare(size_t rowA, size_t rowB, size_t column) const;
    // Row numbers ordered by a column, ties kept in their current order.
    std::vector<std::uint32_t> SortedRows(size_t column, bool ascending) const;

    // Appends the rows of a table of the same columns (whole rows on both sides); its
    // storage moves over, no cell is copied.
    void Append(ResultTable&& rows);
    // Appends a part filled with whole rows of these columns.
    void Append(std::unique_ptr<ResultPart> part);

    // Runs of rows filled apart and joined (1 for a table filled in one go).
    size_t PartCount() const { return parts_.size(); }

    // Bytes held by the table (cells, texts and the text dictionaries).
    size_t MemoryBytes() const;

private:
    friend class DistinctValues;
    using Cell = ResultPart::Cell;

    ResultPart& Last();
    // The part holding a row, with the row's number in it.
    const ResultPart& Locate(size_t row, size_t& partRow) const;
    const Cell& CellAt(size_t row, size_t column, std::uint8_t& tag) const;
    const Cell& CellAt(size_t row, size_t column, std::uint8_t& tag, const ResultPart*& part) const;
    // A text cell's stored bytes; packed forms are written into buffer.
    static std::string_view RawCellText(const ResultPart& part, std::uint8_t tag, const Cell& cell,
                                        char (&buffer)[32]);

    std::vector<std::string> columns_;
    std::vector<std::unique_ptr<ResultPart>> parts_;
    std::vector<size_t> partFirstRow_; // one per part
};

// The distinct values of a column over one or more tables, compared as SQLite compares
// them for count(distinct ...) on a column of BINARY collation: NULL not counted, numbers
// by value (the integer 1 and the real 1.0 are one value), texts by their stored bytes,
// and a number never equal to a text. A stored blob reads as a text of the same bytes, so
// a blob and a text with those bytes count once here where SQLite counts both.
class DistinctValues {
public:
    void Add(const ResultTable& rows, size_t column);
    std::int64_t Count() const { return static_cast<std::int64_t>(keys_.size()); }
    void Clear() { keys_.clear(); }

private:
    std::unordered_set<std::string> keys_; // a type letter, then the value's bytes
};

} // namespace sorvex
