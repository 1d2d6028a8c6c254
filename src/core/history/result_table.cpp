#include "core/history/result_table.h"

#include "core/platform/large_block.h"
#include "core/support/gbk.h"

#include <algorithm>
#include <charconv>
#include <numeric>
#include <unordered_map>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>

namespace sorvex {
namespace {

bool IsAscii(std::string_view text) {
    for (unsigned char ch : text) {
        if (ch >= 0x80) return false;
    }
    return true;
}

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// The stored date-time form "yyyy-mm-dd hh:nn:ss:zzz": its 17 digits, in text order.
constexpr std::string_view kStampShape = "dddd-dd-dd dd:dd:dd:ddd";

bool PackStamp(std::string_view text, std::int64_t& packed) {
    if (text.size() != kStampShape.size()) return false;
    std::int64_t value = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (kStampShape[i] == 'd') {
            if (!IsDigit(text[i])) return false;
            value = value * 10 + (text[i] - '0');
        } else if (text[i] != kStampShape[i]) {
            return false;
        }
    }
    packed = value;
    return true;
}

std::string UnpackStamp(std::int64_t packed) {
    std::string text(kStampShape);
    for (size_t i = text.size(); i-- > 0;) {
        if (kStampShape[i] != 'd') continue;
        text[i] = static_cast<char>('0' + packed % 10);
        packed /= 10;
    }
    return text;
}

// Goods ids and other texts of up to 18 digits without a leading zero come back exactly
// from their number.
bool PackDigits(std::string_view text, std::int64_t& packed) {
    if (text.empty() || text.size() > 18 || (text[0] == '0' && text.size() > 1)) return false;
    std::int64_t value = 0;
    for (char ch : text) {
        if (!IsDigit(ch)) return false;
        value = value * 10 + (ch - '0');
    }
    packed = value;
    return true;
}

} // namespace

ResultTable::ResultTable(std::vector<std::string> columns)
    : columns_(std::move(columns)), lastText_(columns_.size(), 0) {}

void ResultTable::BlockDeleter::operator()(Block* block) const {
    FreeLargeBlock(block, sizeof(Block));
}

ResultTable::Cell& ResultTable::NextCell(std::uint8_t tag) {
    const size_t index = cellCount_ & (kBlockSize - 1);
    if (index == 0) {
        static_assert(std::is_trivially_default_constructible_v<Block>);
        void* memory = AllocateLargeBlock(sizeof(Block));
        if (memory == nullptr) throw std::bad_alloc();
        blocks_.emplace_back(static_cast<Block*>(memory));
        tags_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(kBlockSize));
    }
    tags_.back()[index] = tag;
    ++cellCount_;
    return blocks_.back()->cells[index];
}

const ResultTable::Cell& ResultTable::CellAt(size_t row, size_t column,
                                             std::uint8_t& tag) const {
    const size_t i = row * columns_.size() + column;
    tag = tags_[i >> kBlockBits][i & (kBlockSize - 1)];
    return blocks_[i >> kBlockBits]->cells[i & (kBlockSize - 1)];
}

void ResultTable::AddNull() { NextCell(0).fill(0); }

void ResultTable::AddInteger(std::int64_t value) {
    std::memcpy(NextCell(1).data(), &value, sizeof value);
}

void ResultTable::AddReal(double value) { std::memcpy(NextCell(2).data(), &value, sizeof value); }

void ResultTable::AddGbkText(std::string_view gbk) {
    // Short ASCII texts (scores, ratios, small ids) need neither decoding nor the
    // dictionary: GBK and UTF-8 agree on them.
    if (gbk.size() <= kInline && IsAscii(gbk)) {
        Cell& cell = NextCell(static_cast<std::uint8_t>(kTagInline + gbk.size()));
        std::memcpy(cell.data(), gbk.data(), gbk.size());
        return;
    }
    // Date-times and goods ids are mostly distinct per row: keep them as numbers instead
    // of growing the dictionary by a text per row.
    if (AddPacked(gbk)) return;
    std::uint32_t& last = lastText_[cellCount_ % columns_.size()];
    std::uint32_t id = 0;
    if (last != 0 && RawText(texts_[last - 1]) == gbk) {
        id = last - 1;
    } else {
        id = Intern(gbk);
        last = id + 1;
    }
    std::memcpy(NextCell(kTagText).data(), &id, sizeof id);
}

