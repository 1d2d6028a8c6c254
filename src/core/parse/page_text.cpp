#include "core/parse/page_text.h"

#include "core/support/gbk.h"
#include "core/support/regex.h"
#include "core/support/text.h"

#include <simdjson.h>

#include <algorithm>
#include <optional>

namespace sorvex {
namespace {

// Browsers look for the declaration in the first 1024 bytes; real pages put a long
// comment or two before it now and then.
constexpr std::size_t kCharsetScanBytes = 4096;

const char* const kCharsetPattern = "(?i)charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_.:\\-]+)";
const char* const kMetaCharsetPattern =
    "(?i)<meta\\b[^>]*?charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_.:\\-]+)";

bool InRange(unsigned char b, unsigned char low, unsigned char high) {
    return b >= low && b <= high;
}

// GBK pages are mostly ASCII markup: copy the ASCII runs and convert only the runs of
// multibyte characters. Nothing when a run is not valid GBK/GB18030: the caller then
// decodes the whole body, so bad bytes are repaired exactly as DecodeToUtf8 repairs them.
std::optional<std::string> DecodeGbkByRuns(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        std::size_t start = i;
        while (i < n && at(i) < 0x80)
            ++i;
        out.append(bytes.substr(start, i - start));
        start = i;
        while (i < n && at(i) >= 0x80) {
            if (!InRange(at(i), 0x81, 0xFE) || i + 1 >= n) return std::nullopt;
            const unsigned char trail = at(i + 1);
            if (InRange(trail, 0x30, 0x39)) {
                // The four-byte form of GB18030.
                if (i + 3 >= n || !InRange(at(i + 2), 0x81, 0xFE) ||
                    !InRange(at(i + 3), 0x30, 0x39)) {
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
            const auto run = GbkToUtf8Strict(bytes.substr(start, i - start));
            if (!run) return std::nullopt;
            out += *run;
        }
    }
    return out;
}

} // namespace

std::string CharsetFromContentType(std::string_view contentType) {
    return MatchFirstGroup(kCharsetPattern, contentType);
}

std::string DeclaredCharset(std::string_view body) {
    return MatchFirstGroup(kMetaCharsetPattern, body.substr(0, kCharsetScanBytes));
}

std::string DecodePageBody(std::string_view body, std::string_view responseCharset) {
    const std::string charset =
        Trim(responseCharset).empty() ? DeclaredCharset(body) : Trim(responseCharset);
    const std::string name = LowerAscii(charset);
    // Valid UTF-8 needs no repair; checking it with SIMD is far cheaper than the repair.
    if (name == "utf-8" || name == "utf8") {
        if (simdjson::validate_utf8(body)) return std::string(body);
    } else if (auto text = DecodeGbkByRuns(body)) {
        return std::move(*text);
    }
    return DecodeToUtf8(body, charset);
}

std::string CutPageConfig(std::string_view text) {
    constexpr std::string_view prefix = "g_page_config = {";
    const auto sameLetter = [](char a, char b) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(a) == lower(b);
    };
    // In this pattern no letter has a case partner outside ASCII, so ASCII folding finds
    // the same first match as the expression's caseless matching.
    const auto start =
        std::search(text.begin(), text.end(), prefix.begin(), prefix.end(), sameLetter);
    if (start == text.end()) return std::string();
    const std::size_t brace = static_cast<std::size_t>(start - text.begin()) + prefix.size() - 1;
    // The lazy dot ends at the first "};" after the opening brace; with none there, no
    // later start can match either.
    const std::size_t end = text.find("};", brace + 1);
    if (end == std::string_view::npos) return std::string();
    return std::string(text.substr(brace, end + 1 - brace));
}

} // namespace sorvex
