// Byte-text helpers: ASCII-only case folding, integer check, percent-encoding, lines.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex {

// True when both texts are equal without regard to ASCII letter case.
bool TextEquals(std::string_view a, std::string_view b);

// 1-based position of the first case-insensitive occurrence of pattern in text at or
// after start (1-based), or 0.
int TextPosFrom(std::string_view pattern, std::string_view text, int start);

// True for a valid 32-bit signed integer: leading blanks (0x20), optional sign,
// one to ten digits and nothing else.
bool IsInteger(std::string_view text);

// Value of an IsInteger text; fallback when the text is not one.
int ToIntDef(std::string_view text, int fallback);

// Percent-encodes every byte except A-Z a-z 0-9 - . _ ; a blank becomes "+" when
// blanksAsPlus is set, else "%20".
std::string UrlEncode(std::string_view text, bool blanksAsPlus);

// Decodes "%XX" and "+". Throws ConvertError("Invalid hex digit in URL") on a bad escape.
std::string UrlDecode(std::string_view text);

// Removes leading and trailing bytes at or below the blank (control characters too).
std::string Trim(std::string_view text);

// ASCII-only case changes; every other byte stays as it is.
std::string LowerAscii(std::string_view text);
std::string UpperAscii(std::string_view text);

// True when no byte is 0x80 or above: the text reads the same in every charset the
// program meets.
bool IsAscii(std::string_view text);

// The parts with separator between each two.
std::string Join(const std::vector<std::string>& parts, std::string_view separator);

namespace detail {
// The first c in [from, end), or end.
inline const char* FindByte(const char* from, const char* end, char c) {
    const void* hit = std::memchr(from, c, static_cast<std::size_t>(end - from));
    return hit != nullptr ? static_cast<const char*>(hit) : end;
}
} // namespace detail

// Calls line(text) for each line of text, without its end: CR, LF and CR LF end a line,
// and a final line end adds no empty line.
// The next LF and the next CR are each looked for with memchr only once the line start
// has passed the last one found, so every byte is read once per kind of end (a search for
// either of two bytes calls memchr once per byte, most of a page's parse).
template <typename F> void ForEachLine(std::string_view text, F&& line) {
    if (text.empty()) return;
    const char* p = text.data();
    const char* const end = p + text.size();
    const char* lf = detail::FindByte(p, end, '\n');
    const char* cr = detail::FindByte(p, end, '\r');
    while (p < end) {
        if (lf < p) lf = detail::FindByte(p, end, '\n');
        if (cr < p) cr = detail::FindByte(p, end, '\r');
        const char* const stop = lf < cr ? lf : cr;
        line(std::string_view(p, static_cast<std::size_t>(stop - p)));
        if (stop == end) return;
        p = stop + (stop == cr && stop + 1 == lf ? 2 : 1);
    }
}

// The lines of a text as a list of lines holds them (see ForEachLine).
std::vector<std::string> TextLines(std::string_view text);

// Joins the lines of a text, each ended by CR LF (CR, LF and CR LF all end a line).
std::string JoinLinesCrLf(std::string_view text);

} // namespace sorvex
