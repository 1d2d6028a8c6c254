// The update client against the fake server: the signed list, the local file list, the
// downloads into temp/ and copying them into the program directory.
#include "core/platform/settings.h"
#include "core/support/gbk.h"
#include "core/support/md5.h"
#include "core/support/product.h"
#include "core/support/run_host.h"
#include "core/update/file_utils.h"
#include "core/update/update_list.h"
#include "core/update/updater.h"
#include "support/fake_market.h"
#include "support/temp_dir.h"
#include "support/update_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sys/stat.h>

namespace sorvex {
namespace {

namespace fs = std::filesystem;
using test::FakeMarket;
using test::ReleaseFile;
using test::TempDir;
using test::UpdateSigner;

// The program file's name; sorvex.update, sorvex.temp and the local list's entries are derived
// from it.
constexpr const char* kProgram = "sorvex";

// Creates the parent folders first so nested paths such as help/readme.txt can be written.
void Put(const TempDir& dir, const std::string& relative, const std::string& bytes) {
    fs::create_directories(fs::path(dir.file(relative)).parent_path());
    dir.WriteFile(relative, bytes);
}

// Maps each regular file below root, keyed by its path with root's characters cut off, to its
// content, so two calls can be compared to show that nothing changed.
std::map<std::string, std::string> FilesBelow(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files[entry.path().string().substr(root.size())] =
                test::ReadWholeFile(entry.path().string());
        }
    }
    return files;
}

// A program directory with an old release installed.
struct Installed {
    TempDir dir;
    // The old release: the program, a help file, and a database file that an update must leave
    // alone.
    Installed() {
        Put(dir, kProgram, "program v1");
        Put(dir, "help/readme.txt", "readme v1");
        Put(dir, "ZoroVuzV3.db", "the seller's data");
    }
    // The list is fetched from listBase + "plist.txt" and checked with the given signer's public
    // key; a 3-second read timeout keeps a failing download from stalling a test.
    TUpdateJob Job(const std::string& listBase, const UpdateSigner& signer) const {
        TUpdateJob job;
        job.ProgramDir = dir.path();
        job.ProgramName = kProgram;
        job.ListUrl = listBase + "plist.txt";
        job.PublicKeyHex = signer.PublicKeyHex();
        job.ReadTimeoutMs = 3000;
        return job;
    }
};

struct Outcome {
    std::uint32_t result = 0;
    std::vector<UpdateNotice> notices;
};

// Runs one update check with a host that does nothing and collects every notice in the order it
// was sent, next to the result code.
Outcome Check(const TUpdateJob& job) {
    Outcome outcome;
    NullRunHost host;
    outcome.result = RunUpdateCheck(
        job, host, [&](const UpdateNotice& notice) { outcome.notices.push_back(notice); });
    return outcome;
}

TEST(UpdateList, ReadsEntriesAndRefusesUnsafePaths) {
    // Entries give path, content and executable flag; the parsed list records each file's MD5,
    // SHA-256 and size, checked below for the 3-byte content "abc".
    const std::string good = test::BuildUpdateList(
        {{"sorvex", "abc", true, ""}, {"help/说明.txt", "text", false, ""}}, "2.1.0.0");
    const auto list = ParseUpdateList(good);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->Version, "2.1.0.0");
    ASSERT_EQ(list->Files.size(), 2u);
    EXPECT_EQ(list->Files[0].Md5, MD5Hex(MD5Bytes("abc")));
    // The SHA-256 of "abc", the standard test vector.
    EXPECT_EQ(list->Files[0].Sha256,
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(list->Files[0].Size, 3u);
    EXPECT_TRUE(list->Files[0].Executable);
    EXPECT_EQ(list->Files[1].Path, "help/说明.txt");

    struct Case {
        const char* rule;
        std::string path;
    };
    // Each path here could leave the program directory or overwrite the program's own data or
    // working files; the database case is lowercase, so it is matched without regard to case
    // against ZoroVuzV3.db.
    const Case unsafe[] = {
        {"absolute", "/usr/bin/sorvex"},
        {"parent", "../sorvex"},
        {"parent inside", "help/../../x"},
        {"dot part", "./sorvex"},
        {"empty part", "help//x"},
        {"drive", "C:sorvex"},
        {"backslash", "help\\x"},
        {"nul", std::string("a\0b", 3)},
        {"control", "a\tb"},
        {"database", "zorovuzv3.db"},
        {"settings", "sorvex.ini"},
        {"working folder", "temp/flist.txt"},
    };
    for (const auto& c : unsafe) {
        EXPECT_FALSE(IsSafeUpdatePath(c.path)) << c.rule;
        // One unsafe entry among good ones is enough to reject the whole list.
        const auto text =
            test::BuildUpdateList({{"sorvex", "abc", true, ""}, {c.path, "x", false, ""}});
        EXPECT_FALSE(ParseUpdateList(text).has_value()) << c.rule;
    }

    const char* malformed[] = {
        "",
        "file 00 00 1 - a\n",               // no header
        "sorvex-update 2\n",                // unknown format
        "sorvex-update 1\nfile abc\n",      // short line
        "sorvex-update 1\nremove sorvex\n", // unknown entry
    };
    for (const char* text : malformed)
        EXPECT_FALSE(ParseUpdateList(text).has_value()) << text;
}

