/*
 * Pins down the text helpers with tables of inputs and expected results: case-insensitive equality
 * that folds only ASCII letters, a 1-based substring search from a given position, 32-bit integer
 * parsing, percent-encoding in both directions, and splitting text into lines. Each table loop
 * tags a mismatch with its input, so a failure names the case that broke. The last test checks
 * TextLines against a reference walk on every short text built from 'a', CR and LF.
 */
#include "core/support/text.h"
#include "core/support/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvex {
namespace {

TEST(TextEquals, FoldsAsciiOnly) {
    struct Case { const char* a; const char* b; bool equal; };
    const Case cases[] = {
        {"Abc", "aBC", true},
        {"abc", "abcd", false},
        {"", "", true},
        {"", "a", false},
        {"店铺", "店铺", true},
        // Two characters whose UTF-8 bytes differ are never folded together.
        {"\xE5\x95\x8A", "\xE5\x95\x8B", false},
        {"[", "{", false},
    };
    // Folding is byte-wise ASCII: '[' and '{' differ by the same bit as 'A' and 'a' yet must stay
    // unequal, so only letters may be folded.
    for (const auto& c : cases) {
        EXPECT_EQ(TextEquals(c.a, c.b), c.equal) << c.a << " vs " << c.b;
    }
}

TEST(TextPosFrom, FindsFromStart) {
    // Positions are 1-based and 0 means not found: "bc" first starts at 2 in "abcbc", and starting
    // from 3 skips it to find the one at 4.
    EXPECT_EQ(TextPosFrom("Bc", "abcbc", 1), 2);
    EXPECT_EQ(TextPosFrom("Bc", "abcbc", 3), 4);
    EXPECT_EQ(TextPosFrom("Bc", "abcbc", 5), 0);
    // An empty needle is never found, and neither is a needle longer than the text.
    EXPECT_EQ(TextPosFrom("", "abc", 1), 0);
    EXPECT_EQ(TextPosFrom("a", "", 1), 0);
    EXPECT_EQ(TextPosFrom("abcd", "abc", 1), 0);
}

TEST(IsInteger, AcceptsOnly32BitIntegers) {
    struct Case { const char* text; bool ok; };
    const Case cases[] = {
        {"2147483647", true}, {"-2147483648", true}, {"  12", true}, {"+7", true},
        {"2147483648", false}, {"-2147483649", false}, {"12 ", false}, {"+", false},
        {"00000000001", false}, {"", false}, {"1a", false}, {"\t1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsInteger(c.text), c.ok) << '"' << c.text << '"';
    // ToIntDef returns the parsed value, or the given default (7 here) when the text is not an
    // integer.
    EXPECT_EQ(ToIntDef("  -12", 0), -12);
    EXPECT_EQ(ToIntDef("x", 7), 7);
}

TEST(UrlEncode, EncodesBytes) {
    // The flag picks '+' or "%20" for a space; '~' is escaped under either flag, a literal '+' is
    // escaped, and each byte of a multibyte character is escaped on its own.
    EXPECT_EQ(UrlEncode("a b~c", true), "a+b%7Ec");
    EXPECT_EQ(UrlEncode("a b~c", false), "a%20b%7Ec");
    EXPECT_EQ(UrlEncode("A-z.0_9+", true), "A-z.0_9%2B");
    EXPECT_EQ(UrlEncode("\xC6\xFB", true), "%C6%FB");
}

TEST(UrlDecode, DecodesAndRejectsBadEscapes) {
    EXPECT_EQ(UrlDecode("a%41+b"), "aA b");
    EXPECT_EQ(UrlDecode("%c6%FB"), "\xC6\xFB");
    // Each bad input has a '%' that is not followed by two hex digits, either cut off at the end
    // or with a non-hex character in either place; every one must throw ConvertError with exactly
    // this message.
    for (const char* bad : {"abc%", "a%4", "%4G", "%G4"}) {
        try {
            UrlDecode(bad);
            ADD_FAILURE() << bad << " decoded";
        } catch (const ConvertError& e) {
            EXPECT_STREQ(e.what(), "Invalid hex digit in URL");
        }
    }
}

TEST(TextLines, EndsALineAtCrOrLfOrCrLf) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* text;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"a\n\rb", {"a", "", "b"}}, // LF then CR: two line ends, not one
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextLines(c.text), c.lines) << c.text;
}

// Every text of up to eight characters from "a", CR and LF against a plain walk that
// looks at one character at a time: the line ends are found ahead of the line start and
// remembered, so a fault shows where a CR and an LF follow each other in some order.
TEST(TextLines, MatchesACharacterWalkOnEveryShortText) {
    // Reference splitter: any CR or LF ends the current line, a CR directly followed by LF is
    // taken as one end, and a trailing piece with no line end is kept only if it is not empty.
    const auto walk = [](const std::string& text) {
        std::vector<std::string> lines;
        std::string current;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\r' && text[i] != '\n') {
                current += text[i];
                continue;
            }
            lines.push_back(current);
            current.clear();
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        }
        if (!current.empty()) lines.push_back(current);
        return lines;
    };
    const char alphabet[] = {'a', '\r', '\n'};
    int texts = 0;
    // Lengths 0 to 8 over three characters give 3^0 + 3^1 + … + 3^8 = 9841 texts, which the count
    // at the end confirms so the loop cannot quietly test fewer.
    for (int length = 0; length <= 8; ++length) {
        int combinations = 1;
        for (int i = 0; i < length; ++i)
            combinations *= 3;
        for (int n = 0; n < combinations; ++n) {
            std::string text;
            // The base-3 digits of n, least significant first, pick the characters: n = 5 at
            // length 2 has digits 2 then 1, giving LF then CR.
            for (int i = 0, rest = n; i < length; ++i, rest /= 3)
                text += alphabet[rest % 3];
            // ASSERT stops at the first mismatch instead of reporting thousands, and PrintToString
            // shows the CR and LF characters readably.
            ASSERT_EQ(TextLines(text), walk(text)) << testing::PrintToString(text);
            ++texts;
        }
    }
    EXPECT_EQ(texts, 9841);
}

} // namespace
} // namespace sorvex
