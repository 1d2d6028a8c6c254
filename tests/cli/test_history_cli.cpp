// sorvex-cli history, never-shown and delete, driven as a user would run them, checked
// against the sqlite3 shell running the same statements with the values written in.
#include "core/history/history_filter.h"
#include "core/support/date_time.h"
#include "core/support/gbk.h"
#include "support/history_db_generator.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <variant>

namespace sorvex {
namespace {

using test::TempDir;

// Wraps the text in single quotes for /bin/sh. Each quote inside becomes '\'', which closes the
// quoted text, adds an escaped quote and opens it again. For example, it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
    std::string out = "'";
    for (char ch : text) {
        if (ch == '\'') out += "'\\''";
        else out += ch;
    }
    return out + "'";
}

// code stays -1 when the command did not exit normally.
struct CliRun {
    int code = -1;
    std::string out, err;
};

// Runs the line through std::system with stdout and stderr redirected to files in the scratch
// directory, then reads both files back. A command ended by a signal fails WIFEXITED and gives
// code -1.
CliRun RunCommand(const TempDir& scratch, const std::string& command) {
    const std::string line = command + " >" + scratch.file("out") + " 2>" + scratch.file("err");
    const int status = std::system(line.c_str());
    CliRun run;
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = scratch.ReadFile("out");
    run.err = scratch.ReadFile("err");
    return run;
}

// Each argument is quoted separately, so spaces, quotes and non-ASCII text reach the CLI
// unchanged. Every run gets a fresh scratch directory for its output files.
CliRun RunCli(const TempDir& dir, const std::vector<std::string>& args) {
    std::string command = std::string(SORVEX_CLI_PATH) + " --dir " + ShellQuote(dir.path());
    for (const auto& arg : args) command += " " + ShellQuote(arg);
    TempDir scratch;
    return RunCommand(scratch, command);
}

// A value as either side prints it: NULL, a number or a text.
using Value = std::variant<std::monostate, double, std::string>;
using Row = std::vector<Value>;

// The rows of the CLI's JSON Lines output, without the last (counts) line.
std::vector<Row> JsonRows(const std::string& out, const std::vector<std::string>& fields) {
    std::vector<Row> rows;
    simdjson::dom::parser parser;
    std::istringstream lines(out);
    std::string line;
    std::vector<std::string> all;
    while (std::getline(lines, line)) all.push_back(line);
    // The condition i + 1 < size skips the last line and is also false for empty output, where
    // size is 0, so nothing wraps around.
    for (size_t i = 0; i + 1 < all.size(); ++i) {
        simdjson::dom::object object = parser.parse(all[i]).get_object();
        Row row;
        size_t k = 0;
        // Keys must appear in the order given by fields, and k indexes that list alongside the
        // object's members.
        for (auto [key, value] : object) {
            EXPECT_EQ(std::string(key), fields[k++]);
            // Every number, integer or not, is kept as a double so it compares with the numbers
            // parsed from the shell.
            if (value.is_null()) row.emplace_back(std::monostate{});
            else if (value.is_string()) row.emplace_back(std::string(value.get_string().value()));
            else row.emplace_back(double(value.get_double().value()));
        }
        rows.push_back(row);
    }
    return rows;
}

// The rows that sqlite3 prints in quote mode, texts decoded from GBK.
std::vector<Row> ShellRows(const std::string& db, const std::string& utf8Sql) {
    TempDir scratch;
    // In quote mode, sqlite3 prints each row as comma-separated values, with text in single quotes
    // and NULL bare. The statement is converted to GBK because the stored text is GBK, so its
    // literals must be GBK to match.
    scratch.WriteFile("query.sql", ".mode quote\n" + Utf8ToGbk(utf8Sql) + ";\n");
    const CliRun run = RunCommand(scratch, "sqlite3 -batch " + ShellQuote(db) + " < " +
                                            ShellQuote(scratch.file("query.sql")));
    EXPECT_EQ(run.code, 0) << run.err;
    std::vector<Row> rows;
    Row row;
    const std::string& s = run.out;
    // Each pass reads one value, then either the comma or the newline after it.
    for (size_t i = 0; i < s.size();) {
        if (s[i] == '\'') {
            std::string text;
            for (++i; i < s.size(); ++i) {
                // Inside quoted text, a doubled quote adds one quote and skips the second; a
                // single quote ends the text.
                if (s[i] == '\'' && i + 1 < s.size() && s[i + 1] == '\'') text += s[i++];
                else if (s[i] == '\'') break;
                else text += s[i];
            }
            // Steps past the closing quote onto the following comma or newline.
            ++i;
            row.emplace_back(GbkToUtf8(text));
        } else if (s.compare(i, 4, "NULL") == 0) {
            row.emplace_back(std::monostate{});
            i += 4;
        } else {
            // A number runs up to the next comma or newline and is read with stod.
            size_t end = s.find_first_of(",\n", i);
            row.emplace_back(std::stod(s.substr(i, end - i)));
            i = end;
        }
        // A newline ends the row, and the ++i below steps over the comma or newline. For example,
        // "'a',NULL,3\n" gives the row {"a", NULL, 3.0}.
        if (i < s.size() && s[i] == '\n') rows.push_back(std::move(row)), row.clear();
        ++i;
    }
    return rows;
}

// Rows must match in count and in width. A pair of numbers is compared within a relative
// tolerance; every other pair must be equal as variants, so a number against a text fails.
void ExpectSameRows(const std::vector<Row>& cli, const std::vector<Row>& shell,
                    const std::string& what) {
    ASSERT_EQ(cli.size(), shell.size()) << what;
    for (size_t r = 0; r < cli.size(); ++r) {
        ASSERT_EQ(cli[r].size(), shell[r].size()) << what;
        for (size_t c = 0; c < cli[r].size(); ++c) {
            const auto* a = std::get_if<double>(&cli[r][c]);
            const auto* b = std::get_if<double>(&shell[r][c]);
            if (a && b) {
                // The shell prints 15 significant digits, the CLI the shortest exact form.
                EXPECT_NEAR(*a, *b, std::fabs(*b) * 1e-14) << what << " row " << r << " col " << c;
            } else {
                EXPECT_EQ(cli[r][c], shell[r][c]) << what << " row " << r << " col " << c;
            }
        }
    }
}

// Builds an SQL string literal with each quote doubled, so it's becomes 'it''s', the form used in
// the where clauses below.
std::string Literal(const std::string& text) {
    std::string out = "'";
    for (char ch : text) out += ch == '\'' ? std::string("''") : std::string(1, ch);
    return out + "'";
}

// All tests in this suite share one generated database of 8000 rows, built once. Its copy without
// indexes is what the sqlite3 shell queries.
class HistoryCli : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The shared state is held in raw pointers that are created in SetUpTestSuite and deleted
        // in TearDownTestSuite.
        dir = new TempDir;
        test::THistoryDbOptions options;
        options.Rows = 8000;
        contents = new test::THistoryDbContents(test::GenerateHistoryDb(dir->path(), options));
        // The shell's copy has none of the program's indexes.
        plain = new TempDir;
        std::filesystem::copy_file(dir->file("ZoroVuzV3.db"), plain->file("plain.db"));
        TempDir scratch;
        // The first sqlite3 prints one DROP INDEX statement per index that has SQL, which leaves
        // out automatic indexes. The second sqlite3 runs those statements on the copy. An ASSERT
        // failure here only returns from SetUpTestSuite.
        const CliRun drop = RunCommand(
            scratch, "sqlite3 " + ShellQuote(plain->file("plain.db")) +
                         " \"select 'DROP INDEX ' || name || ';' from sqlite_master where "
                         "type='index' and sql is not null\" | sqlite3 " +
                         ShellQuote(plain->file("plain.db")));
        ASSERT_EQ(drop.code, 0) << drop.err;
    }
    static void TearDownTestSuite() {
        delete contents;
        delete plain;
        delete dir;
    }

    // Joins HistoryFields with ", " to form the select list of the shell statement.
    static std::string Fields() {
        std::string list;
        for (const auto& f : HistoryFields()) list += (list.empty() ? "" : ", ") + f;
        return list;
    }

    static inline TempDir* dir = nullptr;
    static inline TempDir* plain = nullptr;
    static inline test::THistoryDbContents* contents = nullptr;
};

