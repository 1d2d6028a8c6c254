#include "core/support/gbk.h"

#include "core/support/gbk_table.h"
#include "core/support/text.h"

#include <simdjson.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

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

#ifdef _WIN32
// Windows has no iconv: the system's GB18030 code page converts through UTF-16. Runs of
// well-formed UTF-8 go in one call; a run the system refuses is retried sequence by
// sequence, so a bad sequence is met where iconv would stop at it.
class Encoder {
public:
    template <typename OnBad> bool Run(std::string_view input, std::string& out, OnBad onBad) {
        out.clear();
        out.reserve(input.size() * 3 / 2 + 16);
        constexpr std::size_t kMaxRun = 1 << 20; // well inside the API's int sizes
        std::size_t i = 0;
        while (i < input.size()) {
            std::size_t run = 0;
            while (i + run < input.size() && run < kMaxRun) {
                const std::size_t len = Utf8SequenceLength(input.substr(i + run));
                if (len == 0) break;
                run += len;
            }
            if (run > 0 && Append(input.substr(i, run), out)) {
                i += run;
                continue;
            }
            const std::size_t len = Utf8SequenceLength(input.substr(i));
            if (len > 0 && Append(input.substr(i, len), out)) {
                i += len;
                continue;
            }
            const std::size_t skip = onBad(input.substr(i), out);
            if (skip == 0) return false;
            i += skip;
        }
        return true;
    }

private:
    // GB18030 where the system has it (every Windows since XP); GBK otherwise (Wine), which
    // then refuses the characters GBK cannot hold instead of giving them four-byte codes.
    static UINT GbPage() {
        static const UINT page = IsValidCodePage(54936) ? 54936 : 936;
        return page;
    }

    // Appends the converted bytes; false (nothing appended) when the system refuses them.
    static bool Append(std::string_view bytes, std::string& out) {
        const int size = static_cast<int>(bytes.size());
        const int wide =
            MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
        if (wide <= 0) return false;
        std::wstring utf16(static_cast<std::size_t>(wide), L'\0');
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, utf16.data(), wide);
        // GB18030 maps everything and takes no default character; GBK says when it had to
        // use one.
        const UINT toPage = GbPage();
        BOOL usedDefault = FALSE;
        BOOL* noteDefault = toPage == 936 ? &usedDefault : nullptr;
        const int length =
            WideCharToMultiByte(toPage, 0, utf16.data(), wide, nullptr, 0, nullptr, noteDefault);
        if (length <= 0 || usedDefault) return false;
        const std::size_t at = out.size();
        out.resize(at + static_cast<std::size_t>(length));
        WideCharToMultiByte(toPage, 0, utf16.data(), wide, out.data() + at, length, nullptr,
                            nullptr);
        return true;
    }
};

#else
// One iconv descriptor per thread, opened on first use.
class Encoder {
public:
    Encoder() : cd_(iconv_open("GB18030", "UTF-8")) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error("iconv cannot convert UTF-8 to GB18030");
        }
    }
    ~Encoder() { iconv_close(cd_); }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // Converts input; on an invalid or incomplete sequence calls onBad(rest, out), which
    // returns how many input bytes to skip (0 = give up and fail).
    template <typename OnBad> bool Run(std::string_view input, std::string& out, OnBad onBad) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.clear();
        out.reserve(input.size() * 3 / 2 + 16);
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        char buffer[8192];
        while (inLeft > 0) {
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            const std::size_t rc = iconv(cd_, &in, &inLeft, &dst, &dstLeft);
            out.append(buffer, dst - buffer);
            if (rc != static_cast<std::size_t>(-1)) continue;
            if (errno == E2BIG) continue;
            const std::size_t skip = onBad(std::string_view(in, inLeft), out);
            if (skip == 0) return false;
            in += skip;
            inLeft -= skip;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return true;
    }

private:
    iconv_t cd_;
};

#endif

Encoder& ToGbk() {
    thread_local Encoder encoder;
    return encoder;
}

// Decoding is ours on every system: a table lookup per two-byte code, a search among a
// few hundred ranges for the rare four-byte ones, and plain copies of the ASCII runs that
// make up most of a page.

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

// Decodes GBK/GB18030 to out. A byte that starts no valid sequence becomes U+FFFD and
// decoding goes on with the next byte; Strict gives up there and returns false instead.
template <bool Strict> bool DecodeGb(std::string_view bytes, std::string& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    out.clear();
    out.reserve(bytes.size() + bytes.size() / 2);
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

} // namespace

bool IsUtf8(std::string_view text) {
    // Checked with SIMD: far cheaper than walking the text.
    return simdjson::validate_utf8(text.data(), text.size());
}

std::string SanitizeUtf8(std::string_view text) {
    // Valid text needs no repair.
    if (IsUtf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size());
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
    return out;
}

std::string Utf8ToGbk(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    std::string out;
    ToGbk().Run(utf8, out, [](std::string_view rest, std::string& o) -> std::size_t {
        o += '?';
        const std::size_t len = Utf8SequenceLength(rest);
        return len == 0 ? 1 : len;
    });
    return out;
}

std::optional<std::string> Utf8ToGbkStrict(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    std::string out;
    if (!ToGbk().Run(utf8, out, [](std::string_view, std::string&) -> std::size_t { return 0; })) {
        return std::nullopt;
    }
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
    const std::string name = LowerAscii(Trim(charset));
    if (name == "utf-8" || name == "utf8") return SanitizeUtf8(bytes);
    // gbk, gb2312, gb18030, cp936 and anything unknown: GB18030 reads them all.
    return GbkToUtf8(bytes);
}

} // namespace sorvex
