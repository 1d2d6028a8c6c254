// One column of a ResultPart. Most history columns repeat a handful of values (keywords,
// IM names, pages, scores), so a column keeps its distinct values once and each row as a
// 1, 2 or 4-byte code; a column whose values are mostly distinct (date-times) keeps each
// row's value and type instead.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace sorvex {

// Elements of a fixed width in chunks that never move once whole, so a column grows
// without copying what it holds. The first chunk starts small and doubles until whole.
class ChunkedBytes {
public:
    static constexpr size_t kChunkBits = 14;
    static constexpr size_t kChunkSize = size_t{1} << kChunkBits;

    explicit ChunkedBytes(size_t width) : width_(width) {}

    size_t Size() const { return size_; }
    size_t Width() const { return width_; }
    char* Append() {
        if (size_ == capacity_) Grow();
        char* at = Slot(size_);
        ++size_;
        return at;
    }
    const char* At(size_t index) const {
        return chunks_[index >> kChunkBits].get() + (index & (kChunkSize - 1)) * width_;
    }
    // Gives back the room after the last element.
    void Trim();
    size_t MemoryBytes() const { return capacity_ * width_; }

private:
    char* Slot(size_t index) {
        return chunks_[index >> kChunkBits].get() + (index & (kChunkSize - 1)) * width_;
    }
    void Grow();
    void ResizeLast(size_t capacity);

    size_t width_;
    std::vector<std::unique_ptr<char[]>> chunks_;
    size_t size_ = 0;
    size_t capacity_ = 0;     // elements all chunks have room for
    size_t lastCapacity_ = 0; // elements the last chunk has room for
};

class ResultColumn {
public:
    using Cell = std::array<char, 8>;

    ResultColumn();

    size_t RowCount() const { return rows_; }
    // The cell's bytes must be its whole value: unused bytes zero.
    void Add(std::uint8_t tag, const Cell& cell) {
        std::uint64_t value = 0;
        std::memcpy(&value, cell.data(), sizeof value);
        if (plain_) {
            AddPlain(tag, value);
        } else if (rows_ > 0 && value == lastValue_ && tag == lastTag_) {
            AddCode(lastCode_); // neighbouring rows mostly come from one search
        } else {
            AddNew(tag, value);
        }
    }
    const Cell& At(size_t row, std::uint8_t& tag) const {
        if (plain_) {
            tag = static_cast<std::uint8_t>(*tags_.At(row));
            return *reinterpret_cast<const Cell*>(cells_.At(row));
        }
        const std::uint32_t code = CodeAt(row);
        tag = valueTags_[code];
        return values_[code];
    }

    // Drops what only adding rows needs (the lookup of distinct values); adding more rows
    // afterwards builds it again.
    void Finish();
    size_t MemoryBytes() const;

private:
    // Past this many rows a column whose distinct values are more than half its rows keeps
    // plain values: codes would save little and the lookup would cost a row's worth.
    static constexpr size_t kPlainCheckRows = 4096;

    std::uint32_t CodeAt(size_t row) const {
        const char* at = codes_.At(row);
        switch (codes_.Width()) {
        case 1:
            return static_cast<std::uint8_t>(*at);
        case 2: {
            std::uint16_t code = 0;
            std::memcpy(&code, at, sizeof code);
            return code;
        }
        default: {
            std::uint32_t code = 0;
            std::memcpy(&code, at, sizeof code);
            return code;
        }
        }
    }
    void AddCode(std::uint32_t code) {
        char* at = codes_.Append();
        ++rows_;
        if (codes_.Width() == 1) {
            *at = static_cast<char>(code);
        } else if (codes_.Width() == 2) {
            const auto narrow = static_cast<std::uint16_t>(code);
            std::memcpy(at, &narrow, sizeof narrow);
        } else {
            std::memcpy(at, &code, sizeof code);
        }
    }
    void AddPlain(std::uint8_t tag, std::uint64_t value) {
        *tags_.Append() = static_cast<char>(tag);
        std::memcpy(cells_.Append(), &value, sizeof value);
        ++rows_;
    }
    void AddNew(std::uint8_t tag, std::uint64_t value);
    std::uint32_t* FindSlot(std::uint8_t tag, std::uint64_t value);
    void GrowSlots();
    void Widen(size_t width);
    void MakePlain();

    size_t rows_ = 0;
    bool plain_ = false;
    // Coded rows: the distinct values, their types and each row's code.
    std::vector<Cell> values_;
    std::vector<std::uint8_t> valueTags_;
    ChunkedBytes codes_{1};
    std::vector<std::uint32_t> slots_; // open addressing: code + 1, 0 = free
    std::uint64_t lastValue_ = 0;
    std::uint8_t lastTag_ = 0;
    std::uint32_t lastCode_ = 0;
    // Plain rows.
    ChunkedBytes tags_{1};
    ChunkedBytes cells_{sizeof(Cell)};
};

} // namespace sorvex
