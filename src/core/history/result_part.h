// A run of consecutive rows of a ResultTable, filled by one thread: its cells, their type
// tags and its own text dictionary. A large load fills several parts at once and joins
// them without copying a cell.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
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

    // Cells are appended row by row, left to right.
    void AddNull();
    void AddInteger(std::int64_t value);
    void AddReal(double value);
    // A text in the file's GBK bytes; decoded for display (invalid bytes become U+FFFD).
    void AddGbkText(std::string_view gbk);

    const Cell& CellAt(size_t index, std::uint8_t& tag) const {
        const Block& block = blocks_[index >> kBlockBits];
        tag = block.tags[index & (kBlockSize - 1)];
        return block.cells[index & (kBlockSize - 1)];
    }
    // A dictionary text: decoded (UTF-8) and as stored (GBK).
    std::string_view DecodedText(std::uint32_t id) const {
        return {texts_[id].data, texts_[id].length};
    }
    std::string_view RawText(std::uint32_t id) const { return RawText(texts_[id]); }

    // Bytes held by the part (cells, tags, texts and the text dictionary).
    size_t MemoryBytes() const;

private:
    // Text chunks start small and double up to this size.
    static constexpr size_t kFirstChunkSize = size_t{64} << 10;
    static constexpr size_t kChunkSize = size_t{1} << 20;
    // A whole block's cells fill one huge page exactly; its tags live apart. A part's first
    // block starts small and doubles until it is whole, so a handful of rows costs
    // kilobytes, not megabytes.
    static constexpr size_t kBlockBits = 18;
    static constexpr size_t kBlockSize = size_t{1} << kBlockBits;
    static constexpr size_t kFirstBlockSize = size_t{1} << 12;
    static_assert(kBlockSize * sizeof(Cell) % (size_t{2} << 20) == 0);

    struct Block {
        Cell* cells;
        std::uint8_t* tags;
        size_t capacity;
    };
    struct TextEntry {
        const char* data; // the decoded text, then the raw bytes unless they are the same
        std::uint32_t length;
        std::uint32_t rawLength; // 0 when the raw bytes are the decoded text
    };

    Cell& NextCell(std::uint8_t tag) {
        if (cellCount_ == cellLimit_) Grow();
        const size_t index = cellCount_ & (kBlockSize - 1);
        tagsAt_[index] = tag;
        ++cellCount_;
        return cellsAt_[index];
    }
    // Room for the next cell: the first block doubled, or a new whole block.
    void Grow();
    static Block NewBlock(size_t capacity);
    static void FreeBlock(const Block& block);
    bool AddPacked(std::string_view text);
    std::uint32_t Intern(std::string_view raw);
    static std::string_view RawText(const TextEntry& e) {
        if (e.rawLength == 0) return {e.data, e.length};
        return {e.data + e.length, e.rawLength};
    }
    const char* Store(std::string_view text, std::string_view raw);
    void GrowSlots();

    size_t columnCount_;
    std::vector<Block> blocks_; // owned: freed by the destructor
    size_t cellCount_ = 0;
    size_t cellLimit_ = 0; // cells the blocks have room for
    // The block being filled.
    Cell* cellsAt_ = nullptr;
    std::uint8_t* tagsAt_ = nullptr;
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

// The stored date-time form "yyyy-mm-dd hh:nn:ss:zzz" and texts of up to 18 digits
// without a leading zero, packed into a number and back.
bool PackStamp(std::string_view text, std::int64_t& packed);
bool PackDigits(std::string_view text, std::int64_t& packed);
void UnpackStamp(std::int64_t packed, char (&text)[23]);

} // namespace sorvex
