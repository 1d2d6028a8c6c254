// Statements that hand their rows over whole: every value with its type, in the order the
// statement gives its rows (also where its plan sorts them), and the shapes and misuses
// they refuse.
#include "core/store/sqlite_cells.h"
#include "core/store/sqlite_db.h"
#include "core/support/errors.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace sorvex {
namespace {

using test::TempDir;

// A value as "<type>:<value>", so that 1, 1.0, '1' and NULL all differ.
std::string Shown(const SqliteStatement::Cell& cell) {
    switch (cell.kind) {
    case SqliteStatement::Cell::Integer:
        return "i:" + std::to_string(cell.integer);
    case SqliteStatement::Cell::Real:
        return "r:" + std::to_string(cell.real);
    case SqliteStatement::Cell::Text:
        return "t:" + std::string(cell.bytes);
    case SqliteStatement::Cell::Null:
        break;
    }
    return "null";
}

class Collect final : public SqliteRowSink {
public:
    void Row(int count, sqlite3_value** values) override {
        if (static_cast<int>(rows.size()) == failAt) throw std::runtime_error("full");
        std::vector<std::string>& row = rows.emplace_back();
        for (int c = 0; c < count; ++c)
            row.push_back(Shown(SqliteStatement::ValueCell(values[c])));
    }
    std::vector<std::vector<std::string>> rows;
    int failAt = -1;
};

class SqliteRows : public ::testing::Test {
protected:
    void SetUp() override {
        db.Open(dir.file("rows.db"));
        db.Exec("create table t(id integer primary key, name text, score real, note text);"
                "create table u(id integer primary key, label text);"
                "insert into t values (1, 'pear', 2.5, null), (2, '', 7, 'x'),"
                " (3, 'apple', null, ''), (4, cast(x'C4E3BAC3' as text), -1.25, 'long note "
                "text'), (5, 'fig', 3, '42');"
                "insert into u values (1, 'one'), (3, 'three'), (4, null);");
    }

    TempDir dir;
    SqliteDb db;
};

TEST_F(SqliteRows, EveryValueInTheStatementsOrder) {
    struct Case {
        const char* sql;
        std::vector<std::vector<std::string>> rows;
    };
    const Case cases[] = {
        // Walked backwards: no sort.
        {"select id, name, score, note from t order by id desc",
         {{"i:5", "t:fig", "r:3.000000", "t:42"},
          {"i:4", "t:\xC4\xE3\xBA\xC3", "r:-1.250000", "t:long note text"},
          {"i:3", "t:apple", "null", "t:"},
          {"i:2", "t:", "r:7.000000", "t:x"},
          {"i:1", "t:pear", "r:2.500000", "null"}}},
        // Sorted by the plan: the rows still come in sorted order.
        {"select name, id from t order by name desc, id",
         {{"t:\xC4\xE3\xBA\xC3", "i:4"},
          {"t:pear", "i:1"},
          {"t:fig", "i:5"},
          {"t:apple", "i:3"},
          {"t:", "i:2"}}},
        // Qualified columns with names, commas inside an expression and a text, a bound
        // value.
        {"select a.id as id, coalesce(b.label, 'none, really') as label from t a "
         "left join u b on a.id = b.id where a.id > ? order by a.score",
         {{"i:3", "t:three"}, {"i:4", "t:none, really"}, {"i:5", "t:none, really"}}},
    };
    for (const Case& c : cases) {
        auto st = db.PrepareRows(c.sql);
        if (std::string(c.sql).find('?') != std::string::npos) st.BindInt64(1, 2);
        Collect rows;
        while (st.StepInto(rows)) {
        }
        EXPECT_EQ(rows.rows, c.rows) << c.sql;
    }
}

TEST_F(SqliteRows, RefusesOtherShapesAndMisuse) {
    for (const char* sql :
         {"update t set name = 'x'", "select distinct name from t", "select name"}) {
        EXPECT_THROW(db.PrepareRows(sql), std::invalid_argument) << sql;
    }
    // A statement prepared the usual way hands nothing over, and one prepared for handing
    // rows over has no one to take them when stepped the usual way.
    auto plain = db.Prepare("select id from t");
    Collect rows;
    EXPECT_THROW(plain.StepInto(rows), std::logic_error);
    auto handing = db.PrepareRows("select id from t order by id");
    EXPECT_THROW(handing.Step(), DbError);

    // The taker's own failure comes out of the step; the statement runs again afterwards.
    handing.Reset();
    rows.failAt = 2;
    EXPECT_TRUE(handing.StepInto(rows));
    EXPECT_TRUE(handing.StepInto(rows));
    EXPECT_THROW(handing.StepInto(rows), std::runtime_error);
    rows.failAt = -1;
    rows.rows.clear();
    handing.Reset();
    while (handing.StepInto(rows)) {
    }
    EXPECT_EQ(rows.rows.size(), 5u);
}

} // namespace
} // namespace sorvex