TEST(UpdateList, SignatureMustMatchTextAndKey) {
    UpdateSigner signer;
    UpdateSigner other;
    const std::string text = test::BuildUpdateList({{"sorvex", "abc", true, ""}});
    const std::string signature = signer.SignHex(text);
    EXPECT_TRUE(VerifyUpdateSignature(text, signature, signer.PublicKeyHex()));
    // Line breaks after the hex signature are tolerated, but any change to the text, the key, the
    // signature's length or its hex digits fails verification.
    EXPECT_TRUE(VerifyUpdateSignature(text, signature + "\r\n", signer.PublicKeyHex()));
    EXPECT_FALSE(VerifyUpdateSignature(text + " ", signature, signer.PublicKeyHex()));
    EXPECT_FALSE(VerifyUpdateSignature(text, signature, other.PublicKeyHex()));
    EXPECT_FALSE(VerifyUpdateSignature(text, signature.substr(2), signer.PublicKeyHex()));
    EXPECT_FALSE(VerifyUpdateSignature(text, "zz" + signature.substr(2), signer.PublicKeyHex()));
    // An empty key verifies nothing.
    EXPECT_FALSE(VerifyUpdateSignature(text, signature, ""));
}

TEST(Updater, LocalListNamesTheProgramTwiceAndNeverTheDatabase) {
    Installed installed;
    // The list goes to temp/flist.txt with "path = md5hex" lines under [Files]; the program is
    // listed under both its .temp and .update names with the running file's MD5.
    ASSERT_TRUE(WriteLocalFileList(installed.dir.path(), kProgram));
    const std::string list = installed.dir.ReadFile("temp/flist.txt");
    const std::string program = MD5Hex(MD5Bytes("program v1"));
    EXPECT_NE(list.find("[Files]"), std::string::npos);
    EXPECT_NE(list.find("sorvex.temp = " + program), std::string::npos) << list;
    EXPECT_NE(list.find("sorvex.update = " + program), std::string::npos) << list;
    EXPECT_NE(list.find("help/readme.txt = " + MD5Hex(MD5Bytes("readme v1"))), std::string::npos);
    EXPECT_EQ(list.find("ZoroVuzV3.db"), std::string::npos);
    EXPECT_EQ(list.find("sorvex = "), std::string::npos);
    // Without the program file there is nothing to compare with.
    fs::remove(installed.dir.file(kProgram));
    // Without the program file the list is not written and the call returns false.
    EXPECT_FALSE(WriteLocalFileList(installed.dir.path(), kProgram));
}

TEST(Updater, PrepareTakesTheListAddressAndClearsLeftovers) {
    TempDir dir;
    for (const char* leftover : {"sorvex.update", "sorvex.temp", "autopatch.log", "flist.txt"}) {
        dir.WriteFile(leftover, "old");
    }
    // A read-only leftover must still be removed.
    chmod(dir.file("flist.txt").c_str(), 0444);
    Settings settings;
    // With no list address configured the result is empty, but the leftovers are cleared all the
    // same.
    EXPECT_EQ(PrepareUpdate(dir.path(), kProgram, settings), "") << "no address: no request";
    for (const char* leftover : {"sorvex.update", "sorvex.temp", "autopatch.log", "flist.txt"}) {
        EXPECT_FALSE(fs::exists(dir.file(leftover))) << leftover;
    }
    settings.UpdateListUrl = "http://Example.COM/Sorvex/";
    // The configured base is lowercased whole, path included, and "plist.txt" is appended.
    EXPECT_EQ(PrepareUpdate(dir.path(), kProgram, settings), "http://example.com/sorvex/plist.txt");
    // An AutoPatch.ini in the program directory with a PlistUrl under [Update] takes precedence
    // over the settings.
    dir.WriteFile("AutoPatch.ini", "[Update]\nPlistUrl=http://Mirror.example/Up/\n");
    EXPECT_EQ(PrepareUpdate(dir.path(), kProgram, settings), "http://mirror.example/up/plist.txt");
}