// Each case runs history --format json with a filter and compares the rows with the shell's result
// for the matching hand-written where clause, ordered by idx descending. The cases show that --to
// is an exclusive bound: from today to tomorrow means DateTime >= today and < tomorrow.
TEST_F(HistoryCli, JsonRowsEqualTheShellsUnindexedStatement) {
    const std::string today = DateToText(TodayDate());
    const std::string weekAgo = DateToText(TodayDate() - 7);
    const std::string tomorrow = DateToText(TodayDate() + 1);
    const std::string& user = contents->UserNames[0];
    const std::string& keyword = contents->KeyWords[1];
    const std::string& goods = contents->GoodIds[2];
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::string where;
    };
    const std::vector<Case> cases = {
        {"default filter",
         {"--user", user, "--search-type", "所有宝贝", "--from", weekAgo, "--to", tomorrow},
         " where  username = " + Literal(user) + " and  SearchType = 0 and  DateTime >= '" +
             weekAgo + "' and DateTime < '" + tomorrow + "'"},
        {"keyword and page", {"--keyword", keyword, "--page", "3"},
         " where  KeyWord = " + Literal(keyword) + " and  pageIdx = 3"},
        {"goods over the whole history", {"--goods", goods},
         " where  goodid = " + Literal(goods)},
        {"position and buckets", {"--position", "50", "--bucket-id", "2", "--search-type", "天猫"},
         " where  SearchType = 1 and  goodidx = 50 and  bucketid = 2"},
        {"a quote in the keyword", {"--keyword", "it's"}, " where  KeyWord = 'it''s'"},
        {"today only", {"--from", today, "--to", tomorrow},
         " where  DateTime >= '" + today + "' and DateTime < '" + tomorrow + "'"},
        {"every row", {}, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"history", "--format", "json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun run = RunCli(*dir, args);
        ASSERT_EQ(run.code, 0) << c.name << ": " << run.err;
        const auto shell = ShellRows(plain->file("plain.db"), "select " + Fields() +
                                                                 " from topinfo " + c.where +
                                                                 " order by idx desc");
        ExpectSameRows(JsonRows(run.out, HistoryFields()), shell, c.name);
        // These two cases must return rows, so that matching empty results cannot pass them.
        if (c.name == "default filter" || c.name == "every row") {
            EXPECT_FALSE(shell.empty()) << c.name;
        }
        // The counts line starts at the last '{'. Its first field must be RecordCount equal to the
        // number of rows the shell returned.
        const std::string last = run.out.substr(run.out.rfind('{'));
        EXPECT_EQ(last.substr(0, last.find(',')),
                  "{\"RecordCount\":" + std::to_string(shell.size()))
            << c.name;
    }
}

