#include "core/support/gbk.h"

#include "core/support/text.h"

#include <simdjson.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <cerrno>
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
    if (b0 >= 0xC2 && b0 <= 0xDF) { len = 2; cp = b0 & 0x1F; }
    else if (b0 >= 0xE0 && b0 <= 0xEF) { len = 3; cp = b0 & 0x0F; }
    else if (b0 >= 0xF0 && b0 <= 0xF4) { len = 4; cp = b0 & 0x07; }
    else return 0;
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
// well-formed sequences go in one call; a run the system refuses is retried sequence by
// sequence, so a bad sequence is met where iconv would stop at it.
class Converter {
public:
    Converter(const char* to, const char* /*from*/) : fromGbk_(std::string_view(to) == "UTF-8") {}

    template <typename OnBad> bool Run(std::string_view input, std::string& out, OnBad onBad) {
        out.clear();
        out.reserve(input.size() * 3 / 2 + 16);
        constexpr std::size_t kMaxRun = 1 << 20; // well inside the API's int sizes
        std::size_t i = 0;
        while (i < input.size()) {
            std::size_t run = 0;
            while (i + run < input.size() && run < kMaxRun) {
                const std::size_t len = SequenceLength(input.substr(i + run));
                if (len == 0) break;
                run += len;
            }
            if (run > 0 && Append(input.substr(i, run), out)) {
                i += run;
                continue;
            }
            const std::size_t len = SequenceLength(input.substr(i));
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
    // then refuses the four-byte forms instead of mapping them.
    static UINT GbPage() {
        static const UINT page = IsValidCodePage(54936) ? 54936 : 936;
        return page;
    }

    // Length of the well-formed sequence at the front, 0 when there is none.
    std::size_t SequenceLength(std::string_view text) const {
        if (!fromGbk_) return Utf8SequenceLength(text);
        const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
        if (at(0) < 0x80) return 1;
        if (at(0) == 0x80 || at(0) == 0xFF || text.size() < 2) return 0;
        if (at(1) >= 0x30 && at(1) <= 0x39) {
            const bool four = text.size() >= 4 && at(2) >= 0x81 && at(2) <= 0xFE && at(3) >= 0x30 &&
                              at(3) <= 0x39;
            return four ? 4 : 0;
        }
        return at(1) >= 0x40 && at(1) <= 0xFE && at(1) != 0x7F ? 2 : 0;
    }

    // Appends the converted bytes; false (nothing appended) when the system refuses them.
    bool Append(std::string_view bytes, std::string& out) const {
        const UINT fromPage = fromGbk_ ? GbPage() : CP_UTF8;
        const UINT toPage = fromGbk_ ? CP_UTF8 : GbPage();
        const int size = static_cast<int>(bytes.size());
        const int wide =
            MultiByteToWideChar(fromPage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
        if (wide <= 0) return false;
        std::wstring utf16(static_cast<std::size_t>(wide), L'\0');
        MultiByteToWideChar(fromPage, MB_ERR_INVALID_CHARS, bytes.data(), size, utf16.data(), wide);
        // UTF-8 refuses lone surrogates. GB18030 maps everything and takes no default
        // character; GBK says when it had to use one.
        const DWORD flags = fromGbk_ ? WC_ERR_INVALID_CHARS : 0;
        BOOL usedDefault = FALSE;
        BOOL* noteDefault = toPage == 936 ? &usedDefault : nullptr;
        const int length = WideCharToMultiByte(toPage, flags, utf16.data(), wide, nullptr, 0,
                                               nullptr, noteDefault);
        if (length <= 0 || usedDefault) return false;
        const std::size_t at = out.size();
        out.resize(at + static_cast<std::size_t>(length));
        WideCharToMultiByte(toPage, flags, utf16.data(), wide, out.data() + at, length, nullptr,
                            nullptr);
        return true;
    }

    bool fromGbk_;
};

#else
// One iconv descriptor per direction and thread, opened on first use.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
        }
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts input; on an invalid or incomplete sequence calls onBad(rest, out), which
    // returns how many input bytes to skip (0 = give up and fail).
    template <typename OnBad>
    bool Run(std::string_view input, std::string& out, OnBad onBad) {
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

Converter& ToGbk() {
    thread_local Converter converter("GB18030", "UTF-8");
    return converter;
}

Converter& FromGbk() {
    thread_local Converter converter("UTF-8", "GB18030");
    return converter;
}

bool InRange(unsigned char b, unsigned char low, unsigned char high) {
    return b >= low && b <= high;
}

// GBK pages are mostly ASCII markup: copy the ASCII runs and convert only the runs of
// multibyte characters. Nothing when a run is not valid GBK/GB18030; the caller then
// decodes the whole text with the lenient policy, so bad bytes are repaired the same way.
std::optional<std::string> GbkToUtf8ByRuns(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    std::string run;
    while (i < n) {
        std::size_t start = i;
        while (i < n && at(i) < 0x80) ++i;
        out.append(bytes.substr(start, i - start));
        start = i;
        while (i < n && at(i) >= 0x80) {
            if (!InRange(at(i), 0x81, 0xFE) || i + 1 >= n) return std::nullopt;
            const unsigned char trail = at(i + 1);
            if (InRange(trail, 0x30, 0x39)) {
                // The four-byte form of GB18030.
                if (i + 3 >= n || !InRange(at(i + 2), 0x81, 0xFE) || !InRange(at(i + 3), 0x30, 0x39)) {
                    return std::nullopt;
                }
                i += 4;
            } else if (InRange(trail, 0x40, 0xFE) && trail != 0x7F) {
                i += 2;
            } else {
                return std::nullopt;
            }
        }
        if (i > start) {
            if (!FromGbk().Run(bytes.substr(start, i - start), run,
                               [](std::string_view, std::string&) -> std::size_t { return 0; })) {
                return std::nullopt;
            }
            out += run;
        }
    }
    return out;
}

std::size_t SkipBadGbk(std::string_view rest, std::string& out) {
    out += kReplacement;
    // A lead byte followed by an ASCII byte: only the lead byte is bad.
    (void)rest;
    return 1;
}

} // namespace

std::string SanitizeUtf8(std::string_view text) {
    // Valid text needs no repair, and checking it with SIMD is far cheaper than walking it.
    if (simdjson::validate_utf8(text.data(), text.size())) return std::string(text);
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
    if (IsAscii(gbk)) return std::string(gbk);
    if (auto fast = GbkToUtf8ByRuns(gbk)) return std::move(*fast);
    std::string out;
    FromGbk().Run(gbk, out, SkipBadGbk);
    return out;
}

std::optional<std::string> GbkToUtf8Strict(std::string_view gbk) {
    if (IsAscii(gbk)) return std::string(gbk);
    std::string out;
    if (!FromGbk().Run(gbk, out, [](std::string_view, std::string&) -> std::size_t { return 0; })) {
        return std::nullopt;
    }
    return out;
}

std::string DecodeToUtf8(std::string_view bytes, std::string_view charset) {
    const std::string name = LowerAscii(Trim(charset));
    if (name == "utf-8" || name == "utf8") return SanitizeUtf8(bytes);
    // gbk, gb2312, gb18030, cp936 and anything unknown: GB18030 reads them all.
    return GbkToUtf8(bytes);
}

} // namespace sorvex
