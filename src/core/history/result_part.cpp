#include "core/history/result_part.h"

#include "core/support/gbk.h"
#include "core/support/text.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>

namespace sorvex {
namespace {

bool IsDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// The stored date-time form, its 17 digits in text order.
constexpr std::string_view kStampShape = "dddd-dd-dd dd:dd:dd:ddd";
static_assert(kStampShape.size() == 23);

} // namespace

bool PackStamp(std::string_view text, std::int64_t& packed) {
    // The positions of the 17 digits; the others hold the shape's separators.
    static constexpr std::uint8_t kDigitsAt[] = {0,  1,  2,  3,  5,  6,  8,  9, 11,
                                                 12, 14, 15, 17, 18, 20, 21, 22};
    static_assert(std::size(kDigitsAt) == 17);
    if (text.size() != kStampShape.size() || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':' || text[19] != ':') {
        return false;
    }
    std::int64_t value = 0;
    for (const std::uint8_t at : kDigitsAt) {
        const unsigned digit = static_cast<unsigned char>(text[at]) - unsigned{'0'};
        if (digit > 9) return false;
        value = value * 10 + digit;
    }
    packed = value;
    return true;
}

void UnpackStamp(std::int64_t packed, char (&text)[23]) {
    for (size_t i = kStampShape.size(); i-- > 0;) {
        if (kStampShape[i] != 'd') {
            text[i] = kStampShape[i];
            continue;
        }
        text[i] = static_cast<char>('0' + packed % 10);
        packed /= 10;
    }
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

ResultPart::ResultPart(size_t columnCount)
    : columnCount_(std::max<size_t>(columnCount, 1)), columns_(columnCount_), memos_(columnCount_) {
}

ResultPart::~ResultPart() = default;

namespace {

std::uint64_t Load8(const char* at) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

std::uint64_t Load4(const char* at) {
    std::uint32_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// The bytes of a text of 1 to 8 bytes as one number, in memory order, zero padded. The
// loads overlap instead of going byte by byte.
std::uint64_t ShortWord(const char* at, size_t n) {
    if (n == 8) return Load8(at);
    if (n >= 4) return Load4(at) | Load4(at + n - 4) << ((n - 4) * 8);
    const auto byte = [&](size_t i) {
        return std::uint64_t{static_cast<unsigned char>(at[i])} << (i * 8);
    };
    return byte(0) | byte(n / 2) | byte(n - 1);
}

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

} // namespace

void ResultPart::AddText(std::string_view gbk) {
    const char* at = gbk.data();
    const size_t n = gbk.size();
    std::uint64_t head = 0, tail = 0;
    if (n <= kInline) {
        head = ShortWord(at, n);
        // Short ASCII texts (scores, ratios, small ids) need neither decoding nor the
        // dictionary: GBK and UTF-8 agree on them, and the cell holds their bytes.
        if ((head & kHighBits) == 0) {
            Put(static_cast<std::uint8_t>(kTagInline + n), head);
            return;
        }
    } else {
        head = Load8(at);
        tail = Load8(at + n - 8);
    }
    ResultColumn& column = columns_[column_];
    if (column.Plain()) {
        // Mostly distinct values: remembering them would not pay.
        std::uint64_t value = 0;
        const std::uint8_t tag = Pack(gbk, value);
        column.Add(tag, value);
        Next();
        return;
    }
    std::unique_ptr<Memo[]>& memos = memos_[column_];
    if (!memos) memos = std::make_unique<Memo[]>(kMemoSlots);
    std::uint64_t h = (head ^ (tail * 0x9E3779B97F4A7C15ULL)) + n;
    h *= 0xFF51AFD7ED558CCDULL;
    Memo& memo = memos[h >> (64 - kMemoBits)];
    if (memo.size == n && memo.head == head && memo.tail == tail &&
        (n <= 16 || std::memcmp(at + 8, memo.middle.data(), n - 16) == 0)) {
        column.AddKnown(memo.tag, memo.value, memo.code);
        Next();
        return;
    }
    std::uint64_t value = 0;
    const std::uint8_t tag = Pack(gbk, value);
    const std::uint32_t code = column.Add(tag, value);
    Next();
    memo.size = static_cast<std::uint32_t>(n);
    memo.head = head;
    memo.tail = tail;
    memo.tag = tag;
    memo.value = value;
    memo.code = code;
    if (n > 16) memo.middle.assign(at + 8, n - 16);
}

std::uint8_t ResultPart::Pack(std::string_view gbk, std::uint64_t& value) {
    // Date-times and goods ids are mostly distinct per row: keep them as numbers instead
    // of growing the dictionary by a text per row.
    std::int64_t packed = 0;
    const bool digitFirst = IsDigit(gbk[0]); // an empty text was inline
    if (digitFirst && PackStamp(gbk, packed)) {
        value = static_cast<std::uint64_t>(packed);
        return kTagStamp;
    }
    if (digitFirst && PackDigits(gbk, packed)) {
        value = static_cast<std::uint64_t>(packed);
        return kTagDigits;
    }
    value = Intern(gbk);
    return kTagText;
}

const char* ResultPart::Store(std::string_view text, std::string_view raw) {
    const size_t need = text.size() + raw.size();
    if (chunks_.empty() || chunkUsed_ + need > chunkSize_) {
        chunkSize_ = std::max(
            chunks_.empty() ? kFirstChunkSize : std::min(chunkSize_ * 2, kChunkSize), need);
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

void ResultPart::GrowSlots() {
    // Twice the texts at least: after Finish the slots are rebuilt from nothing.
    size_t size = std::max<size_t>(1024, slots_.size() * 2);
    while (size < (texts_.size() + 1) * 2)
        size *= 2;
    std::vector<std::uint32_t> slots(size, 0);
    const size_t mask = slots.size() - 1;
    for (std::uint32_t id = 0; id < texts_.size(); ++id) {
        size_t at = std::hash<std::string_view>{}(RawText(texts_[id])) & mask;
        while (slots[at] != 0)
            at = (at + 1) & mask;
        slots[at] = id + 1;
    }
    slots_ = std::move(slots);
}

std::uint32_t ResultPart::Intern(std::string_view raw) {
    if ((texts_.size() + 1) * 2 > slots_.size()) GrowSlots();
    const size_t mask = slots_.size() - 1;
    size_t at = std::hash<std::string_view>{}(raw)&mask;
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

void ResultPart::Finish() {
    for (ResultColumn& column : columns_)
        column.Finish();
    std::vector<std::uint32_t>().swap(slots_);
    for (auto& memos : memos_)
        memos.reset();
    texts_.shrink_to_fit();
}

size_t ResultPart::MemoryBytes() const {
    size_t bytes = arenaBytes_ + texts_.capacity() * sizeof(TextEntry) +
                   slots_.capacity() * sizeof(std::uint32_t);
    for (const ResultColumn& column : columns_)
        bytes += column.MemoryBytes();
    return bytes;
}

} // namespace sorvex