TEST_F(HistoryCli, NeverShownEqualsTheShell) {
    const std::string& user = contents->UserNames[1];
    const CliRun run = RunCli(*dir, {"never-shown", "--user", user, "--page", "2", "--from",
                                  DateToText(TodayDate() - 30), "--to",
                                  DateToText(TodayDate() + 1)});
    ASSERT_EQ(run.code, 0) << run.err;
    // The same boxes as the CLI options build the statement. Each bound value then replaces the
    // first remaining '?', left to right: text as a quoted literal, integers as digits.
    std::string sql = NeverShownStatement({}).Sql;
    THistoryFilterBoxes boxes;
    boxes.UserName = user;
    boxes.PageIdx = "2";
    boxes.StartDate = TodayDate() - 30;
    boxes.EndDate = TodayDate() + 1;
    const TSqlStatement st = NeverShownStatement(boxes);
    sql = st.Sql;
    for (const auto& value : st.Values) {
        const size_t at = sql.find('?');
        const std::string text = std::holds_alternative<std::string>(value)
                                     ? Literal(std::get<std::string>(value))
                                     : std::to_string(std::get<std::int64_t>(value));
        sql.replace(at, 1, text);
    }
    const auto shell = ShellRows(plain->file("plain.db"), sql);
    EXPECT_FALSE(shell.empty());
    ExpectSameRows(JsonRows(run.out, NeverShownFields()), shell, "never-shown");
    // The counts line for never-shown holds only RecordCount.
    EXPECT_NE(run.out.find("{\"RecordCount\":" + std::to_string(shell.size()) + "}"),
              std::string::npos);
}

