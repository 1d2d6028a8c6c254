// A run of consecutive rows of a ResultTable, filled by one thread: its columns and its
// own text dictionary. A large load fills several parts at once and joins them without
// copying a cell.
#pragma once

#include "core/history/result_column.h"

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex {

class ResultPart {
public:
    using Cell = std::array<char, 8>;

    // Type tags: 0 null, 1 integer, 2 real, 3 dictionary text, 4 date-time text and 5 text
    // of digits packed into a number, 6 + n inline text of n bytes.
    static constexpr std::uint8_t kTagNull = 0;
    static constexpr std::uint8_t kTagInteger = 1;
    static constexpr std::uint8_t kTagReal = 2;
    static constexpr std::uint8_t kTagText = 3;
    static constexpr std::uint8_t kTagStamp = 4;
    static constexpr std::uint8_t kTagDigits = 5;
    static constexpr std::uint8_t kTagInline = 6;
    // Inline texts up to this many bytes live in the cell itself.
    static constexpr size_t kInline = 8;

    explicit ResultPart(size_t columnCount);
    ~ResultPart();
    ResultPart(const ResultPart&) = delete;
    ResultPart& operator=(const ResultPart&) = delete;

    size_t CellCount() const { return cellCount_; }
    size_t RowCount() const { return cellCount_ / columnCount_; }

    // Cells are appended row by row, left to right.
    void AddNull() { Put(kTagNull, 0); }
    void AddInteger(std::int64_t value) { Put(kTagInteger, std::bit_cast<std::uint64_t>(value)); }
    void AddReal(double value) { Put(kTagReal, std::bit_cast<std::uint64_t>(value)); }
    // A text in the file's GBK bytes; decoded for display (invalid bytes become U+FFFD).
    void AddGbkText(std::string_view gbk) {
        // Many columns of a page are mostly empty.
        if (gbk.empty()) {
            Put(kTagInline, 0);
        } else {
            AddText(gbk);
        }
    }

    const Cell& CellAt(size_t row, size_t column, std::uint8_t& tag) const {
        return columns_[column].At(row, tag);
    }
    // Calls f(tag, cell) for every distinct cell of a column, or for every row's cell of a
    // column of mostly distinct values.
    template <typename F> void ForEachValue(size_t column, F&& f) const {
        columns_[column].ForEachValue(f);
    }
    // A dictionary text: decoded (UTF-8) and as stored (GBK).
    std::string_view DecodedText(std::uint32_t id) const {
        return {texts_[id].data, texts_[id].length};
    }
    std::string_view RawText(std::uint32_t id) const { return RawText(texts_[id]); }

    // Gives back what only adding cells needs (lookup tables, room to grow) once the part
    // is whole; cells added afterwards still work.
    void Finish();
    // Bytes held by the part (columns, texts and the text dictionary).
    size_t MemoryBytes() const;

private:
    // Text chunks start small and double up to this size.
    static constexpr size_t kFirstChunkSize = size_t{64} << 10;
    static constexpr size_t kChunkSize = size_t{1} << 20;
    struct TextEntry {
        const char* data; // the decoded text, then the raw bytes unless they are the same
        std::uint32_t length;
        std::uint32_t rawLength; // 0 when the raw bytes are the decoded text
    };

    void Put(std::uint8_t tag, std::uint64_t value) {
        columns_[column_].Add(tag, value);
        Next();
    }
    void Next() {
        ++cellCount_;
        if (++column_ == columnCount_) column_ = 0;
    }
    void AddText(std::string_view gbk);
    // The cell of a text not remembered: packed into a number, or from the dictionary.
    std::uint8_t Pack(std::string_view gbk, std::uint64_t& value);
    std::uint32_t Intern(std::string_view raw);
    static std::string_view RawText(const TextEntry& e) {
        if (e.rawLength == 0) return {e.data, e.length};
        return {e.data + e.length, e.rawLength};
    }
    const char* Store(std::string_view text, std::string_view raw);
    void GrowSlots();

    size_t columnCount_;
    std::vector<ResultColumn> columns_;
    size_t cellCount_ = 0;
    size_t column_ = 0; // the column of the next cell
    // Texts live in chunks that never move, so views of them stay valid.
    std::vector<std::unique_ptr<char[]>> chunks_;
    size_t chunkUsed_ = 0;
    size_t chunkSize_ = 0;
    size_t arenaBytes_ = 0; // allocated for texts
    std::vector<TextEntry> texts_;
    std::vector<std::uint32_t> slots_; // open addressing: text id + 1, 0 = free
    // Each column remembers its recent long texts as read and the cells and codes they
    // gave: rows mostly repeat their neighbours' keyword, IM name, category and empty
    // date-times, and a few hundred goods' titles, ids and places, so one comparison
    // replaces packing the text or looking it up again, in the dictionary and then among
    // the column's values.
    static constexpr unsigned kMemoBits = 10;
    static constexpr size_t kMemoSlots = size_t{1} << kMemoBits;
    struct Memo {
        // The text's length (0 while nothing is remembered), its first 8 bytes (a text
        // of 8 bytes or fewer: all of it, zero padded) and its last 8 (0 for such a
        // text); the bytes between them live in `middle`.
        std::uint64_t head = 0;
        std::uint64_t tail = 0;
        std::uint32_t size = 0;
        std::uint32_t code = 0; // the column's code, while it keeps codes
        std::uint64_t value = 0;
        std::uint8_t tag = kTagNull;
        std::string middle;
    };
    std::vector<std::unique_ptr<Memo[]>> memos_; // kMemoSlots per column, made when needed
};

// The stored date-time form "yyyy-mm-dd hh:nn:ss:zzz" and texts of up to 18 digits
// without a leading zero, packed into a number and back.
bool PackStamp(std::string_view text, std::int64_t& packed);
bool PackDigits(std::string_view text, std::int64_t& packed);
void UnpackStamp(std::int64_t packed, char (&text)[23]);

} // namespace sorvex
