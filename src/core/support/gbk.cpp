#include "core/support/gbk.h"

#include "core/support/gbk_table.h"
#include "core/support/text.h"

#include <simdjson.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace sorvex {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// Length of the valid UTF-8 sequence at the front of text, or 0 when it is not valid.
std::size_t Utf8SequenceLength(std::string_view text) {
    const auto b0 = static_cast<unsigned char>(text[0]);
    std::size_t len = 0;
    uint32_t cp = 0;
    if (b0 < 0x80) return 1;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
    } else
        return 0;
    if (text.size() < len) return 0;
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
        return 0;
    }
    return len;
}

// Both directions are ours on every system and read the same tables: decoding a table
// lookup per two-byte code, a search among a few hundred ranges for the rare four-byte
// ones, and plain copies of the ASCII runs that make up most of a page; encoding the
// inverse of the same lookups.

constexpr std::uint32_t kNoCodePoint = 0xFFFFFFFF;

bool InRange(unsigned b, unsigned low, unsigned high) {
    return b >= low && b <= high;
}

std::size_t TwoByteIndex(unsigned lead, unsigned trail) {
    return (lead - 0x81) * gbk_table::kTrailCount + (trail - 0x40) - (trail > 0x7F ? 1 : 0);
}

std::uint32_t TwoByteCodePoint(unsigned lead, unsigned trail) {
    const std::uint16_t cp = gbk_table::kTwoByte[TwoByteIndex(lead, trail)];
    if (cp != 0) return cp;
    const auto code = static_cast<std::uint16_t>(lead << 8 | trail);
    for (std::size_t i = 0; i < gbk_table::kTwoByteWideCount; ++i) {
        if (gbk_table::kTwoByteWide[i].code == code) return gbk_table::kTwoByteWide[i].cp;
    }
    return kNoCodePoint;
}

std::uint32_t FourByteCodePoint(const unsigned char* p) {
    const std::uint32_t linear =
        (((p[0] - 0x81u) * 10 + (p[1] - 0x30u)) * 126 + (p[2] - 0x81u)) * 10 + (p[3] - 0x30u);
    const auto* begin = gbk_table::kFourByte;
    const auto* end = begin + gbk_table::kFourByteCount;
    const auto* after = std::upper_bound(
        begin, end, linear,
        [](std::uint32_t value, const gbk_table::TFourByteRange& r) { return value < r.first; });
    if (after == begin) return kNoCodePoint;
    const auto& range = after[-1];
    const std::uint32_t offset = linear - range.first;
    return offset < range.count ? range.cp + offset : kNoCodePoint;
}

struct TDecoded {
    std::uint32_t cp;
    std::size_t length; // 0: no valid sequence starts here
};

// The sequence at p, whose first byte is not ASCII; left bytes are readable.
TDecoded DecodeSequence(const unsigned char* p, std::size_t left) {
    if (!InRange(p[0], 0x81, 0xFE) || left < 2) return {0, 0};
    const unsigned trail = p[1];
    if (InRange(trail, 0x40, 0xFE) && trail != 0x7F) {
        const std::uint32_t cp = TwoByteCodePoint(p[0], trail);
        return {cp, cp == kNoCodePoint ? 0u : 2u};
    }
    if (!InRange(trail, 0x30, 0x39) || left < 4 || !InRange(p[2], 0x81, 0xFE) ||
        !InRange(p[3], 0x30, 0x39)) {
        return {0, 0};
    }
    const std::uint32_t cp = FourByteCodePoint(p);
    return {cp, cp == kNoCodePoint ? 0u : 4u};
}

char* PutUtf8(std::uint32_t cp, char* out) {
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | cp >> 6);
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | cp >> 12);
        *out++ = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | cp >> 18);
        *out++ = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// The first byte from p on that is not ASCII, or end. Pages are mostly ASCII markup, so
// the bytes are looked at 32 and then 8 at a time.
const unsigned char* SkipAscii(const unsigned char* p, const unsigned char* end) {
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    while (end - p >= 32) {
        std::uint64_t words[4];
        std::memcpy(words, p, sizeof words);
        if ((words[0] | words[1] | words[2] | words[3]) & kHigh) break;
        p += 32;
    }
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        const std::uint64_t high = word & kHigh;
        if (high != 0) {
            if constexpr (std::endian::native == std::endian::little) {
                return p + std::countr_zero(high) / 8;
            }
            break;
        }
        p += 8;
    }
    while (p < end && *p < 0x80)
        ++p;
    return p;
}