TEST_F(HistoryCli, CsvAndTableFormats) {
    const CliRun csv = RunCli(*dir, {"history", "--format", "csv", "--goods", contents->GoodIds[0]});
    ASSERT_EQ(csv.code, 0) << csv.err;
    // The CSV header runs up to the first CRLF and must match this column list exactly.
    EXPECT_EQ(csv.out.substr(0, csv.out.find("\r\n")),
              "关键字,页码,排名,商品名,入库时间,价格,30天销量,商品编号,发货地,分类,店铺,剩余时间,"
              "下架时间,主营类目,店铺名,信用,好评率,描述相符,描述比同行,服务态度,服务比同行,"
              "发货速度,速度比同行,发货时长,时长比同行,到货时间,到货比同行");
    // A row holding the requested goods id appears among the CSV output.
    EXPECT_NE(csv.out.find("," + contents->GoodIds[0] + ","), std::string::npos);

    // No goods has the id "none", so the table has only its header and the summary, and stderr
    // carries a notice.
    const CliRun table = RunCli(*dir, {"history", "--format", "table", "--goods", "none"});
    ASSERT_EQ(table.code, 0) << table.err;
    EXPECT_EQ(table.out.substr(0, table.out.find("  ")), "关键字");
    EXPECT_NE(table.out.find("记录数: 0  宝贝总数: 0"), std::string::npos);
    EXPECT_NE(table.err.find("未查询到记录"), std::string::npos);
}

// Every case must exit 2, with a message on stderr that contains the given option or label, and
// leave stdout empty. No database is generated for these runs.
TEST(HistoryCliInput, BadFilterValuesAreUsageErrors) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"history", "--position", "abc"}, "排名"},
        {{"history", "--bucket-cell", ""}, "缓存池单元"},
        {{"history", "--search-type", "商城"}, "--search-type"},
        {{"history", "--from", "2014-13-01", "--to", "2014-12-01"}, "--from"},
        {{"history", "--format", "xml"}, "format"},
        // A range that holds no day is refused rather than read as no date condition.
        {{"history", "--from", "2014-12-01", "--to", "2014-12-01"}, "--from"},
        {{"never-shown", "--user", "abc", "--from", "2014-12-02", "--to", "2014-12-01"}, "--from"},
        {{"delete", "--from", "2014-12-02", "--to", "2014-12-01", "--yes"}, "--from"},
        // Not UTF-8: bound as "?", it would select (and delete) other rows.
        {{"delete", "--user", "\xb5\xea\xd6\xf7", "--yes"}, "--user"},
        {{"history", "--goods", "12\xff"}, "--goods"},
        {{"delete", "--bucket-id", "1.5", "--yes"}, "缓存池编号"},
        {{"delete", "--position", "1'"}, "排名"},
        {{"never-shown"}, "--user"},
    };
    for (const auto& c : cases) {
        const CliRun run = RunCli(dir, c.args);
        EXPECT_EQ(run.code, 2) << c.args[1];
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Refused input leaves nothing on stdout for a script to half-read.
        EXPECT_EQ(run.out, "") << c.args[0] << " " << c.args[1];
    }
}

TEST(HistoryCliDelete, CountsWithoutYesAndDeletesWithIt) {
    TempDir dir;
    test::THistoryDbOptions options;
    options.Rows = 2000;
    const auto contents = test::GenerateHistoryDb(dir.path(), options);
    const std::vector<std::string> filter = {"--user", contents.UserNames[0], "--page", "1"};
    std::vector<std::string> args = {"history"};
    args.insert(args.end(), filter.begin(), filter.end());
    const CliRun before = RunCli(dir, args);
    // 15 is the length of {"RecordCount": so the text after it starts with the count, which runs
    // up to the next comma.
    const std::string count = before.out.substr(before.out.rfind("{\"RecordCount\":") + 15);
    const std::string n = count.substr(0, count.find(','));
    ASSERT_NE(n, "0");

    // delete with the same filter but without --yes only reports how many rows match.
    args[0] = "delete";
    const CliRun dry = RunCli(dir, args);
    EXPECT_EQ(dry.code, 0) << dry.err;
    EXPECT_EQ(dry.out, "{\"matching\":" + n + "}\n");
    args.push_back("--yes");
    // With --yes, exactly that many rows go, and the same filter then matches none.
    const CliRun wet = RunCli(dir, args);
    EXPECT_EQ(wet.code, 0) << wet.err;
    EXPECT_EQ(wet.out, "{\"deleted\":" + n + "}\n");
    args.pop_back();
    EXPECT_EQ(RunCli(dir, args).out, "{\"matching\":0}\n");
    // delete with no filter counts the whole history; it holds 2000 minus the deleted rows.
    const CliRun all = RunCli(dir, {"delete"});
    EXPECT_EQ(all.out, "{\"matching\":" + std::to_string(2000 - std::stoi(n)) + "}\n");
}

