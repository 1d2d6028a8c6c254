// The program's log: a rotating file held to its caps, a directory it cannot write, and
// lines before the log starts or after it stops.
#include "core/support/log.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include <sys/stat.h>

namespace sorvex {
namespace {

std::set<std::string> FileNames(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(Log, RotatesWithinItsCaps) {
    test::TempDir dir;
    StartLog({.program = "sorvex-test", .fileBytes = 2000, .files = 3});
    SetLogDirectory(dir.path());
    for (int i = 0; i < 300; ++i)
        LogInfo("line " + std::to_string(i) + " " + std::string(40, 'x'));
    StopLog();

    // Three files in all, none over the cap; the newest lines in sorvex.log.
    EXPECT_EQ(FileNames(dir.path()),
              (std::set<std::string>{"sorvex.log", "sorvex.1.log", "sorvex.2.log"}));
    for (const char* name : {"sorvex.log", "sorvex.1.log", "sorvex.2.log"}) {
        EXPECT_LE(std::filesystem::file_size(dir.file(name)), 2000u) << name;
    }
    const std::string current = dir.ReadFile("sorvex.log");
    EXPECT_NE(current.find("sorvex-test["), std::string::npos) << current;
    EXPECT_NE(current.find("] info: line 299 "), std::string::npos) << current;
    for (const char* name : {"sorvex.log", "sorvex.1.log", "sorvex.2.log"}) {
        EXPECT_EQ(dir.ReadFile(name).find("line 0 "), std::string::npos) << name;
    }
    EXPECT_NE(dir.ReadFile("sorvex.2.log").find("line "), std::string::npos);
}

TEST(Log, WritesOnlyWhileStartedAndSurvivesAnUnwritableDirectory) {
    test::TempDir dir;
    LogError("before the start");
    StartLog({.program = "sorvex-test"});
    // A file where the directory should be: no log file can be made there (even as root).
    dir.WriteFile("plain", "");
    SetLogDirectory(dir.file("plain") + "/sub/");
    LogWarn("lost for want of a file");
    SetLogDirectory(dir.path());
    EXPECT_TRUE(FileNames(dir.path()).count("sorvex.log") == 0) << "opened before a line";
    LogWarn("kept");
    StopLog();
    LogError("after the stop");

    const std::string log = dir.ReadFile("sorvex.log");
    EXPECT_NE(log.find("warning: kept"), std::string::npos) << log;
    for (const char* absent : {"before the start", "lost for want", "after the stop"}) {
        EXPECT_EQ(log.find(absent), std::string::npos) << absent;
    }
    EXPECT_EQ(FileNames(dir.path()), (std::set<std::string>{"plain", "sorvex.log"}));
}

// Sets the umask for the life of the object.
class Umask {
public:
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    ~Umask() { ::umask(previous_); }

private:
    mode_t previous_;
};

std::filesystem::perms Mode(const std::string& path) {
    return std::filesystem::symlink_status(path).permissions();
}

TEST(Log, FilesAreTheOwnersAloneWhateverTheUmask) {
    const Umask open(0);
    test::TempDir dir;
    StartLog({.program = "sorvex-test", .fileBytes = 300, .files = 2});
    SetLogDirectory(dir.path());
    for (int i = 0; i < 10; ++i)
        LogInfo("keyword 手卷钢琴 on host 127.0.0.1 line " + std::to_string(i));
    StopLog();
    const auto ownerOnly = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    for (const char* name : {"sorvex.log", "sorvex.1.log"})
        EXPECT_EQ(Mode(dir.file(name)), ownerOnly) << name;
}

TEST(Log, ALinkAtALogNameIsNeverWrittenThrough) {
    test::TempDir dir;
    test::TempDir elsewhere;
    elsewhere.WriteFile("current", "outside\n");
    elsewhere.WriteFile("rotated", "outside\n");
    std::filesystem::create_symlink(elsewhere.file("current"), dir.file("sorvex.log"));
    StartLog({.program = "sorvex-test"});
    SetLogDirectory(dir.path());
    LogWarn("keyword 手卷钢琴");
    StopLog();
    EXPECT_EQ(elsewhere.ReadFile("current"), "outside\n");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("sorvex.log")));

    // A link waiting at the name the current file is rotated to is replaced, not followed.
    test::TempDir rotating;
    std::filesystem::create_symlink(elsewhere.file("rotated"), rotating.file("sorvex.1.log"));
    StartLog({.program = "sorvex-test", .fileBytes = 300, .files = 2});
    SetLogDirectory(rotating.path());
    for (int i = 0; i < 10; ++i)
        LogInfo("keyword 手卷钢琴 line " + std::to_string(i));
    StopLog();
    EXPECT_EQ(elsewhere.ReadFile("rotated"), "outside\n");
    EXPECT_NE(rotating.ReadFile("sorvex.log").find("line 9"), std::string::npos);
}

} // namespace
} // namespace sorvex
