// The table-driven GB18030 encoder against iconv: every code point, and the UTF-8 byte
// sequences that are not characters, in both the lenient and the strict form.
#include "core/support/gbk.h"
#include "support/gbk_reference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace sorvex {
namespace {

std::string Hex(std::string_view bytes) {
    std::string out;
    char digits[4];
    for (const char c : bytes) {
        std::snprintf(digits, sizeof digits, "%02X ", static_cast<unsigned char>(c));
        out += digits;
    }
    return out;
}

std::string Utf8(std::uint32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// Counts the inputs on which either form differs from iconv and names the first few.
class Comparison {
public:
    bool Check(std::string_view utf8) {
        const bool lenient = Utf8ToGbk(utf8) == test::IconvUtf8ToGbk(utf8);
        const bool strict = Utf8ToGbkStrict(utf8) == test::IconvUtf8ToGbkStrict(utf8);
        if (lenient && strict) return true;
        if (++failures_ <= 10) {
            ADD_FAILURE() << (lenient ? "strict" : "lenient") << " form differs on " << Hex(utf8);
        }
        return false;
    }
    ~Comparison() { EXPECT_EQ(failures_, 0) << "inputs that encode unlike iconv"; }

private:
    int failures_ = 0;
};

// Every code point but the surrogates, 256 to a text with a letter between them (a
// character without a code must not swallow its neighbour); a text that differs is
// checked character by character to name the code point.
TEST(GbkEncoder, EveryCodePointMatchesIconv) {
    Comparison comparison;
    int characters = 0;
    for (std::uint32_t first = 0; first <= 0x10FFFF; first += 256) {
        std::string text;
        for (std::uint32_t cp = first; cp < first + 256; ++cp) {
            if (cp >= 0xD800 && cp <= 0xDFFF) continue;
            text += Utf8(cp);
            text += 'x';
            ++characters;
        }
        if (text.empty() || comparison.Check(text)) continue;
        for (std::uint32_t cp = first; cp < first + 256; ++cp) {
            if (cp < 0xD800 || cp > 0xDFFF) comparison.Check(Utf8(cp));
        }
    }
    EXPECT_EQ(characters, 0x110000 - 0x800);
}

// Bytes that are no character: stray continuation bytes, cut sequences, overlong forms,
// surrogates, code points past U+10FFFF and bytes that never start a sequence, alone and
// between characters.
TEST(GbkEncoder, BrokenUtf8MatchesIconv) {
    Comparison comparison;
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
        const std::string byte(1, static_cast<char>(b));
        comparison.Check(byte);
        comparison.Check("中" + byte + "文");
        comparison.Check(byte + "\x80");
        comparison.Check(byte + "\xBF" "a");
        comparison.Check(byte + "\x80\x80\x80");
    }
    for (const char* bytes : {
             "\xC0\xAF", "\xC1\xBF", "\xE0\x80\xAF", "\xE0\x9F\xBF", "\xF0\x8F\xBF\xBF",
             "\xED\xA0\x80", "\xED\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80",
             "\xE4\xB8", "\xF0\x9F\x98", "\xE4" "a\xB8\xAD", "\xFE\xFF", "\xEF\xBF\xBD",
         }) {
        comparison.Check(bytes);
        comparison.Check(std::string("文") + bytes + "字");
    }
}

// Characters of every UTF-8 length side by side; U+20087 has a two-byte and a four-byte
// code and takes the two-byte one. Decoding gives the text back.
TEST(GbkEncoder, MixedTextRoundTrips) {
    const std::string text = "a中\u00B7\u20AC😀𠂇 ￥\u0080z";
    const std::string gbk = Utf8ToGbk(text);
    EXPECT_EQ(gbk, test::IconvUtf8ToGbk(text));
    EXPECT_EQ(GbkToUtf8(gbk), text);
}

} // namespace
} // namespace sorvex