TEST(Updater, ChangedFilesAreDownloadedVerifiedAndApplied) {
    UpdateSigner signer;
    FakeMarket server;
    Installed installed;
    const std::string base =
        test::PublishRelease(server, signer,
                             {{"sorvex", "program v1", true, ""}, // unchanged: never requested
                              {"help/readme.txt", "readme v2", false, ""},
                              {"tools/sorvex-cli", "cli v2", true, ""}});
    const Outcome outcome = Check(installed.Job(base, signer));
    ASSERT_EQ(outcome.result, kUpdateOk);
    // The notices run: checking, one FileUpdating per changed file in list order with the first
    // carrying value 1, then Finished with value 0.
    ASSERT_GE(outcome.notices.size(), 4u);
    EXPECT_EQ(outcome.notices.front().code, kNotifyChecking);
    EXPECT_EQ(outcome.notices[1].code, kNotifyFileUpdating);
    EXPECT_EQ(outcome.notices[1].value, 1);
    EXPECT_EQ(outcome.notices[1].text, "help/readme.txt");
    EXPECT_EQ(outcome.notices[2].text, "tools/sorvex-cli");
    EXPECT_EQ(outcome.notices.back().code, kNotifyFinished);
    EXPECT_EQ(outcome.notices.back().value, 0);
    // The unchanged program's address received no request.
    EXPECT_TRUE(server.RequestsTo("/update/sorvex").empty());

    // No restart question follows a plain update; UpdateFinished has copied the downloads into
    // place and removed temp/.
    EXPECT_FALSE(UpdateFinished(outcome.result, installed.dir.path(), kProgram).has_value());
    EXPECT_EQ(installed.dir.ReadFile("help/readme.txt"), "readme v2");
    EXPECT_EQ(installed.dir.ReadFile("tools/sorvex-cli"), "cli v2");
    // The executable flag from the list becomes the owner's execute bit on the copied file.
    EXPECT_NE(fs::status(installed.dir.file("tools/sorvex-cli")).permissions() &
                  fs::perms::owner_exec,
              fs::perms::none);
    EXPECT_EQ(installed.dir.ReadFile("ZoroVuzV3.db"), "the seller's data");
    // The database is untouched, and temp/ is gone once the copy has finished.
    EXPECT_FALSE(fs::exists(installed.dir.file("temp")));
}

// A release file may be larger than any result page: the page's 8 MiB cap is not its limit.
TEST(Updater, AFileLargerThanAPageIsStillDownloaded) {
    UpdateSigner signer;
    FakeMarket server;
    Installed installed;
    // 9 MiB plus 7 bytes, just over the 8 MiB page cap.
    const std::string big(9 * 1024 * 1024 + 7, 'x');
    const std::string base =
        test::PublishRelease(server, signer, {{"data/big.bin", big, false, ""}});
    const Outcome outcome = Check(installed.Job(base, signer));
    ASSERT_EQ(outcome.result, kUpdateOk);
    EXPECT_FALSE(UpdateFinished(outcome.result, installed.dir.path(), kProgram).has_value());
    EXPECT_EQ(installed.dir.ReadFile("data/big.bin").size(), big.size());
}