bool ResultTable::AddPacked(std::string_view text) {
    if (text.empty() || !IsDigit(text[0])) return false;
    std::int64_t packed = 0;
    std::uint8_t tag = 0;
    if (PackStamp(text, packed)) {
        tag = kTagStamp;
    } else if (PackDigits(text, packed)) {
        tag = kTagDigits;
    } else {
        return false;
    }
    std::memcpy(NextCell(tag).data(), &packed, sizeof packed);
    return true;
}

const char* ResultTable::Store(std::string_view text, std::string_view raw) {
    const size_t need = text.size() + raw.size();
    if (chunks_.empty() || chunkUsed_ + need > chunkSize_) {
        chunkSize_ = std::max(kChunkSize, need);
        chunks_.push_back(std::make_unique_for_overwrite<char[]>(chunkSize_));
        chunkUsed_ = 0;
        arenaBytes_ += chunkSize_;
    }
    char* at = chunks_.back().get() + chunkUsed_;
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    if (!raw.empty()) std::memcpy(at + text.size(), raw.data(), raw.size());
    chunkUsed_ += need;
    return at;
}

std::string_view ResultTable::RawText(const TextEntry& e) const {
    if (e.rawLength == 0) return {e.data, e.length};
    return {e.data + e.length, e.rawLength};
}

void ResultTable::GrowSlots() {
    std::vector<std::uint32_t> slots(slots_.empty() ? 1024 : slots_.size() * 2, 0);
    const size_t mask = slots.size() - 1;
    for (std::uint32_t id = 0; id < texts_.size(); ++id) {
        size_t at = std::hash<std::string_view>{}(RawText(texts_[id])) & mask;
        while (slots[at] != 0) at = (at + 1) & mask;
        slots[at] = id + 1;
    }
    slots_ = std::move(slots);
}

std::uint32_t ResultTable::Intern(std::string_view raw) {
    if ((texts_.size() + 1) * 2 > slots_.size()) GrowSlots();
    const size_t mask = slots_.size() - 1;
    size_t at = std::hash<std::string_view>{}(raw) & mask;
    while (slots_[at] != 0) {
        const std::uint32_t id = slots_[at] - 1;
        if (RawText(texts_[id]) == raw) return id;
        at = (at + 1) & mask;
    }
    TextEntry entry{};
    if (IsAscii(raw)) {
        entry.data = Store(raw, {});
        entry.length = static_cast<std::uint32_t>(raw.size());
    } else {
        const std::string text = GbkToUtf8(raw);
        entry.data = Store(text, raw);
        entry.length = static_cast<std::uint32_t>(text.size());
        // A non-ASCII raw text is never empty, so 0 keeps meaning "same as decoded".
        entry.rawLength = static_cast<std::uint32_t>(raw.size());
    }
    const auto id = static_cast<std::uint32_t>(texts_.size());
    texts_.push_back(entry);
    slots_[at] = id + 1;
    return id;
}

ResultTable::Type ResultTable::TypeAt(size_t row, size_t column) const {
    std::uint8_t tag = 0;
    CellAt(row, column, tag);
    return tag >= kTagText ? Type::Text : static_cast<Type>(tag);
}

std::int64_t ResultTable::IntegerAt(size_t row, size_t column) const {
    std::uint8_t tag = 0;
    const Cell& cell = CellAt(row, column, tag);
    std::int64_t value = 0;
    if (tag == 1) std::memcpy(&value, cell.data(), sizeof value);
    return value;
}

