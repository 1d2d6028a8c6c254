/*
 * Checks the MD5 code in three ways. Known message digests go through MD5Bytes and MD5Hex. An MD5
 * fed in uneven pieces is compared with one-shot hashing. MD5File on random files is compared with
 * the system md5sum tool. It also checks that a missing file yields no digest and that hex output
 * is upper case.
 */
#include "core/support/md5.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>

namespace sorvex {
namespace {

TEST(MD5, Rfc1321TestSuite) {
    struct Case { const char* message; const char* digest; };
    const Case cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& c : cases) EXPECT_EQ(MD5Hex(MD5Bytes(c.message)), c.digest) << c.message;
}

TEST(MD5, PiecewiseUpdatesEqualOneUpdate) {
    std::string data(10000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + 3);
    MD5 md5;
    // After the first piece of 1 byte, the size becomes step % 97 + 13, which stays between 13 and
    // 109 (1, 14, 27, ...). Pieces therefore end at many offsets inside 64-byte blocks. std::min
    // clips the last piece to what is left.
    for (std::size_t pos = 0, step = 1; pos < data.size(); pos += step, step = step % 97 + 13) {
        md5.Update(data.data() + pos, std::min(step, data.size() - pos));
    }
    EXPECT_EQ(md5.Final(), MD5Bytes(data));
}

// Keeps the first 32 characters of md5sum's output line, which are the hex digest, and upper-cases
// them to compare with MD5Hex. If the pipe or the read fails, it returns an empty string, and the
// comparison then fails.
std::string Md5sumOf(const std::string& path) {
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(("md5sum '" + path + "'").c_str(), "r"),
                                                  &pclose);
    char buffer[64] = {};
    if (!pipe || !fgets(buffer, sizeof buffer, pipe.get())) return "";
    std::string hex(buffer, 32);
    for (char& c : hex) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return hex;
}

TEST(MD5File, MatchesMd5sumAcrossBlockBoundaries) {
    test::TempDir dir;
    std::mt19937 random(42);
    // 55 and 56 sit on either side of where the 8-byte length no longer fits after the padding in
    // one block. 63, 64 and the 4096 neighbours probe block and buffer edges, and the last size
    // spans many reads.
    for (std::size_t size : {0u, 1u, 55u, 56u, 63u, 64u, 4095u, 4096u, 4097u, 3u * 1024 * 1024 + 5}) {
        std::string content(size, '\0');
        for (char& c : content) c = static_cast<char>(random());
        const std::string name = "f" + std::to_string(size);
        dir.WriteFile(name, content);
        const auto digest = MD5File(dir.file(name));
        ASSERT_TRUE(digest.has_value()) << size;
        EXPECT_EQ(MD5Hex(*digest), Md5sumOf(dir.file(name))) << size;
    }
}

TEST(MD5File, MissingFileFails) {
    test::TempDir dir;
    EXPECT_FALSE(MD5File(dir.file("absent")).has_value());
}

TEST(MD5Hex, UpperCaseOnly) {
    TMD5Digest digest{};
    // Every byte here starts with a letter digit (A0, A3, A6, ...), so any lower-case output would
    // show. The first two bytes give "A0A3".
    for (int i = 0; i < 16; ++i) digest[i] = static_cast<std::uint8_t>(0xA0 + i * 3);
    const std::string hex = MD5Hex(digest);
    EXPECT_EQ(hex.size(), 32u);
    EXPECT_EQ(hex.find_first_of("abcdef"), std::string::npos);
    EXPECT_EQ(hex.substr(0, 4), "A0A3");
}

} // namespace
} // namespace sorvex
