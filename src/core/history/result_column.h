// One column of a ResultPart. Most history columns repeat a handful of values (keywords,
// IM names, pages, scores), so a column keeps its distinct values once and each row as a
// 1, 2 or 4-byte code; a column whose values are mostly distinct (date-times) keeps each
// row's value and type instead.
#pragma once

#include <array>
#include <cstddef>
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
    ChunkedBytes(ChunkedBytes&&) noexcept = default;
    ChunkedBytes& operator=(ChunkedBytes&&) noexcept = default;

    size_t Size() const { return size_; }
    size_t Width() const { return width_; }
    char* Append() {
        if (next_ == end_) Grow();
        char* at = next_;
        next_ += width_;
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
    void Grow();
    void ResizeLast(size_t capacity);
    // Where the next element goes and where the last chunk ends.
    void PointAtEnd();

    size_t width_;
    std::vector<std::unique_ptr<char[]>> chunks_;
    size_t size_ = 0;
    size_t capacity_ = 0;     // elements all chunks have room for
    size_t lastCapacity_ = 0; // elements the last chunk has room for
    char* next_ = nullptr;
    char* end_ = nullptr;
};

class ResultColumn {
public:
    using Cell = std::array<char, 8>;
    // What Add gives once the column keeps plain values.
    static constexpr std::uint32_t kNoCode = UINT32_MAX;

    ResultColumn();

    size_t RowCount() const { return rows_; }
    bool Plain() const { return plain_; }
    // The value's bits must be its whole value: unused bytes zero. Gives the row's code
    // into the column's distinct values, or kNoCode for a plain column.
    std::uint32_t Add(std::uint8_t tag, std::uint64_t value) {
        if (plain_) {
            AddPlain(tag, value);
            return kNoCode;
        }
        // Neighbouring rows mostly come from one search.
        if (value != lastValue_ || tag != lastTag_) {
            const std::uint32_t* slot = slots_.empty() ? nullptr : FindSlot(tag, value);
            if (slot == nullptr || *slot == 0) return AddNew(tag, value);
            lastValue_ = value;
            lastTag_ = tag;
            lastCode_ = *slot - 1;
        }
        AddCode(lastCode_);
        return lastCode_;
    }
    // A value Add gave `code` for earlier: while the column keeps codes, the code alone.
    void AddKnown(std::uint8_t tag, std::uint64_t value, std::uint32_t code) {
        if (plain_) {
            AddPlain(tag, value);
        } else {
            AddCode(code);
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
    // Calls f(tag, cell) once for every distinct cell of the column (plain columns: for
    // every row), in no particular order.
    template <typename F> void ForEachValue(F&& f) const {
        if (plain_) {
            for (size_t row = 0; row < rows_; ++row)
                f(static_cast<std::uint8_t>(*tags_.At(row)),
                  *reinterpret_cast<const Cell*>(cells_.At(row)));
            return;
        }
        for (size_t code = 0; code < values_.size(); ++code)
            f(valueTags_[code], values_[code]);
    }

    // Drops what only adding rows needs (the lookup of distinct values); adding more rows
    // afterwards builds it again.
    void Finish();
    size_t MemoryBytes() const;

private:
    // Past this many rows a column whose distinct values are more than half its rows keeps
    // plain values: codes would save little and the lookup would cost a row's worth.
    static constexpr size_t kPlainCheckRows = 4096;
    // No cell has this tag: nothing was added yet.
    static constexpr std::uint8_t kNoTag = 0xFF;

    // Codes of width 0: every row so far has code 0, the column's one value (columns the
    // pages leave empty hold nothing per row).
    std::uint32_t CodeAt(size_t row) const {
        switch (codes_.Width()) {
        case 0:
            return 0;
        case 1:
            return static_cast<std::uint8_t>(*codes_.At(row));
        case 2: {
            std::uint16_t code = 0;
            std::memcpy(&code, codes_.At(row), sizeof code);
            return code;
        }
        default: {
            std::uint32_t code = 0;
            std::memcpy(&code, codes_.At(row), sizeof code);
            return code;
        }
        }
    }
    void AddCode(std::uint32_t code) {
        ++rows_;
        switch (codes_.Width()) {
        case 0:
            return;
        case 1:
            *codes_.Append() = static_cast<char>(code);
            return;
        case 2: {
            const auto narrow = static_cast<std::uint16_t>(code);
            std::memcpy(codes_.Append(), &narrow, sizeof narrow);
            return;
        }
        default:
            std::memcpy(codes_.Append(), &code, sizeof code);
        }
    }
    void AddPlain(std::uint8_t tag, std::uint64_t value) {
        *tags_.Append() = static_cast<char>(tag);
        std::memcpy(cells_.Append(), &value, sizeof value);
        ++rows_;
    }
    // The slot of the value, or the free slot where it would go. The slots must not be
    // empty.
    std::uint32_t* FindSlot(std::uint8_t tag, std::uint64_t value) {
        const size_t mask = slots_.size() - 1;
        size_t at = HashOf(tag, value) & mask;
        while (slots_[at] != 0) {
            const std::uint32_t code = slots_[at] - 1;
            std::uint64_t known = 0;
            std::memcpy(&known, values_[code].data(), sizeof known);
            if (known == value && valueTags_[code] == tag) break;
            at = (at + 1) & mask;
        }
        return &slots_[at];
    }
    // Every bit of the value reaches the low bits the slots are picked by: reals often end
    // in zero bits, and a plain multiply left them all in one run of slots.
    static size_t HashOf(std::uint8_t tag, std::uint64_t value) {
        std::uint64_t h = value ^ (std::uint64_t{tag} << 59);
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDULL;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ULL;
        return static_cast<size_t>(h ^ (h >> 33));
    }
    // A value not found in the slots (or no slots yet): its new code, or kNoCode when the
    // column turns plain.
    std::uint32_t AddNew(std::uint8_t tag, std::uint64_t value);
    void GrowSlots();
    void Widen(size_t width);
    void MakePlain();

    size_t rows_ = 0;
    bool plain_ = false;
    // Coded rows: the distinct values, their types and each row's code.
    std::vector<Cell> values_;
    std::vector<std::uint8_t> valueTags_;
    ChunkedBytes codes_{0};
    std::vector<std::uint32_t> slots_; // open addressing: code + 1, 0 = free
    std::uint64_t lastValue_ = 0;
    std::uint8_t lastTag_ = kNoTag;
    std::uint32_t lastCode_ = 0;
    // Plain rows.
    ChunkedBytes tags_{1};
    ChunkedBytes cells_{sizeof(Cell)};
};

} // namespace sorvex
