// The table-driven GBK/GB18030 decoder against iconv over the whole code space, in both
// the lenient and the strict form.
#include "core/net/body_text.h"
#include "core/support/gbk.h"
#include "support/gbk_reference.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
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

// Counts the inputs on which either form differs from iconv and names the first few, so a
// wrong table shows as a short list instead of a million lines.
class Comparison {
public:
    void Check(std::string_view bytes) {
        const bool lenient = GbkToUtf8(bytes) == test::IconvGbkToUtf8(bytes);
        const bool strict = GbkToUtf8Strict(bytes) == test::IconvGbkToUtf8Strict(bytes);
        if (lenient && strict) return;
        if (++failures_ <= 10) {
            ADD_FAILURE() << (lenient ? "strict" : "lenient") << " form differs on " << Hex(bytes);
        }
    }
    ~Comparison() { EXPECT_EQ(failures_, 0) << "inputs that decode unlike iconv"; }

private:
    int failures_ = 0;
};

std::string Bytes(std::initializer_list<unsigned> values) {
    std::string out;
    for (const unsigned v : values)
        out += static_cast<char>(v);
    return out;
}

TEST(GbkDecoder, EverySingleByteMatchesIconv) {
    Comparison comparison;
    for (unsigned b = 0; b <= 0xFF; ++b) {
        comparison.Check(Bytes({b}));
        comparison.Check(Bytes({'a', b, 'z'}));
    }
}

TEST(GbkDecoder, EveryLeadWithEveryTrailMatchesIconv) {
    Comparison comparison;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0; trail <= 0xFF; ++trail) {
            comparison.Check(Bytes({lead, trail}));
            comparison.Check(Bytes({lead, trail, 'x'}));
        }
    }
}

// Three bytes of a four-byte code, at the end of the text or before ASCII.
TEST(GbkDecoder, CutFourByteCodesMatchIconv) {
    Comparison comparison;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned digit = 0x30; digit <= 0x39; ++digit) {
            for (unsigned third = 0; third <= 0xFF; ++third) {
                comparison.Check(Bytes({lead, digit, third}));
                comparison.Check(Bytes({lead, digit, third, ' '}));
            }
        }
    }
}

TEST(GbkDecoder, WholeFourByteSpaceMatchesIconv) {
    Comparison comparison;
    for (unsigned b1 = 0x81; b1 <= 0xFE; ++b1) {
        for (unsigned b2 = 0x30; b2 <= 0x39; ++b2) {
            // Each code alone, then all 1260 codes with these two first bytes in one text,
            // a space after each so that a bad code cannot run into the next one.
            std::string all;
            for (unsigned b3 = 0x81; b3 <= 0xFE; ++b3) {
                for (unsigned b4 = 0x30; b4 <= 0x39; ++b4) {
                    const std::string code = Bytes({b1, b2, b3, b4});
                    comparison.Check(code);
                    all += code + ' ';
                }
            }
            EXPECT_TRUE(GbkToUtf8(all) == test::IconvGbkToUtf8(all))
                << "codes starting " << Hex(all.substr(0, 2));
        }
    }
}

TEST(GbkDecoder, RealPagesDecodeAsIconvDoes) {
    int pages = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(test::TestDataPath("real-pages"))) {
        const std::string name = entry.path().filename().string();
        if (name.find("-gbk.") == std::string::npos) continue;
        ++pages;
        const std::string body = test::ReadWholeFile(entry.path().string());
        EXPECT_EQ(DecodePageBody(body, "gbk"), test::IconvGbkToUtf8(body)) << name;
    }
    EXPECT_GE(pages, 3);
}

} // namespace
} // namespace sorvex