TEST(Updater, NewProgramFileAsksToRestartAndSwapsIn) {
    UpdateSigner signer;
    FakeMarket server;
    Installed installed;
    const std::string base =
        test::PublishRelease(server, signer, {{"sorvex", "program v2", true, ""}});
    const Outcome outcome = Check(installed.Job(base, signer));
    // A changed program cannot replace the running file, so the result asks for a restart and the
    // new program waits beside it as sorvex.update.
    ASSERT_EQ(outcome.result, kUpdateRestart);
    const auto question = UpdateFinished(outcome.result, installed.dir.path(), kProgram);
    ASSERT_TRUE(question.has_value());
    // With no msg.txt present, the question is the built-in RestartMessage.
    EXPECT_EQ(*question, RestartMessage());
    EXPECT_EQ(installed.dir.ReadFile(kProgram), "program v1") << "the running file stays";
    EXPECT_EQ(installed.dir.ReadFile("sorvex.update"), "program v2");

    // The message file is written by hand: UTF-8 (with or without a byte-order mark) or the
    // Chinese system's GBK; the question is UTF-8 text either way.
    for (const std::string& written :
         {std::string("请重启"), "\xEF\xBB\xBF" + std::string("请重启"), Utf8ToGbk("请重启")}) {
        installed.dir.WriteFile("msg.txt", written);
        EXPECT_EQ(UpdateFinished(kUpdateRestart, installed.dir.path(), kProgram), "请重启");
    }
    // SwapInUpdate moves sorvex.update over the program file, removing the .update name and
    // keeping the file executable.
    ASSERT_TRUE(SwapInUpdate(installed.dir.path(), kProgram));
    EXPECT_EQ(installed.dir.ReadFile(kProgram), "program v2");
    EXPECT_FALSE(fs::exists(installed.dir.file("sorvex.update")));
    EXPECT_NE(fs::status(installed.dir.file(kProgram)).permissions() & fs::perms::owner_exec,
              fs::perms::none);
    // A ".update" equal to the running program asks nothing.
    installed.dir.WriteFile("sorvex.update", "program v2");
    EXPECT_FALSE(UpdateFinished(kUpdateRestart, installed.dir.path(), kProgram).has_value());
}

TEST(Updater, ForgedOrUnsafeReleasesCopyNothing) {
    struct Case {
        const char* rule;
        std::vector<ReleaseFile> files;
        bool signWithOtherKey;
        std::string listText; // "" = built from the files
        std::uint32_t expected;
    };
    const std::vector<ReleaseFile> release = {{"help/readme.txt", "readme v2", false, ""},
                                              {"sorvex", "program v2", true, ""}};
    // Each case must fail before anything reaches the program directory: content that does not
    // match the list, a list signed with another key, or a signed list holding an entry that
    // leaves the directory.
    const Case cases[] = {
        {"tampered file",
         {{"help/readme.txt", "readme v2", false, ""},
          {"sorvex", "evil program", true, "program v2"}},
         false,
         "",
         kUpdateFileMismatch},
        {"bad signature", release, true, "", kUpdateBadSignature},
        {"traversal entry", release, false,
         test::BuildUpdateList(
             {{"help/readme.txt", "readme v2", false, ""}, {"../outside.txt", "x", false, ""}}),
         kUpdateBadList},
    };
    for (const auto& c : cases) {
        UpdateSigner signer;
        UpdateSigner forger;
        FakeMarket server;
        Installed installed;
        // A fresh signer, forger, server and installation for each case, so no case sees files
        // left by another.
        const std::string base = test::PublishRelease(server, c.signWithOtherKey ? forger : signer,
                                                      c.files, "/update/", c.listText);
        const auto before = FilesBelow(installed.dir.path());
        const Outcome outcome = Check(installed.Job(base, signer));
        EXPECT_EQ(outcome.result, c.expected) << c.rule;
        // Even a failed check ends with a Finished notice.
        EXPECT_EQ(outcome.notices.back().code, kNotifyFinished) << c.rule;
        EXPECT_FALSE(UpdateFinished(outcome.result, installed.dir.path(), kProgram).has_value());
        auto after = FilesBelow(installed.dir.path());
        // After a failure temp/ and its local list stay behind, so the files outside temp/ are
        // compared and must equal those before the check.
        EXPECT_TRUE(fs::exists(installed.dir.file("temp/flist.txt"))) << c.rule << ": temp/ stays";
        std::erase_if(after, [](const auto& file) { return file.first.rfind("temp/", 0) == 0; });
        EXPECT_EQ(after, before) << c.rule;
        // A download for the program never reaches temp/ when the check fails.
        EXPECT_FALSE(fs::exists(installed.dir.file("temp/sorvex.update"))) << c.rule;
        EXPECT_FALSE(
            fs::exists(fs::path(installed.dir.path()).parent_path().parent_path() / "outside.txt"));
    }
}

