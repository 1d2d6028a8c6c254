// What history and delete print when the stored texts or the file misbehave: page texts with
// terminal controls, empty date-times, and a delete that fails.
#include "cli/cli_runner.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace sorvex {
namespace {

using test::RunCli;
using test::TempDir;

// A store made by the program, with rows written by the sqlite3 shell (ASCII texts, so the
// bytes are the same in GBK).
void MakeStore(const TempDir& dir, const std::string& sql) {
    ASSERT_EQ(RunCli({"--dir", dir.path(), "init"}).exitCode, 0);
    dir.WriteFile("rows.sql", sql);
    const std::string command =
        "sqlite3 -batch " + dir.file("ZoroVuzV3.db") + " < " + dir.file("rows.sql");
    ASSERT_EQ(std::system(command.c_str()), 0);
}

const char* const kInsert =
    "insert into TopInfo(KeyWord, pageidx, goodidx, GoodName, DateTime, goodid, UserName, "
    "SearchType, ListTime, LeftTime) values ";

TEST(HistoryOutput, TableShowsControlCharactersEscaped) {
    TempDir dir;
    MakeStore(dir, std::string(kInsert) +
                       "('shoes', 1, 3, 'red' || char(27) || '[2J' || char(13) || char(10) || "
                       "'x' || char(7) || 'y', '2026-12-13 13:35:05:120', '42', 'abc', 0, "
                       "'1899-12-30 00:00:00:000', '1899-12-30 00:00:00:000');\n");
    const auto run = RunCli({"--dir", dir.path(), "history", "--format", "table"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char raw : {'\x1b', '\r', '\x07'}) {
        EXPECT_EQ(run.out.find(raw), std::string::npos) << static_cast<int>(raw);
    }
    EXPECT_NE(run.out.find("red\\x1b[2J\\r\\nx\\x07y"), std::string::npos) << run.out;
    // Title line, one row, the counts: no stored text breaks a row apart.
    EXPECT_EQ(test::Lines(run.out).size(), 3u) << run.out;
}

TEST(HistoryOutput, CsvWritesSpreadsheetDateTimesAndJsonTheStoredText) {
    TempDir dir;
    MakeStore(dir, std::string(kInsert) +
                       "('shoes', 1, 3, 'red shoe', '2026-12-13 13:35:05:120', '42', 'abc', 0, "
                       "'1899-12-30 00:00:00:000', '2026-12-20 08:00:00:000');\n");
    const auto csv = RunCli({"--dir", dir.path(), "history", "--format", "csv"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    const auto lines = test::Lines(csv.out);
    ASSERT_EQ(lines.size(), 2u) << csv.out;
    // 入库时间 is the fifth column, 剩余时间 (LeftTime) the twelfth, 下架时间 (ListTime) the
    // thirteenth.
    EXPECT_EQ(lines[1].substr(0, lines[1].find(",,")), "shoes,1,3,red shoe,2026-12-13 13:35:05")
        << lines[1];
    EXPECT_NE(lines[1].find(",abc,2026-12-20 08:00:00,,"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[1].find("1899"), std::string::npos) << lines[1];

    const auto json = RunCli({"--dir", dir.path(), "history"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_NE(json.out.find("\"DateTime\":\"2026-12-13 13:35:05:120\""), std::string::npos);
    EXPECT_NE(json.out.find("\"ListTime\":\"1899-12-30 00:00:00:000\""), std::string::npos);
}

TEST(DeleteOutput, AFailedDeletePrintsNothing) {
    TempDir dir;
    // The file refuses every delete of a sighting.
    MakeStore(dir, std::string(kInsert) +
                       "('shoes', 1, 3, 'a', '2026-12-13 13:35:05:120', '42', 'abc', 0, '', '');\n"
                       "create trigger keep before delete on TopInfo "
                       "begin select raise(abort, 'rows are kept'); end;\n");
    const auto run = RunCli({"--dir", dir.path(), "delete", "--all", "--yes"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("rows are kept"), std::string::npos) << run.err;
}

} // namespace
} // namespace sorvex
