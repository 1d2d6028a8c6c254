/*
 * Prepares TSqlStatements with their values bound and reads their results into a ResultTable, a
 * single count or a list of texts. PrepareBound and PrepareRows differ only in the SqliteDb call
 * that prepares the SQL; both bind through BindValues. ReadRows steps the statement with a
 * PartFiller, which appends each row's cells to one ResultPart by their stored kind. That part
 * then becomes the only part of a table carrying the given column names.
 */
#include "core/history/bound_query.h"

#include "core/store/sqlite_cells.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace sorvex {

namespace {

SqliteStatement& BindValues(SqliteStatement& st, const TSqlStatement& statement) {
    for (std::size_t i = 0; i < statement.Values.size(); ++i) {
        // SQLite numbers its parameters from 1, so Values[0] binds to parameter 1.
        const int index = static_cast<int>(i + 1);
        // Visiting the variant sends each alternative to the Bind overload for its own type.
        std::visit([&](const auto& value) { st.Bind(index, value); }, statement.Values[i]);
    }
    return st;
}

// Adds each row handed over to a part, cell by cell.
class PartFiller final : public SqliteRowSink {
public:
    explicit PartFiller(ResultPart& part, size_t columns) : part_(part), columns_(columns) {}

    void Row(int count, sqlite3_value** values) override {
        // A row wider or narrower than the part's column count would shift every later cell into
        // the wrong column, so it is refused.
        if (static_cast<size_t>(count) != columns_)
            throw std::logic_error("a row of " + std::to_string(count) + " values for " +
                                   std::to_string(columns_) + " columns");
        for (int c = 0; c < count; ++c) {
            const SqliteStatement::Cell cell = SqliteStatement::ValueCell(values[c]);
            switch (cell.kind) {
            case SqliteStatement::Cell::Integer:
                part_.AddInteger(cell.integer);
                break;
            case SqliteStatement::Cell::Real:
                part_.AddReal(cell.real);
                break;
            case SqliteStatement::Cell::Null:
                part_.AddNull();
                break;
            case SqliteStatement::Cell::Text:
                // Text cells arrive as raw bytes and are added as GBK text.
                part_.AddGbkText(cell.bytes);
                break;
            }
        }
    }

private:
    ResultPart& part_;
    size_t columns_;
};

} // namespace

SqliteStatement PrepareBound(SqliteDb& db, const TSqlStatement& statement) {
    SqliteStatement st = db.Prepare(statement.Sql);
    BindValues(st, statement);
    return st;
}

SqliteStatement PrepareRows(SqliteDb& db, const TSqlStatement& statement) {
    SqliteStatement st = db.PrepareRows(statement.Sql);
    BindValues(st, statement);
    return st;
}

ResultTable ReadAll(SqliteStatement& statement, std::vector<std::string> columns) {
    // With SIZE_MAX as the limit, only the end of the statement stops the loop in ReadRows.
    return ReadRows(statement, std::move(columns), SIZE_MAX);
}

ResultTable ReadRows(SqliteStatement& statement, std::vector<std::string> columns,
                     std::size_t maxRows) {
    auto part = std::make_unique<ResultPart>(columns.size());
    PartFiller filler(*part, columns.size());
    // The body is empty because StepInto hands the row to filler itself and returns false once no
    // row is left. With maxRows 3 and five rows, three rows are read and the rest stay unread.
    for (std::size_t row = 0; row < maxRows && statement.StepInto(filler); ++row) {
    }
    ResultTable table(std::move(columns));
    table.Append(std::move(part));
    return table;
}

std::int64_t ReadCount(SqliteStatement& statement) {
    // The statement is stepped once; any further rows are left unread.
    return statement.Step() ? statement.ColumnInt64(0) : 0;
}

std::vector<std::string> ReadTexts(SqliteStatement& statement) {
    std::vector<std::string> texts;
    // Yields an empty vector when the statement has no row.
    while (statement.Step())
        texts.push_back(statement.ColumnText(0));
    return texts;
}

} // namespace sorvex
