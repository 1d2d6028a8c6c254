// A statement prepared on a connection with its values bound (texts as GBK, like every
// text of the file), and the ways its rows are read.
#pragma once

#include "core/history/history_filter.h"
#include "core/history/result_table.h"

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace sorvex {

class BoundQuery {
public:
    BoundQuery(sqlite3* db, const TSqlStatement& statement);
    ~BoundQuery();
    BoundQuery(const BoundQuery&) = delete;
    BoundQuery& operator=(const BoundQuery&) = delete;

    // One step: true while a row is available. Throws DbError on failure.
    bool Step();
    sqlite3_stmt* Handle() const { return stmt_; }

    // Every row into a table, each value with its stored type.
    ResultTable ReadAll(std::vector<std::string> columns);
    // The first column of the first row as a number.
    std::int64_t ReadCount();
    // The first column of every row, decoded.
    std::vector<std::string> ReadTexts();

private:
    [[noreturn]] void Fail();

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

} // namespace sorvex