// Decodes GBK/GB18030, appended to out. A byte that starts no valid sequence becomes U+FFFD and
// decoding goes on with the next byte; Strict gives up there and returns false instead.
template <bool Strict> bool DecodeGb(std::string_view bytes, std::string& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    out.reserve(out.size() + bytes.size() + bytes.size() / 2);
    char buffer[1024];
    while (p < end) {
        const auto* ascii = p;
        p = SkipAscii(p, end);
        out.append(reinterpret_cast<const char*>(ascii), static_cast<std::size_t>(p - ascii));
        // Characters and the odd ASCII byte among them gather in buffer; a longer ASCII
        // run goes back to the plain copy.
        char* put = buffer;
        while (p < end) {
            if (put > buffer + sizeof buffer - 4) {
                out.append(buffer, static_cast<std::size_t>(put - buffer));
                put = buffer;
            }
            if (*p < 0x80) {
                if (end - p > 1 && p[1] < 0x80) break;
                *put++ = static_cast<char>(*p++);
                continue;
            }
            // Most characters: a two-byte code for a code point of three UTF-8 bytes.
            if (end - p >= 2 && InRange(p[0], 0x81, 0xFE) && InRange(p[1], 0x40, 0xFE) &&
                p[1] != 0x7F) {
                const unsigned cp = gbk_table::kTwoByte[TwoByteIndex(p[0], p[1])];
                if (cp >= 0x800) {
                    put[0] = static_cast<char>(0xE0 | cp >> 12);
                    put[1] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
                    put[2] = static_cast<char>(0x80 | (cp & 0x3F));
                    put += 3;
                    p += 2;
                    continue;
                }
            }
            const TDecoded decoded = DecodeSequence(p, static_cast<std::size_t>(end - p));
            if (decoded.length == 0) {
                if constexpr (Strict) return false;
                put = std::copy(kReplacement.begin(), kReplacement.end(), put);
                ++p;
            } else {
                put = PutUtf8(decoded.cp, put);
                p += decoded.length;
            }
        }
        out.append(buffer, static_cast<std::size_t>(put - buffer));
    }
    return true;
}

// The code point of the valid UTF-8 sequence of len bytes at p.
std::uint32_t Utf8CodePoint(const unsigned char* p, std::size_t len) {
    if (len == 1) return p[0];
    std::uint32_t cp = p[0] & (0x7Fu >> len);
    for (std::size_t i = 1; i < len; ++i)
        cp = cp << 6 | (p[i] & 0x3Fu);
    return cp;
}

// The decoding tables turned around: a two-byte code for each code point that has one
// (the first code in table order, as the system's converter chooses too where six
// characters beyond U+FFFF have both a two-byte and a four-byte code), else the four-byte
// ranges by code point.
class EncodeTables {
public:
    EncodeTables() : twoByte_(0x10000, 0) {
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F) continue;
                const std::uint16_t cp = gbk_table::kTwoByte[TwoByteIndex(lead, trail)];
                if (cp != 0 && twoByte_[cp] == 0) {
                    twoByte_[cp] = static_cast<std::uint16_t>(lead << 8 | trail);
                }
            }
        }
        ranges_.assign(gbk_table::kFourByte, gbk_table::kFourByte + gbk_table::kFourByteCount);
        std::sort(ranges_.begin(), ranges_.end(),
                  [](const auto& a, const auto& b) { return a.cp < b.cp; });
    }

    // Appends the code of cp; false (nothing appended) when GB18030 as read here has none.
    bool Put(std::uint32_t cp, std::string& out) const {
        if (cp < 0x10000 && twoByte_[cp] != 0) {
            out += static_cast<char>(twoByte_[cp] >> 8);
            out += static_cast<char>(twoByte_[cp] & 0xFF);
            return true;
        }
        if (cp >= 0x10000) {
            for (std::size_t i = 0; i < gbk_table::kTwoByteWideCount; ++i) {
                if (gbk_table::kTwoByteWide[i].cp != cp) continue;
                out += static_cast<char>(gbk_table::kTwoByteWide[i].code >> 8);
                out += static_cast<char>(gbk_table::kTwoByteWide[i].code & 0xFF);
                return true;
            }
        }
        const auto after = std::upper_bound(
            ranges_.begin(), ranges_.end(), cp,
            [](std::uint32_t value, const gbk_table::TFourByteRange& r) { return value < r.cp; });
        if (after == ranges_.begin()) return false;
        const auto& range = after[-1];
        if (cp - range.cp >= range.count) return false;
        std::uint32_t linear = range.first + (cp - range.cp);
        char code[4];
        code[3] = static_cast<char>(0x30 + linear % 10);
        linear /= 10;
        code[2] = static_cast<char>(0x81 + linear % 126);
        linear /= 126;
        code[1] = static_cast<char>(0x30 + linear % 10);
        code[0] = static_cast<char>(0x81 + linear / 10);
        out.append(code, sizeof code);
        return true;
    }

