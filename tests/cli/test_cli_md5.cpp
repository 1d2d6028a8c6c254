/*
 * Checks sorvex-cli md5 against the md5sum tool: each file gets md5sum's line with the digest
 * upper-cased, and a file that cannot be read is named on stderr and fails the run while the files
 * after it are still printed.
 */
#include "cli/cli_runner.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace sorvex::test {
namespace {

std::string Md5sumLine(const std::string& path) {
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(("md5sum '" + path + "'").c_str(), "r"),
                                                  &pclose);
    char buffer[4096] = {};
    // An empty string on a failed popen or on no output makes the comparison fail rather than
    // crash.
    if (!pipe || !fgets(buffer, sizeof buffer, pipe.get())) return "";
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    // Only the 32 digest characters change case; the path keeps its own.
    for (std::size_t i = 0; i < 32 && i < line.size(); ++i) {
        line[i] = static_cast<char>(toupper(static_cast<unsigned char>(line[i])));
    }
    return line;
}

TEST(CliMd5, PrintsTheSameLinesAsMd5sumInUpperCase) {
    TempDir dir;
    dir.WriteFile("empty", "");
    dir.WriteFile("page.html", std::string(5000, 'x') + "汽车用品");
    const CliResult result = RunCli({"md5", dir.file("empty"), dir.file("page.html")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], Md5sumLine(dir.file("empty")));
    EXPECT_EQ(lines[1], Md5sumLine(dir.file("page.html")));
}

TEST(CliMd5, UnreadableFileIsReportedAndFails) {
    TempDir dir;
    dir.WriteFile("a", "abc");
    const CliResult result = RunCli({"md5", dir.file("missing"), dir.file("a")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("missing"), std::string::npos);
    EXPECT_EQ(result.out, "900150983CD24FB0D6963F7D28E17F72  " + dir.file("a") + "\n");
}

} // namespace
} // namespace sorvex::test