TEST(Updater, CheckOnlyReportsWithoutDownloading) {
    UpdateSigner signer;
    FakeMarket server;
    Installed installed;
    const std::string base = test::PublishRelease(
        server, signer,
        {{"sorvex", "program v2", true, ""}, {"help/readme.txt", "readme v1", false, ""}});
    TUpdateJob job = installed.Job(base, signer);
    // CheckOnly sends three notices, a FileDiffers only for the program since the readme matches,
    // and returns the restart result the program's change would need, without requesting the
    // program.
    job.CheckOnly = true;
    const Outcome outcome = Check(job);
    EXPECT_EQ(outcome.result, kUpdateRestart);
    ASSERT_EQ(outcome.notices.size(), 3u);
    EXPECT_EQ(outcome.notices[1].code, kNotifyFileDiffers);
    EXPECT_EQ(outcome.notices[1].text, "sorvex");
    EXPECT_TRUE(server.RequestsTo("/update/sorvex").empty());
}

TEST(Updater, HttpsListIsTrustedOnlyWithAVerifiedCertificate) {
    TempDir certDir;
    // A self-signed certificate in certDir serves the list over HTTPS; the job trusts it only when
    // CaFile names it.
    const test::FakeTls tls = test::MakeSelfSignedCertificate(certDir.path());
    for (const bool trusted : {true, false}) {
        UpdateSigner signer;
        FakeMarket server(test::FakeScenario{}, tls);
        Installed installed;
        const std::string base =
            test::PublishRelease(server, signer, {{"help/readme.txt", "readme v2", false, ""}});
        ASSERT_EQ(base.rfind("https://", 0), 0u);
        TUpdateJob job = installed.Job(base, signer);
        if (trusted) job.CaFile = tls.certFile;
        const Outcome outcome = Check(job);
        // Without the certificate the list cannot be fetched, giving NoList, and no file is
        // requested.
        EXPECT_EQ(outcome.result, trusted ? kUpdateOk : kUpdateNoList) << trusted;
        EXPECT_EQ(server.RequestsTo("/update/help/readme.txt").size(), trusted ? 1u : 0u);
    }
}

// Every file below root with its bytes and permission bits, links included as what they
// point to.
std::map<std::string, std::string> Snapshot(const std::string& root) {
    // Keys are paths with root's characters cut off; a link is recorded by its target without
    // being followed, and a file by its bytes and mode, so a replaced link or a changed mode shows
    // as a difference.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().string().substr(root.size());
        if (entry.is_symlink()) {
            files[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            files[name] = test::ReadWholeFile(entry.path().string()) + " mode " +
                          std::to_string(static_cast<int>(entry.status().permissions()));
        } else {
            files[name] = "folder";
        }
    }
    return files;
}

