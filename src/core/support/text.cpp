/*
 * Byte-level text helpers: ASCII case folding through a precomputed 256-entry table,
 * case-insensitive comparison and search, integer checking and conversion, percent-encoding,
 * trimming and line handling. TextEquals, TextPosFrom and UpperAscii all fold through the table
 * that Up reads. TextLines and JoinLinesCrLf build on ForEachLine, so they split lines exactly as
 * it does.
 */
#include "core/support/text.h"

#include "core/support/errors.h"

#include <array>
#include <climits>
#include <cstdint>

namespace sorvex {
namespace {

// Only the ASCII letters change: the program's text is UTF-8, so no byte of a
// multi-byte character is ever folded and two different characters never compare equal.
constexpr std::array<unsigned char, 256> MakeUpperTable() {
    // Built at compile time; every entry that is not a lowercase ASCII letter maps to itself.
    std::array<unsigned char, 256> table{};
    for (int i = 0; i < 256; ++i) {
        table[i] = static_cast<unsigned char>((i >= 'a' && i <= 'z') ? i - 'a' + 'A' : i);
    }
    return table;
}

constexpr std::array<unsigned char, 256> UpperTable = MakeUpperTable();

inline unsigned char Up(char c) { return UpperTable[static_cast<unsigned char>(c)]; }

// Value of one hex digit of either case, or -1 so the caller can reject the escape.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

std::vector<std::string> TextLines(std::string_view text) {
    std::vector<std::string> lines;
    ForEachLine(text, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

bool TextEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Equal bytes are accepted without folding; only differing bytes go through the table.
    for (std::size_t i = a.size(); i-- > 0;) {
        if (a[i] != b[i] && Up(a[i]) != Up(b[i])) return false;
    }
    return true;
}

int TextPosFrom(std::string_view pattern, std::string_view text, int start) {
    if (pattern.empty() || text.empty()) return 0;
    // Last 1-based position where the pattern still fits: a text of 5 bytes and a pattern of 2
    // give 4. A longer pattern makes it 0 or less, so nothing is searched.
    const long long last = static_cast<long long>(text.size()) - static_cast<long long>(pattern.size()) + 1;
    if (start < 1) start = 1;
    if (start > last) return 0;
    for (long long pos = start; pos <= last; ++pos) {
        const char* t = text.data() + pos - 1;
        std::size_t i = 0;
        while (i < pattern.size() && Up(t[i]) == Up(pattern[i])) ++i;
        if (i == pattern.size()) return static_cast<int>(pos);
    }
    return 0;
}

bool IsInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Counts every byte after the sign, not only digits; a non-digit among them fails in the loop
    // below. Ten at most keeps the value within int64 before the range check.
    const std::size_t digits = text.size() - i;
    if (digits < 1 || digits > 10) return false;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    // Example: "-2147483648" gives 2147483648, whose negation equals INT_MIN and passes, while
    // "2147483648" exceeds INT_MAX and fails.
    return negative ? -value >= INT_MIN : value <= INT_MAX;
}

int ToIntDef(std::string_view text, int fallback) {
    if (!IsInteger(text)) return fallback;
    // IsInteger has accepted the text, so at least one digit follows the blanks and sign, and
    // these reads stay within it.
    std::size_t i = 0;
    while (text[i] == ' ') ++i;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size(); ++i) value = value * 10 + (text[i] - '0');
    return static_cast<int>(negative ? -value : value);
}

std::string UrlEncode(std::string_view text, bool blanksAsPlus) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Reserves for the worst case, where every byte becomes a three-byte escape.
    out.reserve(text.size() * 3);
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ') {
            out += blanksAsPlus ? "+" : "%20";
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                   c == '-' || c == '.' || c == '_') {
            out += ch;
        } else {
            out += '%';
            // High nibble then low nibble in upper-case hex: the byte 0xE4 becomes "%E4".
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string UrlDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Fewer than two bytes after the percent sign, as with "%4" at the end, is also a bad
            // escape.
            if (i + 2 >= text.size()) {
                throw ConvertError("Invalid hex digit in URL");
            }
            const int hi = HexValue(text[i + 1]);
            const int lo = HexValue(text[i + 2]);
            if (hi < 0 || lo < 0) throw ConvertError("Invalid hex digit in URL");
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else if (c == '+') {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

std::string Trim(std::string_view text) {
    // Bytes 0x00 to 0x20 count as blank; bytes of 0x80 and above, as in UTF-8, are never removed.
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    return std::string(text.substr(b, e - b));
}

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(Up(c));
    return out;
}

std::string JoinLinesCrLf(std::string_view text) {
    std::string joined;
    // The reserve guesses about one added byte per 64 of text plus a final CR LF; longer output
    // only reallocates.
    joined.reserve(text.size() + text.size() / 64 + 2);
    ForEachLine(text, [&](std::string_view line) {
        joined.append(line);
        joined += "\r\n";
    });
    return joined;
}

} // namespace sorvex