private:
    std::vector<std::uint16_t> twoByte_;
    std::vector<gbk_table::TFourByteRange> ranges_;
};

const EncodeTables& Encoding() {
    static const EncodeTables tables;
    return tables;
}

// Encodes UTF-8 to GB18030. An invalid UTF-8 sequence, or a character without a code,
// becomes "?" (the first byte of a bad sequence, the whole sequence of a character);
// Strict gives up there and returns false instead.
template <bool Strict> bool EncodeGb(std::string_view utf8, std::string& out) {
    const EncodeTables& tables = Encoding();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = p + utf8.size();
    out.clear();
    out.reserve(utf8.size() + 16);
    while (p < end) {
        const auto* ascii = p;
        p = SkipAscii(p, end);
        out.append(reinterpret_cast<const char*>(ascii), static_cast<std::size_t>(p - ascii));
        if (p == end) break;
        const std::size_t len = Utf8SequenceLength(
            std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p)));
        if (len > 0 && tables.Put(Utf8CodePoint(p, len), out)) {
            p += len;
            continue;
        }
        if constexpr (Strict) return false;
        out += '?';
        p += len == 0 ? 1 : len;
    }
    return true;
}
} // namespace

bool IsUtf8(std::string_view text) {
    // Checked with SIMD: far cheaper than walking the text.
    return simdjson::validate_utf8(text.data(), text.size());
}

namespace {
// SanitizeUtf8(text) appended to out.
void AppendSanitized(std::string_view text, std::string& out) {
    // Valid text needs no repair.
    if (IsUtf8(text)) {
        out.append(text);
        return;
    }
    out.reserve(out.size() + text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t len = Utf8SequenceLength(text.substr(i));
        if (len == 0) {
            out += kReplacement;
            ++i;
        } else {
            out.append(text.substr(i, len));
            i += len;
        }
    }
}
} // namespace

std::string SanitizeUtf8(std::string_view text) {
    std::string out;
    AppendSanitized(text, out);
    return out;
}

std::string Utf8ToGbk(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    std::string out;
    EncodeGb<false>(utf8, out);
    return out;
}

std::optional<std::string> Utf8ToGbkStrict(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    std::string out;
    if (!EncodeGb<true>(utf8, out)) return std::nullopt;
    return out;
}

std::string GbkToUtf8(std::string_view gbk) {
    std::string out;
    DecodeGb<false>(gbk, out);
    return out;
}

std::optional<std::string> GbkToUtf8Strict(std::string_view gbk) {
    std::string out;
    if (!DecodeGb<true>(gbk, out)) return std::nullopt;
    return out;
}

std::string DecodeToUtf8(std::string_view bytes, std::string_view charset) {
    std::string out;
    AppendUtf8(bytes, charset, out);
    return out;
}

void AppendUtf8(std::string_view bytes, std::string_view charset, std::string& out) {
    const std::string name = LowerAscii(Trim(charset));
    if (name == "utf-8" || name == "utf8") {
        AppendSanitized(bytes, out);
        return;
    }
    // gbk, gb2312, gb18030, cp936 and anything unknown: GB18030 reads them all.
    DecodeGb<false>(bytes, out);
}

} // namespace sorvex
