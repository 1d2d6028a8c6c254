// The POSIX side of the run entry and the start-hidden value, in a private XDG config
// folder.
#include "core/platform/autostart.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace sorvex {
namespace {

using test::ReadWholeFile;
using test::TempDir;

// Points XDG_CONFIG_HOME at a temporary folder for the life of the test.
class AutoStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Any earlier value is kept so TearDown can restore it. The code under test then reads its
        // config root from the temporary "config" subfolder.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_ = old;
        ::setenv("XDG_CONFIG_HOME", (dir_.path() + "config").c_str(), 1);
    }
    void TearDown() override {
        // An earlier value that was set but empty is treated as unset and removed, not restored.
        if (saved_.empty()) {
            ::unsetenv("XDG_CONFIG_HOME");
        } else {
            ::setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
        }
    }
    std::string Config(const std::string& rest) const { return dir_.path() + "config/" + rest; }

    TempDir dir_;
    std::string saved_;
};

// The command quotes the path and adds -autorun. Matching compares the entry's program with the
// path without regard to letter case, and an empty entry names nothing.
TEST(RunEntry, CommandAndMatch) {
    EXPECT_EQ(RunEntryCommand("C:\\Program Files\\Sorvex\\sorvex.exe"),
              "\"C:\\Program Files\\Sorvex\\sorvex.exe\" -autorun");
    struct Case {
        const char* rule;
        const char* entry;
        const char* path;
        bool names;
    };
    const Case cases[] = {
        {"same path", "\"/opt/Sorvex/sorvex\" -autorun", "/opt/Sorvex/sorvex", true},
        {"other letter case", "\"C:\\PROGRAM FILES\\SORVEX.EXE\" -autorun",
         "c:\\program files\\sorvex.exe", true},
        {"another program", "\"/opt/other/sorvex\" -autorun", "/opt/Sorvex/sorvex", false},
        {"empty entry", "", "/opt/Sorvex/sorvex", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunEntryNamesProgram(c.entry, c.path), c.names) << c.rule;
}

TEST_F(AutoStartTest, DesktopEntryWrittenReadAndDeleted) {
    const std::string path = Config("autostart/Sorvex.desktop");
    EXPECT_EQ(AutoStartFilePath(), path);
    // Before anything is written there is no entry, and the state reads as unticked.
    EXPECT_FALSE(ReadRunEntry().has_value());
    EXPECT_FALSE(ReadAutoStartState("/opt/sorvex/sorvex"));

    // Characters the desktop format escapes come back as they were.
    const std::string program = "/home/u/My Apps/50%/$HOME \"q\" \\b/Sorvex";
    EXPECT_EQ(WriteRunEntry(program), std::nullopt);
    const std::string file = ReadWholeFile(path);
    EXPECT_EQ(file.rfind("[Desktop Entry]\n", 0), 0u) << file;
    // In the stored Exec line '%' is doubled, and '$', '"' and '\' take a backslash. Each of those
    // backslashes is doubled again by the file's string escaping, and the path is quoted.
    for (const char* line : {"\nType=Application\n", "\nName=Sorvex\n", "\nIcon=sorvex\n",
                             "\nExec=\"/home/u/My Apps/50%%/\\\\$HOME \\\\\"q\\\\\" "
                             "\\\\\\\\b/Sorvex\" -autorun\n"}) {
        EXPECT_NE(file.find(line), std::string::npos) << line << " in\n" << file;
    }
    // Reading undoes both escapes and returns exactly the command RunEntryCommand builds.
    EXPECT_EQ(ReadRunEntry(), RunEntryCommand(program));
    EXPECT_TRUE(ReadAutoStartState(program));
    // Letter case is ignored across the whole path, not just the name.
    EXPECT_TRUE(ReadAutoStartState("/HOME/U/my apps/50%/$home \"Q\" \\B/sorvex"));
    EXPECT_FALSE(ReadAutoStartState("/home/u/other/Sorvex"));

    EXPECT_EQ(DeleteRunEntry(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(ReadAutoStartState(program));
    // Deleting returns no message both when the file is removed and when it is already gone.
    EXPECT_EQ(DeleteRunEntry(), std::nullopt); // deleting what is gone reports nothing
}

TEST_F(AutoStartTest, ReadingIsStrictAndWritesNothing) {
    struct Case {
        const char* rule;
        const char* file;
        bool ticked;
    };
    // Only an unlocalised Exec key in the [Desktop Entry] group counts. Spaces around '=' are
    // allowed, and quotes around the program are optional.
    const Case cases[] = {
        {"Exec of the entry group", "[Desktop Entry]\nExec=/opt/sorvex/SORVEX -autorun\n", true},
        {"spaces around =", "[Desktop Entry]\nName=x\nExec = \"/opt/sorvex/sorvex\"\n", true},
        {"localised key is not Exec", "[Desktop Entry]\nExec[zh]=/opt/sorvex/sorvex\n", false},
        {"Exec of another group", "[Desktop Action x]\nExec=/opt/sorvex/sorvex\n", false},
        {"no Exec", "[Desktop Entry]\nType=Application\n", false},
        {"another program", "[Desktop Entry]\nExec=/usr/bin/other\n", false},
    };
    std::filesystem::create_directories(Config("autostart"));
    for (const auto& c : cases) {
        dir_.WriteFile("config/autostart/Sorvex.desktop", c.file);
        EXPECT_EQ(ReadAutoStartState("/opt/sorvex/sorvex"), c.ticked) << c.rule;
        // Reading leaves the file byte for byte as it was.
        EXPECT_EQ(ReadWholeFile(AutoStartFilePath()), c.file) << c.rule;
    }
    // An entry that cannot be read (a folder in its place) unticks.
    std::filesystem::remove(AutoStartFilePath());
    // A folder in the entry's place cannot be read as a file. The state then reads as unticked
    // rather than failing.
    std::filesystem::create_directories(AutoStartFilePath());
    EXPECT_FALSE(ReadAutoStartState("/opt/sorvex/sorvex"));
}

TEST_F(AutoStartTest, RefusedWriteReportsTheSystemMessage) {
    // The autostart folder cannot be made: a file stands in its place.
    std::filesystem::create_directories(Config(""));
    // A file named autostart stops the folder from being made. The error names it, and no entry is
    // left behind.
    dir_.WriteFile("config/autostart", "not a folder");
    const std::optional<std::string> error = WriteRunEntry("/opt/sorvex/sorvex");
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("autostart"), std::string::npos) << *error;
    EXPECT_FALSE(ReadAutoStartState("/opt/sorvex/sorvex"));
}

TEST_F(AutoStartTest, StartHiddenWrittenAndRemoved) {
    const std::string path = Config("Kelvo/Sorvex.conf");
    EXPECT_EQ(StartHiddenFilePath(), path);
    // Turning start-hidden off when no file exists succeeds and creates nothing.
    EXPECT_EQ(WriteStartHidden(false), std::nullopt); // removing what does not exist
    EXPECT_FALSE(std::filesystem::exists(path));

    EXPECT_EQ(WriteStartHidden(true), std::nullopt);
    EXPECT_EQ(ReadStartHidden(), "1");
    EXPECT_EQ(WriteStartHidden(false), std::nullopt);
    EXPECT_EQ(ReadStartHidden(), std::nullopt);
    // Turning it off deletes the file when the key was all it held.
    EXPECT_FALSE(std::filesystem::exists(path)); // nothing else was kept there
    EXPECT_EQ(WriteStartHidden(true), std::nullopt);
    EXPECT_EQ(ReadStartHidden(), "1");

    // Other sections of the file survive the removal of the key.
    dir_.WriteFile("config/Kelvo/Sorvex.conf", "[Other]\nA=b\n\n[StartHidden]\nStartHidden=1\n");
    EXPECT_EQ(WriteStartHidden(false), std::nullopt);
    EXPECT_EQ(ReadStartHidden(), std::nullopt);
    const std::string kept = ReadWholeFile(path);
    EXPECT_NE(kept.find("[Other]"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("StartHidden"), std::string::npos) << kept;
}

} // namespace
} // namespace sorvex
