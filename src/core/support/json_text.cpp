#include "core/support/json_text.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace sorvex {

namespace {

// True when one of the eight bytes of a word is below 0x20, a quote or a backslash: the
// bytes a JSON string literal escapes.
bool NeedsEscape(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    const auto zeroByte = [](std::uint64_t x) { return (x - kOnes) & ~x & kHighs; };
    // Bytes of 0x80 and above are never below 0x20: mask them out of the "less" test.
    const std::uint64_t below = (word - kOnes * 0x20) & ~word & kHighs;
    return (below | zeroByte(word ^ (kOnes * '"')) | zeroByte(word ^ (kOnes * '\\'))) != 0;
}

} // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    // Runs without anything to escape go in whole: most texts are one such run. Eight
    // bytes at a time are skipped while none of them needs an escape.
    size_t run = 0;
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        if (NeedsEscape(word)) break;
    }
    for (; i < text.size(); ++i) {
        const auto ch = static_cast<unsigned char>(text[i]);
        if (ch >= 0x20 && ch != '"' && ch != '\\') continue;
        out.append(text.data() + run, i - run);
        run = i + 1;
        switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(ch));
            out += buffer;
        }
        }
    }
    out.append(text.data() + run, text.size() - run);
    out += '"';
}

std::string JsonString(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    AppendJsonString(out, text);
    return out;
}

} // namespace sorvex
