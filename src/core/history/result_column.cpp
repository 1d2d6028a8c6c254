/*
 * Stores one column's rows in whichever of two forms is smaller, switching as rows arrive.
 * ChunkedBytes keeps fixed-width elements in chunks addressed by the index's high bits; only a
 * last chunk below kChunkSize is regrown by copying, and whole chunks are only appended.
 * ResultColumn starts coded: AddNew gives each distinct value a code through open-addressing
 * slots, widening the per-row codes from 0 to 1, 2 and 4 bytes, and MakePlain moves to per-row
 * tags and cells once distinct values are too many. Finish drops the slots, and a later new value
 * rebuilds them.
 */
#include "core/history/result_column.h"

#include <algorithm>

namespace sorvex {
namespace {

constexpr size_t kFirstChunkSize = 256;

} // namespace

void ChunkedBytes::ResizeLast(size_t capacity) {
    auto chunk = std::make_unique_for_overwrite<char[]>(capacity * width_);
    // Elements held by the last chunk, since every earlier chunk is whole: with size_ 20000 and
    // two chunks, 20000 - 16384 = 3616 are copied.
    const size_t used = size_ - (chunks_.size() - 1) * kChunkSize;
    if (used > 0) std::memcpy(chunk.get(), chunks_.back().get(), used * width_);
    chunks_.back() = std::move(chunk);
    capacity_ += capacity - lastCapacity_;
    lastCapacity_ = capacity;
    PointAtEnd();
}

void ChunkedBytes::PointAtEnd() {
    if (chunks_.empty()) {
        next_ = end_ = nullptr;
        return;
    }
    const size_t used = size_ - (chunks_.size() - 1) * kChunkSize;
    next_ = chunks_.back().get() + used * width_;
    end_ = chunks_.back().get() + lastCapacity_ * width_;
}

void ChunkedBytes::Grow() {
    if (chunks_.empty()) {
        chunks_.push_back(nullptr);
        ResizeLast(kFirstChunkSize);
    } else if (lastCapacity_ < kChunkSize) {
        // Sizes run 256, 512 and so on up to kChunkSize (16384); a last chunk shrunk by Trim
        // regrows the same way.
        ResizeLast(std::min(kChunkSize, std::max(lastCapacity_ * 2, kFirstChunkSize)));
    } else {
        // A column past its first chunk is a long one: whole chunks from here on.
        chunks_.push_back(std::make_unique_for_overwrite<char[]>(kChunkSize * width_));
        capacity_ += kChunkSize;
        lastCapacity_ = kChunkSize;
        PointAtEnd();
    }
}

void ChunkedBytes::Trim() {
    if (chunks_.empty() || size_ == capacity_) return;
    const size_t used = size_ - (chunks_.size() - 1) * kChunkSize;
    // An empty last chunk (size_ a multiple of kChunkSize) is dropped; the chunks before it are
    // whole, so the new last one has kChunkSize room.
    if (used == 0) {
        chunks_.pop_back();
        capacity_ -= lastCapacity_;
        lastCapacity_ = chunks_.empty() ? 0 : kChunkSize;
        PointAtEnd();
        return;
    }
    ResizeLast(used);
}

ResultColumn::ResultColumn() = default;

void ResultColumn::GrowSlots() {
    // Twice the values at least: after Finish the slots are rebuilt from nothing.
    size_t size = std::max<size_t>(64, slots_.size() * 2);
    // Keeps the slots a power of two, as FindSlot's mask needs, and at most half full: after
    // Finish with 300 values, 64 doubles to 1024, the first size not below 602.
    while (size < (values_.size() + 1) * 2)
        size *= 2;
    slots_.assign(size, 0);
    for (std::uint32_t code = 0; code < values_.size(); ++code) {
        std::uint64_t value = 0;
        std::memcpy(&value, values_[code].data(), sizeof value);
        *FindSlot(valueTags_[code], value) = code + 1;
    }
}

std::uint32_t ResultColumn::AddNew(std::uint8_t tag, std::uint64_t value) {
    if ((values_.size() + 1) * 2 > slots_.size()) GrowSlots();
    std::uint32_t* slot = FindSlot(tag, value);
    if (*slot == 0) {
        // Checked only when a new value arrives: at 4096 rows with 2048 distinct values the column
        // turns plain, and this value goes in as a plain row.
        if (rows_ >= kPlainCheckRows && values_.size() * 2 >= rows_) {
            MakePlain();
            AddPlain(tag, value);
            return kNoCode;
        }
        const auto code = static_cast<std::uint32_t>(values_.size());
        // Widening must come before AddCode writes this row: code 1 needs a byte where every
        // earlier row was the implicit code 0.
        if (code == 1) Widen(1);
        if (code == 0x100) Widen(2);
        if (code == 0x10000) Widen(4);
        Cell cell;
        std::memcpy(cell.data(), &value, sizeof value);
        values_.push_back(cell);
        valueTags_.push_back(tag);
        *slot = code + 1;
    }
    lastValue_ = value;
    lastTag_ = tag;
    lastCode_ = *slot - 1;
    AddCode(lastCode_);
    return lastCode_;
}

void ResultColumn::Widen(size_t width) {
    ChunkedBytes wider(width);
    for (size_t row = 0; row < rows_; ++row) {
        const std::uint32_t code = CodeAt(row);
        std::memcpy(wider.Append(), &code, width); // little-endian: the low bytes
    }
    codes_ = std::move(wider);
}

void ResultColumn::MakePlain() {
    const size_t rows = rows_;
    // All rows are read through the coded At before plain_ is set, since At chooses its form by
    // plain_.
    for (size_t row = 0; row < rows; ++row) {
        std::uint8_t tag = 0;
        const Cell& cell = At(row, tag);
        *tags_.Append() = static_cast<char>(tag);
        std::memcpy(cells_.Append(), cell.data(), cell.size());
    }
    plain_ = true;
    codes_ = ChunkedBytes(0);
    std::vector<Cell>().swap(values_);
    std::vector<std::uint8_t>().swap(valueTags_);
    std::vector<std::uint32_t>().swap(slots_);
}

void ResultColumn::Finish() {
    std::vector<std::uint32_t>().swap(slots_);
    values_.shrink_to_fit();
    valueTags_.shrink_to_fit();
    codes_.Trim();
    tags_.Trim();
    cells_.Trim();
}

size_t ResultColumn::MemoryBytes() const {
    return sizeof(*this) + values_.capacity() * sizeof(Cell) + valueTags_.capacity() +
           slots_.capacity() * sizeof(std::uint32_t) + codes_.MemoryBytes() + tags_.MemoryBytes() +
           cells_.MemoryBytes();
}

} // namespace sorvex
