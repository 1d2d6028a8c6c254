#include "core/parse/page_text.h"

#include <algorithm>

namespace sorvex {

std::string_view CutPageConfig(std::string_view text) {
    constexpr std::string_view prefix = "g_page_config = {";
    const auto sameLetter = [](char a, char b) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(a) == lower(b);
    };
    // In this pattern no letter has a case partner outside ASCII, so ASCII folding finds
    // the same first match as the expression's caseless matching.
    const auto start =
        std::search(text.begin(), text.end(), prefix.begin(), prefix.end(), sameLetter);
    if (start == text.end()) return {};
    const std::size_t brace = static_cast<std::size_t>(start - text.begin()) + prefix.size() - 1;
    // The lazy dot ends at the first "};" after the opening brace; with none there, no
    // later start can match either.
    const std::size_t end = text.find("};", brace + 1);
    if (end == std::string_view::npos) return {};
    return text.substr(brace, end + 1 - brace);
}

} // namespace sorvex