double ResultTable::RealAt(size_t row, size_t column) const {
    std::uint8_t tag = 0;
    const Cell& cell = CellAt(row, column, tag);
    double value = 0;
    if (tag == 2) std::memcpy(&value, cell.data(), sizeof value);
    return value;
}

std::string ResultTable::TextAt(size_t row, size_t column) const {
    std::uint8_t tag = 0;
    const Cell& cell = CellAt(row, column, tag);
    if (tag >= kTagInline) return {cell.data(), static_cast<size_t>(tag - kTagInline)};
    if (tag == kTagText) {
        std::uint32_t id = 0;
        std::memcpy(&id, cell.data(), sizeof id);
        return {texts_[id].data, texts_[id].length};
    }
    if (tag == kTagStamp || tag == kTagDigits) {
        std::int64_t packed = 0;
        std::memcpy(&packed, cell.data(), sizeof packed);
        return tag == kTagStamp ? UnpackStamp(packed) : std::to_string(packed);
    }
    return {};
}

double ResultTable::NumberAt(size_t row, size_t column) const {
    switch (TypeAt(row, column)) {
    case Type::Integer: return static_cast<double>(IntegerAt(row, column));
    case Type::Real: return RealAt(row, column);
    case Type::Text: {
        // The leading number of the text, as SQLite casts it; 0 when there is none.
        const std::string text = TextAt(row, column);
        return std::strtod(text.c_str(), nullptr);
    }
    case Type::Null: break;
    }
    return 0;
}

std::string ResultTable::DisplayText(size_t row, size_t column) const {
    switch (TypeAt(row, column)) {
    case Type::Integer: return std::to_string(IntegerAt(row, column));
    case Type::Real: {
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, RealAt(row, column)).ptr;
        return std::string(buffer, end);
    }
    case Type::Text: return TextAt(row, column);
    case Type::Null: break;
    }
    return {};
}

std::string_view ResultTable::RawCellText(std::uint8_t tag, const Cell& cell,
                                          char (&buffer)[32]) const {
    if (tag >= kTagInline) return {cell.data(), static_cast<size_t>(tag - kTagInline)};
    std::int64_t packed = 0;
    std::memcpy(&packed, cell.data(), sizeof packed);
    if (tag == kTagText) {
        std::uint32_t id = 0;
        std::memcpy(&id, cell.data(), sizeof id);
        return RawText(texts_[id]);
    }
    if (tag == kTagStamp) {
        const std::string text = UnpackStamp(packed); // fits the small-string buffer
        std::memcpy(buffer, text.data(), text.size());
        return {buffer, text.size()};
    }
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, packed).ptr;
    return {buffer, static_cast<size_t>(end - buffer)};
}

