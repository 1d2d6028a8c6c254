#include "core/support/date_time.h"
#include "core/support/gbk.h"
#include "core/support/regex.h"
#include "core/support/errors.h"

#include <gtest/gtest.h>

namespace sorvex {
namespace {

TEST(Gbk, RoundTripsChineseText) {
    const std::string text = "汽车用品 男装 芝麻糊 abc";
    const std::string gbk = Utf8ToGbk(text);
    EXPECT_EQ(gbk.substr(0, 4), "\xC6\xFB\xB3\xB5"); // 汽车 in GBK
    EXPECT_EQ(GbkToUtf8(gbk), text);
    EXPECT_EQ(GbkToUtf8Strict(gbk).value_or(""), text);
}

TEST(Gbk, CharactersOutsideGbkSurviveAsFourByteCodes) {
    // U+00C4 and an emoji have no GBK code: they must still come back unchanged.
    const std::string text = "\xC3\x84-\xF0\x9F\x98\x80";
    const std::string encoded = Utf8ToGbk(text);
    EXPECT_NE(encoded.find('-'), std::string::npos);
    EXPECT_EQ(encoded.find('?'), std::string::npos);
    EXPECT_EQ(GbkToUtf8(encoded), text);
}

TEST(Gbk, InvalidInputPolicy) {
    // A lone lead byte and the byte 0xFF are not GBK: U+FFFD for display, nothing when strict.
    EXPECT_EQ(GbkToUtf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(GbkToUtf8("ab\xC6"), "ab\xEF\xBF\xBD");
    EXPECT_FALSE(GbkToUtf8Strict("a\xFF").has_value());
    // Invalid UTF-8 to encode: "?" when lenient, nothing when strict.
    EXPECT_EQ(Utf8ToGbk("a\xC3" "b"), "a?b");
    EXPECT_FALSE(Utf8ToGbkStrict("a\xC3" "b").has_value());
    // Each byte that starts no valid sequence becomes one U+FFFD.
    EXPECT_EQ(SanitizeUtf8("x\xE4\xB8y"), "x\xEF\xBF\xBD\xEF\xBF\xBDy");
}

TEST(Gbk, DecodesByDeclaredCharset) {
    const std::string utf8 = "汽车";
    EXPECT_EQ(DecodeToUtf8(Utf8ToGbk(utf8), "GBK"), utf8);
    EXPECT_EQ(DecodeToUtf8(Utf8ToGbk(utf8), "gb2312"), utf8);
    EXPECT_EQ(DecodeToUtf8(Utf8ToGbk(utf8), ""), utf8);
    EXPECT_EQ(DecodeToUtf8(utf8, "UTF-8"), utf8);
}

TEST(DateTime, TextFormRoundTrips) {
    struct Case { const char* text; double value; };
    const Case cases[] = {
        {"1899-12-30 00:00:00:000", 0.0},
        {"1900-01-01 12:00:00:000", 2.5},
        {"2014-11-17 00:00:00:000", 41960.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateTimeToText(c.value), c.text);
        ASSERT_TRUE(TextToDateTime(c.text).has_value()) << c.text;
        EXPECT_DOUBLE_EQ(*TextToDateTime(c.text), c.value);
    }
    const TDateTime t = EncodeDateTime({2024, 2, 29, 23, 59, 59, 999});
    EXPECT_EQ(DateTimeToText(t), "2024-02-29 23:59:59:999");
    EXPECT_EQ(DateToText(t), "2024-02-29");
    EXPECT_EQ(DateTimeToText(*TextToDateTime("2024-02-29 23:59:59:999")), "2024-02-29 23:59:59:999");
}

TEST(DateTime, RejectsMalformedText) {
    for (const char* bad : {"", "2023-02-29", "2024-13-01", "2024-01-01 24:00:00", "2024-1-01",
                            "2024-01-01 00:00:00:0000", "abcd-ef-gh"}) {
        EXPECT_FALSE(TextToDateTime(bad).has_value()) << bad;
    }
}

TEST(DateTime, NowIsTodayPlusTimeOfDay) {
    const TDateTime now = NowDateTime();
    EXPECT_GE(now, TodayDate());
    EXPECT_LT(now - TodayDate(), 1.0);
    EXPECT_EQ(DateTimeToText(now).size(), 23u);
}

TEST(MatchFirstGroup, PerlStyle) {
    EXPECT_EQ(MatchFirstGroup("a(b+)", "abbbc"), "bbb");
    EXPECT_EQ(MatchFirstGroup("a(b+?)", "abbbc"), "b");
    EXPECT_EQ(MatchFirstGroup("(?i)X(.)Y", "ax\nyb"), "\n");   // dot takes line breaks
    EXPECT_EQ(MatchFirstGroup("X(.)Y", "ax\nyb"), "");          // case-sensitive by default
    EXPECT_EQ(MatchFirstGroup("a(x)?b", "ab"), "");             // group took no part
    EXPECT_EQ(MatchFirstGroup("^a(.*)z$", "a1\nz\n"), "");     // $ only at the very end
    EXPECT_EQ(MatchFirstGroup("(?i)g_page_config = ({.*?});", "G_PAGE_CONFIG = {\"a\":1};x};"),
              "{\"a\":1}");
    EXPECT_THROW(MatchFirstGroup("a(b", "ab"), RegexError);
}

TEST(MatchFirstGroup, SurvivesInvalidUtf8Subject) {
    EXPECT_EQ(MatchFirstGroup("id=(\\d+)", "\xFF\xFE id=42 \xC3"), "42");
}

} // namespace
} // namespace sorvex

namespace sorvex {
namespace {

TEST(Gbk, FastAndWholeDecodingAgree) {
    // Trail bytes in the ASCII range ("@" and "\\" here) must not split a character.
    const std::string cases[] = {
        "<p>\xC4\xD0</p>", "\x81\x40x\x95\x5C" "y", "a\x81\x30\x81\x30" "b", "\xC4\xD0",
    };
    for (const auto& gbk : cases) {
        const auto whole = GbkToUtf8Strict(gbk);
        ASSERT_TRUE(whole.has_value());
        EXPECT_EQ(GbkToUtf8(gbk), *whole);
    }
}

} // namespace
} // namespace sorvex
