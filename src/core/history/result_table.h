// The rows of a history or never-shown query, held in memory in a compact form: every
// value keeps its SQLite type, and texts are decoded from GBK once per distinct text.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex {

class ResultTable {
public:
    enum class Type : std::uint8_t { Null, Integer, Real, Text };

    ResultTable() = default;
    explicit ResultTable(std::vector<std::string> columns);

    const std::vector<std::string>& Columns() const { return columns_; }
    size_t ColumnCount() const { return columns_.size(); }
    size_t RowCount() const { return columns_.empty() ? 0 : cellCount_ / columns_.size(); }

    Type TypeAt(size_t row, size_t column) const;
    std::int64_t IntegerAt(size_t row, size_t column) const; // Integer cells
    double RealAt(size_t row, size_t column) const;          // Real cells
    std::string TextAt(size_t row, size_t column) const;      // Text cells, UTF-8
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

    // Bytes held by the table (cells, texts and the text dictionary).
    size_t MemoryBytes() const;

private:
    // Inline texts up to this many bytes live in the cell itself.
    static constexpr size_t kInline = 8;
    static constexpr size_t kChunkSize = size_t{1} << 20;
    // A block's cells fill one huge page exactly; its tags live apart.
    static constexpr size_t kBlockBits = 18;
    static constexpr size_t kBlockSize = size_t{1} << kBlockBits;
    // Type tags: 0 null, 1 integer, 2 real, 3 dictionary text, 4 date-time text and 5 text
    // of digits packed into a number, 6 + n inline text of n bytes.
    static constexpr std::uint8_t kTagText = 3;
    static constexpr std::uint8_t kTagStamp = 4;
    static constexpr std::uint8_t kTagDigits = 5;
    static constexpr std::uint8_t kTagInline = 6;

    using Cell = std::array<char, 8>;
    struct Block {
        Cell cells[kBlockSize];
    };
    static_assert(sizeof(Block) % (size_t{2} << 20) == 0);
    struct BlockDeleter {
        void operator()(Block* block) const;
    };
    struct TextEntry {
        const char* data; // the decoded text, then the raw bytes unless they are the same
        std::uint32_t length;
        std::uint32_t rawLength; // 0 when the raw bytes are the decoded text
    };

    Cell& NextCell(std::uint8_t tag);
    bool AddPacked(std::string_view text);
    const Cell& CellAt(size_t row, size_t column, std::uint8_t& tag) const;
    std::uint32_t Intern(std::string_view raw);
    std::string_view RawText(const TextEntry& e) const;
    // A text cell's stored bytes; packed forms are written into buffer.
    std::string_view RawCellText(std::uint8_t tag, const Cell& cell, char (&buffer)[32]) const;
    const char* Store(std::string_view text, std::string_view raw);
    void GrowSlots();

    std::vector<std::string> columns_;
    std::vector<std::unique_ptr<Block, BlockDeleter>> blocks_;
    std::vector<std::unique_ptr<std::uint8_t[]>> tags_;
    size_t cellCount_ = 0;
    // Texts live in chunks that never move, so views of them stay valid.
    std::vector<std::unique_ptr<char[]>> chunks_;
    size_t chunkUsed_ = 0;
    size_t chunkSize_ = 0;
    size_t arenaBytes_ = 0; // allocated for texts
    std::vector<TextEntry> texts_;
    std::vector<std::uint32_t> slots_; // open addressing: text id + 1, 0 = free
    // Each column's last dictionary text: neighbouring rows mostly come from one search
    // and share their keyword, IM name and titles.
    std::vector<std::uint32_t> lastText_; // text id + 1, 0 = none
};

} // namespace sorvex