int ResultTable::Compare(size_t rowA, size_t rowB, size_t column) const {
    std::uint8_t tagA = 0, tagB = 0;
    const Cell& a = CellAt(rowA, column, tagA);
    const Cell& b = CellAt(rowB, column, tagB);
    // Rank of the kind: null, number, text.
    auto kind = [](std::uint8_t tag) { return tag == 0 ? 0 : tag <= 2 ? 1 : 2; };
    const int kindA = kind(tagA), kindB = kind(tagB);
    if (kindA != kindB) return kindA < kindB ? -1 : 1;
    if (kindA == 0) return 0;
    if (kindA == 1) {
        if (tagA == 1 && tagB == 1) {
            const std::int64_t x = IntegerAt(rowA, column), y = IntegerAt(rowB, column);
            return x < y ? -1 : x > y ? 1 : 0;
        }
        const double x = NumberAt(rowA, column), y = NumberAt(rowB, column);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    // Date-times of the stored form compare as their packed digits.
    if (tagA == kTagStamp && tagB == kTagStamp) {
        std::int64_t x = 0, y = 0;
        std::memcpy(&x, a.data(), sizeof x);
        std::memcpy(&y, b.data(), sizeof y);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (tagA == kTagText && tagB == kTagText && std::memcmp(a.data(), b.data(), 4) == 0) {
        return 0; // the same dictionary text
    }
    char bufferA[32], bufferB[32];
    const int order = RawCellText(tagA, a, bufferA).compare(RawCellText(tagB, b, bufferB));
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

std::vector<std::uint32_t> ResultTable::SortedRows(size_t column, bool ascending) const {
    const size_t count = RowCount();
    std::vector<std::uint32_t> rows(count);
    std::iota(rows.begin(), rows.end(), 0u);
    if (column >= ColumnCount()) return rows;

    // Each kind apart, then one sort key per row, so a million rows sort in well under a
    // second instead of comparing texts cell by cell.
    std::vector<std::uint32_t> nulls, numbers, texts;
    bool onlyStamps = true;
    for (std::uint32_t row = 0; row < count; ++row) {
        std::uint8_t tag = 0;
        CellAt(row, column, tag);
        if (tag == 0) {
            nulls.push_back(row);
        } else if (tag <= 2) {
            numbers.push_back(row);
        } else {
            texts.push_back(row);
            onlyStamps = onlyStamps && tag == kTagStamp;
        }
    }

    // Numbers: a long double holds every int64 and every double exactly.
    std::vector<std::pair<long double, std::uint32_t>> numberKeys;
    numberKeys.reserve(numbers.size());
    for (std::uint32_t row : numbers) {
        numberKeys.emplace_back(TypeAt(row, column) == Type::Integer
                                    ? static_cast<long double>(IntegerAt(row, column))
                                    : static_cast<long double>(RealAt(row, column)),
                                row);
    }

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
        struct Distinct {
            std::string raw;
        };
        std::vector<Distinct> distinct;
        std::unordered_map<std::string, std::uint32_t> index; // tag + cell bytes
        std::vector<std::uint32_t> textOf(texts.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            std::uint8_t tag = 0;
            const Cell& cell = CellAt(texts[i], column, tag);
            std::string key(1, static_cast<char>(tag));
            // Only the bytes in use: a dictionary id, an inline text, a packed number.
            const size_t used = tag == kTagText     ? 4
                                : tag >= kTagInline ? static_cast<size_t>(tag - kTagInline)
                                                    : cell.size();
            key.append(cell.data(), used);
            const auto [at, added] =
                index.try_emplace(std::move(key), static_cast<std::uint32_t>(distinct.size()));
            if (added) {
                char buffer[32];
                distinct.push_back({std::string(RawCellText(tag, cell, buffer))});
            }
            textOf[i] = at->second;
        }
        std::vector<std::uint32_t> byText(distinct.size());
        std::iota(byText.begin(), byText.end(), 0u);
        std::sort(byText.begin(), byText.end(), [&](std::uint32_t x, std::uint32_t y) {
            return distinct[x].raw < distinct[y].raw;
        });
        std::vector<std::uint64_t> rank(distinct.size());
        for (size_t r = 0; r < byText.size(); ++r) rank[byText[r]] = r;
        for (size_t i = 0; i < texts.size(); ++i) textKeys.emplace_back(rank[textOf[i]], texts[i]);
    }

    // Stable sorts keep equal rows in table order, in both directions.
    auto sortKeys = [ascending](auto& keys) {
        std::stable_sort(keys.begin(), keys.end(), [ascending](const auto& x, const auto& y) {
            return ascending ? x.first < y.first : y.first < x.first;
        });
    };
    sortKeys(numberKeys);
    sortKeys(textKeys);
    rows.clear();
    auto addNumbers = [&] {
        for (const auto& k : numberKeys) rows.push_back(k.second);
    };
    auto addTexts = [&] {
        for (const auto& k : textKeys) rows.push_back(k.second);
    };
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
    return blocks_.size() * (sizeof(Block) + kBlockSize) + arenaBytes_ +
           texts_.capacity() * sizeof(TextEntry) + slots_.capacity() * sizeof(std::uint32_t);
}

} // namespace sorvex