// A link planted in the program directory never lets an update empty an outside folder or
// overwrite an outside file: the check refuses the directory, and copying the files of an
// earlier check refuses it too, with nothing outside changed.
TEST(Updater, PlantedLinksChangeNothingOutside) {
    struct Case {
        const char* rule;
        std::string link;   // below the program directory
        std::string target; // below the outside folder
    };
    // Each case replaces one path the update writes to or deletes with a link into the outside
    // folder: temp/, a new file's side name, sorvex.update, a folder that holds a file, and a
    // folder a new file goes into.
    const Case cases[] = {
        {"TempFolder", "temp", ""},
        {"NewFileName", "help/readme.txt.sorvex-new", "victim.txt"},
        {"ProgramUpdateName", "sorvex.update", "victim.txt"},
        {"Subfolder", "help", "folder"},
        {"FolderOfANewFile", "tools", "folder"},
    };
    const std::vector<ReleaseFile> release = {{"help/readme.txt", "readme v2", false, ""},
                                              {"tools/sorvex-cli", "cli v2", true, ""},
                                              {"sorvex", "program v2", true, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        UpdateSigner signer;
        FakeMarket server;
        const std::string base = test::PublishRelease(server, signer, release);
        TempDir outside;
        outside.WriteFile("victim.txt", "outside file");
        // Read-only and recorded with its mode, so any change to its bytes or permission bits is
        // caught.
        chmod(outside.file("victim.txt").c_str(), 0444);
        Put(outside, "folder/readme.txt", "outside readme");
        Put(outside, "folder/flist.txt", "outside list");
        const auto outsideBefore = Snapshot(outside.path());
        const auto plant = [&](const TempDir& dir) {
            // remove_all first, because the planted path may already exist, such as help in a
            // fresh installation.
            fs::remove_all(dir.file(c.link));
            fs::create_symlink(outside.file(c.target), dir.file(c.link));
        };

        // Planted before the check: refused at once, nothing downloaded or written.
        {
            Installed installed;
            plant(installed.dir);
            const auto before = Snapshot(installed.dir.path());
            const Outcome outcome = Check(installed.Job(base, signer));
            EXPECT_EQ(outcome.result, kUpdateLinkFound);
            EXPECT_EQ(UpdateResultName(outcome.result), "link-in-program-dir");
            // The check refuses before even requesting the list.
            EXPECT_TRUE(server.RequestsTo("/update/plist.txt").empty());
            // No restart question follows a refused check.
            EXPECT_FALSE(UpdateFinished(outcome.result, installed.dir.path(), kProgram));
            EXPECT_EQ(Snapshot(installed.dir.path()), before);
            EXPECT_EQ(Snapshot(outside.path()), outsideBefore);
        }
        // Planted between a good check and the copy: nothing is copied, temp/ is kept.
        {
            Installed installed;
            const Outcome outcome = Check(installed.Job(base, signer));
            ASSERT_EQ(outcome.result, kUpdateRestart);
            // plant removes whatever stands at the path, so the real temp/ with its downloads is
            // moved aside first instead of being deleted.
            if (c.link == "temp")
                fs::rename(installed.dir.file("temp"), installed.dir.file("temp-moved"));
            plant(installed.dir);
            std::vector<std::string> notApplied;
            // UpdateFinished reports the links it refused through notApplied, and exactly the
            // planted path must be named.
            EXPECT_FALSE(UpdateFinished(outcome.result, installed.dir.path(), kProgram, &notApplied));
            EXPECT_EQ(notApplied, std::vector<std::string>{c.link});
            // The swap refuses as well, so the running program stays at v1.
            EXPECT_FALSE(SwapInUpdate(installed.dir.path(), kProgram));
            EXPECT_EQ(installed.dir.ReadFile(kProgram), "program v1");
            EXPECT_EQ(Snapshot(outside.path()), outsideBefore);
        }
    }
}

TEST(FileUtils, DeleteTreeRemovesReadOnlyFilesAndNeverFollowsLinks) {
    TempDir outside;
    outside.WriteFile("keep.txt", "keep");
    TempDir dir;
    Put(dir, "tree/a/b/deep.txt", "x");
    Put(dir, "tree/locked.txt", "x");
    chmod(dir.file("tree/locked.txt").c_str(), 0444);
    // A link inside the tree to a folder outside it: listing skips it, and deleting the tree
    // removes the link without entering its target.
    fs::create_directory_symlink(outside.path(), dir.file("tree/link"));
    std::vector<std::string> listed;
    // Full paths of regular files only, in no guaranteed order, hence the sort before comparing.
    ListFilesRecursive(dir.file("tree"), listed);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{dir.file("tree/a/b/deep.txt"),
                                                dir.file("tree/locked.txt")}));
    // Deletion succeeds despite the read-only file.
    EXPECT_TRUE(DeleteTree(dir.file("tree"), true));
    EXPECT_FALSE(fs::exists(dir.file("tree")));
    EXPECT_EQ(outside.ReadFile("keep.txt"), "keep");
    // Deleting a folder that is missing returns false.
    EXPECT_FALSE(DeleteTree(dir.file("tree"), true)) << "a missing folder";
    // Named with a trailing separator, a link to a folder is still the link.
    fs::create_directory_symlink(outside.path(), dir.file("linked"));
    EXPECT_FALSE(DeleteTree(dir.file("linked/"), true));
    EXPECT_EQ(outside.ReadFile("keep.txt"), "keep");

    // An empty path stays empty rather than becoming a lone separator.
    EXPECT_EQ(WithTrailingDelimiter(""), "");
    EXPECT_EQ(WithTrailingDelimiter("/a/"), "/a/");
    EXPECT_EQ(WithTrailingDelimiter("/a"), "/a/");
}

} // namespace
} // namespace sorvex
