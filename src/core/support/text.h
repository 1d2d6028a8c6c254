// Byte-text helpers: ASCII-only case folding, integer check, percent-encoding.
#pragma once

#include <string>
#include <string_view>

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

// Joins the lines of a text, each ended by CR LF (CR, LF and CR LF all end a line).
std::string JoinLinesCrLf(std::string_view text);

} // namespace sorvex
