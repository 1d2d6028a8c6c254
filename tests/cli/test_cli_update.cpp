// sorvex-cli update and --version: the same client as the window, one JSON line per
// notification, against the fake server.
#include "cli/cli_runner.h"
#include "support/fake_market.h"
#include "support/market_settings.h"
#include "support/temp_dir.h"
#include "support/update_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace sorvex::test {
namespace {

// The version must be four dot-separated numbers, and --version prints it after "sorvex-cli " on
// one line.
TEST(CliVersion, PrintsTheProjectVersion) {
    const CliResult result = RunCli({"--version"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, std::string("sorvex-cli ") + SORVEX_VERSION + "\n");
    EXPECT_TRUE(std::regex_match(std::string(SORVEX_VERSION), std::regex(R"(\d+\.\d+\.\d+\.\d+)")));
}

// The settings from MarketSettings alone lead update to report the skip on one line. The run sends
// no request to the server and creates no "temp" entry.
TEST(CliUpdate, WithoutAnAddressNothingIsRequested) {
    FakeMarket server;
    TempDir dir;
    dir.WriteFile("sorvex.ini", MarketSettings(server));
    dir.WriteFile("sorvex", "program v1");
    const CliResult result = RunCli({"--dir", dir.path(), "update", "--program", "sorvex"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "{\"skipped\":\"no update address\"}\n");
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_FALSE(std::filesystem::exists(dir.file("temp")));
}

// A release with two files is published and signed by the same signer the settings name, so
// verification passes. --check only reports; the run without it replaces both files.
TEST(CliUpdate, ChecksThenAppliesASignedRelease) {
    UpdateSigner signer;
    FakeMarket server;
    TempDir dir;
    dir.WriteFile("sorvex", "program v1");
    dir.WriteFile("readme.txt", "readme v1");
    const std::string base = PublishRelease(
        server, signer,
        {{"sorvex", "program v2", true, ""}, {"readme.txt", "readme v2", false, ""}});
    dir.WriteFile("sorvex.ini", UpdateSettings(server, base, signer));

    const CliResult check =
        RunCli({"--dir", dir.path(), "update", "--check", "--program", "sorvex"});
    ASSERT_EQ(check.exitCode, 0) << check.err;
    // The four notification lines are compared exactly as printed, including the codes and values,
    // and the file lines follow the release order.
    EXPECT_EQ(
        Lines(check.out),
        (std::vector<std::string>{R"({"code":"0x04000000","value":0,"text":""})",
                                  R"({"code":"0x02000001","value":10,"text":"sorvex"})",
                                  R"({"code":"0x02000001","value":9,"text":"readme.txt"})",
                                  R"({"code":"0x0F000000","value":234881024,"text":"restart"})"}));
    // A check run leaves the installed files untouched.
    EXPECT_EQ(dir.ReadFile("readme.txt"), "readme v1");

    const CliResult apply = RunCli({"--dir", dir.path(), "update", "--program", "sorvex"});
    ASSERT_EQ(apply.exitCode, 0) << apply.err;
    const auto lines = Lines(apply.out);
    // Apply prints five lines. Only the two per-file lines, in release order, and the final line
    // reporting "swapped":true are pinned here.
    ASSERT_EQ(lines.size(), 5u) << apply.out;
    EXPECT_EQ(lines[1], R"({"code":"0x02000004","value":1,"text":"sorvex"})");
    EXPECT_EQ(lines[2], R"({"code":"0x02000004","value":2,"text":"readme.txt"})");
    EXPECT_NE(lines[4].find(R"("swapped":true)"), std::string::npos);
    EXPECT_EQ(dir.ReadFile("sorvex"), "program v2");
    EXPECT_EQ(dir.ReadFile("readme.txt"), "readme v2");
    // After the swap, no staged "sorvex.update" file is left beside the program.
    EXPECT_FALSE(std::filesystem::exists(dir.file("sorvex.update")));
}

// A verified file that cannot be put in place leaves the program not updated: the run must
// say so instead of passing for a successful update.
TEST(CliUpdate, AFileThatCannotBePutInPlaceFails) {
    UpdateSigner signer;
    FakeMarket server;
    TempDir dir;
    dir.WriteFile("sorvex", "program v1");
    dir.WriteFile("notes.txt", "notes v1");
    // A folder where the release has a file: no rename can replace it.
    std::filesystem::create_directories(dir.file("readme.txt"));
    // A file inside the folder keeps it non-empty.
    dir.WriteFile("readme.txt/keep", "");
    const std::string base = PublishRelease(
        server, signer,
        {{"readme.txt", "readme v2", false, ""}, {"notes.txt", "notes v2", false, ""}});
    dir.WriteFile("sorvex.ini", UpdateSettings(server, base, signer));

    // The run exits with code 1, and stderr names the file that could not be placed.
    const CliResult result = RunCli({"--dir", dir.path(), "update", "--program", "sorvex"});
    EXPECT_EQ(result.exitCode, 1) << result.out;
    EXPECT_NE(result.err.find("readme.txt"), std::string::npos) << result.err;
    // The other file still went in.
    EXPECT_EQ(dir.ReadFile("notes.txt"), "notes v2");
    // The folder is left as it was.
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("readme.txt")));
}

// The release is signed by a different key from the one the settings trust. The run ends with a
// bad-signature notification and exit code 1. The program file is unchanged, and no request
// reaches the release's file path.
TEST(CliUpdate, BadSignatureFailsAndCopiesNothing) {
    UpdateSigner signer;
    UpdateSigner forger;
    FakeMarket server;
    TempDir dir;
    dir.WriteFile("sorvex", "program v1");
    const std::string base = PublishRelease(server, forger, {{"sorvex", "evil", true, ""}});
    dir.WriteFile("sorvex.ini", UpdateSettings(server, base, signer));
    const CliResult result = RunCli({"--dir", dir.path(), "update", "--program", "sorvex"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(Lines(result.out).back(),
              R"({"code":"0x0F000000","value":218103810,"text":"bad-signature"})");
    EXPECT_EQ(dir.ReadFile("sorvex"), "program v1");
    EXPECT_TRUE(server.RequestsTo("/update/sorvex").empty());
}

} // namespace
} // namespace sorvex::test