// One bound alone is an open range; it was once read as no date condition, so that
// delete --yes --from 2099-01-01 emptied the whole history.
TEST(HistoryCliDelete, ALoneDateBoundIsAnOpenRange) {
    TempDir dir;
    test::THistoryDbOptions options;
    options.Rows = 300;
    test::GenerateHistoryDb(dir.path(), options); // a year of sightings up to now
    // delete without --yes changes nothing, so the lambda reads a count and leaves the database as
    // it was.
    const auto matching = [&dir](std::vector<std::string> filter) {
        filter.insert(filter.begin(), "delete");
        const CliRun run = RunCli(dir, filter);
        EXPECT_EQ(run.code, 0) << run.err;
        return run.out;
    };
    // The two counts add up to all 300 rows, so --from (inclusive) and --to (exclusive) split the
    // history at the same day without overlap.
    const std::string split = DateToText(TodayDate() - 180);
    const std::string from = matching({"--from", split});
    const std::string upTo = matching({"--to", split});
    const int fromCount = std::stoi(from.substr(from.find(':') + 1));
    const int upToCount = std::stoi(upTo.substr(upTo.find(':') + 1));
    EXPECT_GT(fromCount, 0);
    EXPECT_GT(upToCount, 0);
    EXPECT_EQ(fromCount + upToCount, 300);

    // A bound beyond every sighting selects none of them, on either side.
    for (const auto& bound : {std::vector<std::string>{"--from", "2099-01-01"},
                              std::vector<std::string>{"--to", "1900-01-02"}}) {
        std::vector<std::string> args = {"delete", "--yes"};
        args.insert(args.end(), bound.begin(), bound.end());
        const CliRun run = RunCli(dir, args);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.out, "{\"deleted\":0}\n") << bound[0];
        EXPECT_EQ(matching({}), "{\"matching\":300}\n") << bound[0];
    }
    // Deleting the --from side leaves exactly the rows that --to counted, so the remaining count
    // line equals upTo.
    const CliRun later = RunCli(dir, {"delete", "--yes", "--from", split});
    EXPECT_EQ(later.out, "{\"deleted\":" + std::to_string(fromCount) + "}\n") << later.err;
    EXPECT_EQ(matching({}), upTo);
}

// The whole history goes only with --all, and --all narrows nothing.
TEST(HistoryCliDelete, EverythingOnlyWithAll) {
    TempDir dir;
    test::THistoryDbOptions options;
    options.Rows = 50;
    test::GenerateHistoryDb(dir.path(), options);
    // Refused: --yes with no filter, and --all combined with a narrowing filter, with or without
    // --yes.
    const std::vector<std::string> refused[] = {
        {"delete", "--yes"},
        {"delete", "--yes", "--all", "--page", "1"},
        {"delete", "--all", "--from", "2014-01-01"},
    };
    for (const auto& args : refused) {
        const CliRun run = RunCli(dir, args);
        EXPECT_EQ(run.code, 2) << args.size();
        EXPECT_NE(run.err.find("--all"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // Without --yes, both forms only count all 50 rows.
    EXPECT_EQ(RunCli(dir, {"delete"}).out, "{\"matching\":50}\n");
    EXPECT_EQ(RunCli(dir, {"delete", "--all"}).out, "{\"matching\":50}\n");
    const CliRun all = RunCli(dir, {"delete", "--all", "--yes"});
    EXPECT_EQ(all.code, 0) << all.err;
    EXPECT_EQ(all.out, "{\"deleted\":50}\n");
    EXPECT_EQ(RunCli(dir, {"delete"}).out, "{\"matching\":0}\n");
}

// A typed range with its dates the wrong way round must not widen to the whole history.
TEST(HistoryCliDelete, AnEmptyOrReversedDateRangeDeletesNothing) {
    TempDir dir;
    test::THistoryDbOptions options;
    options.Rows = 300;
    test::GenerateHistoryDb(dir.path(), options);
    const std::string today = DateToText(TodayDate());
    const std::string tomorrow = DateToText(TodayDate() + 1);
    // From today to today holds no day because --to is exclusive, and tomorrow to today is
    // reversed. Both must exit 2 and leave all 300 rows.
    const std::pair<std::string, std::string> ranges[] = {{today, today}, {tomorrow, today}};
    for (const auto& [from, to] : ranges) {
        const CliRun run = RunCli(dir, {"delete", "--from", from, "--to", to, "--yes"});
        EXPECT_EQ(run.code, 2) << from << " " << to << ": " << run.out;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(RunCli(dir, {"delete"}).out, "{\"matching\":300}\n") << from << " " << to;
    }
}

} // namespace
} // namespace sorvex
