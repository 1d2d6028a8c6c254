#include "core/parse/page_text.h"

#include "core/support/gbk.h"
#include "core/support/regex.h"
#include "core/support/text.h"

#include <algorithm>

namespace sorvex {
namespace {

// Browsers look for the declaration in the first 1024 bytes; real pages put a long
// comment or two before it now and then.
constexpr std::size_t kCharsetScanBytes = 4096;

const char* const kCharsetPattern = "(?i)charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_.:\\-]+)";
const char* const kMetaCharsetPattern =
    "(?i)<meta\\b[^>]*?charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_.:\\-]+)";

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
    return DecodeToUtf8(body, charset);
}

std::string BodyToText(std::string_view body, std::string_view contentType) {
    if (body.empty()) return {};
    return DecodePageBody(body, CharsetFromContentType(contentType));
}

std::string ResultPageText(std::string_view body, std::string_view responseCharset) {
    const auto nul = body.find('\0');
    if (nul != std::string_view::npos) body = body.substr(0, nul);
    if (body.empty()) return {};
    return JoinLinesCrLf(DecodePageBody(body, responseCharset));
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
