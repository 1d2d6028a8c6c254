// sorvex-cli init and keywords against a real database file in a temporary directory.
#include "cli/cli_runner.h"
#include "core/store/rank_store.h"
#include "core/support/gbk.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <fstream>

#include <sys/stat.h>

namespace sorvex {
namespace {

using test::Lines;
using test::RunCli;
using test::TempDir;

// Reads the expected schema, one statement per non-empty line of the test data file; blank lines
// are dropped so the result compares directly with the "statements" array that init prints.
std::vector<std::string> SchemaFromData() {
    std::ifstream in(test::TestDataPath("rank_schema.sql"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

struct InitOutput {
    std::string path;
    bool created = false;
    std::vector<std::string> statements;
};

// Parses the single JSON line that init prints. padded_string copies the line with the padding the
// parser needs. The implicit conversions throw simdjson_error when a field is missing or has
// another type, and that fails the calling test.
InitOutput ParseInit(const std::string& line) {
    simdjson::dom::parser parser;
    const simdjson::padded_string json(line);
    simdjson::dom::element doc = parser.parse(json);
    InitOutput out;
    out.path = std::string(std::string_view(doc["path"]));
    out.created = bool(doc["created"]);
    for (auto s : doc["statements"].get_array())
        out.statements.emplace_back(std::string_view(s));
    return out;
}

// The first run creates the file and reports every schema statement with created true. The second
// run on the same directory finds the schema complete. The exact string comparison also fixes the
// key order and the trailing newline.
TEST(CliInit, CreatesThenFindsNothingToDo) {
    TempDir dir;
    auto first = RunCli({"--dir", dir.path(), "init"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // init prints exactly one line; ParseInit would not see anything after the first JSON value.
    ASSERT_EQ(Lines(first.out).size(), 1u);
    const auto created = ParseInit(first.out);
    EXPECT_EQ(created.path, dir.file(RankStore::kFileName));
    EXPECT_TRUE(created.created);
    EXPECT_EQ(created.statements, SchemaFromData());

    auto second = RunCli({"--dir", dir.path(), "init"});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.out, "{\"path\":\"" + dir.file(RankStore::kFileName) +
                              "\",\"created\":false,\"statements\":[]}\n");
}

// Builds a database from the schema with the SortType column removed, as a store from before that
// column would look. init must report created false and exactly the two upgrade statements it ran,
// in that order.
TEST(CliInit, ListsTheUpgradeStatementsThatRan) {
    TempDir dir;
    {
        // The inner scope closes this connection before the CLI opens the same file.
        SqliteDb db;
        db.Open(dir.file(RankStore::kFileName));
        for (auto s : SchemaFromData()) {
            const auto at = s.find(",  SortType Int(11) default NULL");
            // 32 is the length of the searched text, ",  SortType Int(11) default NULL", so only
            // that column clause is removed and the statement stays valid.
            if (at != std::string::npos) s.erase(at, 32);
            db.Exec(s);
        }
    }
    auto result = RunCli({"--dir", dir.path(), "init"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto out = ParseInit(result.out);
    EXPECT_FALSE(out.created);
    EXPECT_EQ(out.statements,
              (std::vector<std::string>{"ALTER TABLE Topinfo ADD SortType int(11) default NULL;",
                                        "Update Topinfo Set SortType=0;"}));
}

TEST(CliKeywords, AddListAndDeleteFollowTheSearchPage) {
    TempDir dir;
    const std::vector<std::string> base{"--dir", dir.path(), "keywords"};
    // Prepends "--dir <dir> keywords" to each subcommand, so every call in this test works on the
    // same store.
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), base.begin(), base.end());
        return RunCli(args);
    };

    // The user " ABC " and the keyword "Shoes" are listed as "abc" and "shoes", so add trims and
    // lowercases them. The first row gets Idx 1, and MaxPage is 0 when --pages is not given.
    auto added = run({"add", "--user", " ABC ", "--keyword", "Shoes"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    EXPECT_EQ(
        run({"list"}).out,
        "{\"Idx\":1,\"UserName\":\"abc\",\"KeyWord\":\"shoes\",\"MaxPage\":0,\"Status\":0}\n");

    // Saving the pair again updates the same row.
    ASSERT_EQ(run({"add", "--user", "abc", "--keyword", "SHOES", "--pages", "7"}).exitCode, 0);
    // A non-numeric --pages value is accepted and stored as MaxPage 0. The new pair gets Idx 2,
    // and list escapes the quotes inside the keyword as JSON.
    ASSERT_EQ(run({"add", "--user", "店主", "--keyword", "钢琴 \"新\"", "--pages", "x"}).exitCode,
              0);
    EXPECT_EQ(run({"list"}).out,
              "{\"Idx\":1,\"UserName\":\"abc\",\"KeyWord\":\"shoes\",\"MaxPage\":7,\"Status\":0}\n"
              "{\"Idx\":2,\"UserName\":\"店主\",\"KeyWord\":\"钢琴 \\\"新\\\"\",\"MaxPage\":0,"
              "\"Status\":0}\n");
    {
        // Reads the stored bytes directly. The user name is kept as GBK in the database even
        // though list prints it as UTF-8.
        SqliteDb db;
        db.Open(dir.file(RankStore::kFileName));
        auto st = db.Prepare("select UserName from KeyWords where Idx = 2");
        ASSERT_TRUE(st.Step());
        EXPECT_EQ(st.ColumnRaw(0), Utf8ToGbk("店主"));
    }

    // Deleting is exact and silent.
    for (const char* user : {"ABC", " abc", "abc "}) {
        // delete compares the stored text as given, without the trimming and lowercasing that add
        // does. Each of these names exits 0 with no output, yet none of them matches "abc", so
        // both rows remain.
        auto result = run({"delete", "--user", user, "--keyword", "shoes"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out + result.err, "");
    }
    EXPECT_EQ(Lines(run({"list"}).out).size(), 2u);
    // Only the exact stored pair removes the row, which leaves the second user's row alone.
    ASSERT_EQ(run({"delete", "--user", "abc", "--keyword", "shoes"}).exitCode, 0);
    EXPECT_EQ(Lines(run({"list"}).out).size(), 1u);
}

// Every refused input exits with code 2, prints nothing on stdout and leaves a message on stderr.
// The final list checks that no case saved a row.
TEST(CliKeywords, BadInputIsOneLineAndExitCodeTwo) {
    TempDir dir;
    struct Case {
        const char* rule;
        std::vector<std::string> args;
        const char* message; // nullptr: any one-line usage message
    };
    const Case cases[] = {
        {"empty_user",
         {"add", "--user", "", "--keyword", "shoes"},
         "亲，要搜索的关键字和旺旺名不能为空！\n"},
        {"empty_keyword",
         {"add", "--user", "abc", "--keyword", ""},
         "亲，要搜索的关键字和旺旺名不能为空！\n"},
        {"missing_keyword_option", {"add", "--user", "abc"}, nullptr},
        // A search reads the keyword box line by line: such a pair would search other
        // keywords than the one saved.
        {"keyword_with_a_line_break",
         {"add", "--user", "abc", "--keyword", "shoes\nhats"},
         nullptr},
        {"user_with_a_line_break", {"add", "--user", "a\r\nb", "--keyword", "shoes"}, nullptr},
        // A negative limit would search no page at all.
        {"negative_pages",
         {"add", "--user", "abc", "--keyword", "shoes", "--pages", "-5"},
         nullptr},
        // Text from a GBK terminal: saved, every byte would have become "?".
        {"user_not_utf8", {"add", "--user", "\xb5\xea\xd6\xf7", "--keyword", "shoes"}, nullptr},
        {"keyword_not_utf8", {"add", "--user", "abc", "--keyword", "sh\xffoes"}, nullptr},
        {"unknown_subcommand", {"rename"}, nullptr},
    };
    // All cases share one directory, so a case that wrongly saved a row would show up in the list
    // at the end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        std::vector<std::string> args{"--dir", dir.path(), "keywords"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto result = RunCli(args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        if (c.message != nullptr) {
            EXPECT_EQ(result.err, c.message);
        }
        // Even a case with no fixed text must give some message.
        EXPECT_FALSE(result.err.empty());
    }
    auto list = RunCli({"--dir", dir.path(), "keywords", "list"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_EQ(list.out, "");
}

TEST(CliStoreFailures, BrokenOrReadOnlyFilesAreReportedInOneLine) {
    struct Case {
        const char* rule;
        std::string content; // empty: an old-schema database
        bool readOnly;
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    };
    // 3000 bytes of 'z' do not start with a SQLite header, so every open reports "file is not a
    // database".
    const std::string garbage(3000, 'z');
    const Case cases[] = {
        {"not_a_database_init", garbage, false, {"init"}, 1, "file is not a database"},
        {"not_a_database_list", garbage, false, {"keywords", "list"}, 1, "file is not a database"},
        {"read_only_list_works", "", true, {"keywords", "list"}, 0, nullptr},
        {"read_only_add",
         "",
         true,
         {"keywords", "add", "--user", "a", "--keyword", "b"},
         1,
         "readonly"},
        {"read_only_upgrade", "old", true, {"init"}, 1, "readonly"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        TempDir dir;
        const std::string file = dir.file(RankStore::kFileName);
        // "old" creates a TopInfo table with only two columns, so init would have to run upgrade
        // statements against a file it cannot write.
        if (c.content == "old") {
            SqliteDb db;
            db.Open(file);
            db.Exec("CREATE TABLE TopInfo( Idx Integer primary key,  GoodId varchar(32))");
        } else if (c.content.empty()) {
            // An empty content means a store made through RankStore, already carrying the full
            // schema.
            RankStore store(dir.path());
            ASSERT_TRUE(store.OpenRankStore());
        } else {
            // Any other content is written as raw bytes under the store's file name.
            dir.WriteFile(RankStore::kFileName, c.content);
        }
        // Snapshot of the bytes. No case may change the file, whether it succeeds or fails.
        const std::string before = test::ReadWholeFile(file);
        if (c.readOnly) {
            // Both the file and its directory are made read-only, so no new file, such as a
            // journal, can be created beside the store either.
            chmod(file.c_str(), 0444);
            chmod(dir.path().c_str(), 0555);
        }
        std::vector<std::string> args{"--dir", dir.path()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto result = RunCli(args, {.unprivileged = c.readOnly});
        // Write permission on the directory is restored right after the run so that TempDir can
        // remove its entries later.
        chmod(dir.path().c_str(), 0755);

        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        if (c.message != nullptr) {
            // Each failure must be reported on a single line of stderr that contains the SQLite
            // error text.
            EXPECT_EQ(Lines(result.err).size(), 1u) << result.err;
            EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        } else {
            EXPECT_EQ(result.err, "");
        }
        EXPECT_EQ(test::ReadWholeFile(file), before);
    }
}

} // namespace
} // namespace sorvex
