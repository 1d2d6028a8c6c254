#include "core/history/bound_query.h"

#include "core/store/sqlite_cells.h"

#include <cstdint>
#include <utility>
#include <variant>

namespace sorvex {

SqliteStatement PrepareBound(SqliteDb& db, const TSqlStatement& statement) {
    SqliteStatement st = db.Prepare(statement.Sql);
    for (std::size_t i = 0; i < statement.Values.size(); ++i) {
        const int index = static_cast<int>(i + 1);
        std::visit([&](const auto& value) { st.Bind(index, value); }, statement.Values[i]);
    }
    return st;
}

ResultTable ReadAll(SqliteStatement& statement, std::vector<std::string> columns) {
    return ReadRows(statement, std::move(columns), SIZE_MAX);
}

ResultTable ReadRows(SqliteStatement& statement, std::vector<std::string> columns,
                     std::size_t maxRows) {
    auto part = std::make_unique<ResultPart>(columns.size());
    const int count = statement.ColumnCount();
    for (std::size_t row = 0; row < maxRows && statement.Step(); ++row) {
        for (int c = 0; c < count; ++c) {
            const SqliteStatement::Cell cell = statement.ColumnCell(c);
            switch (cell.kind) {
            case SqliteStatement::Cell::Integer:
                part->AddInteger(cell.integer);
                break;
            case SqliteStatement::Cell::Real:
                part->AddReal(cell.real);
                break;
            case SqliteStatement::Cell::Null:
                part->AddNull();
                break;
            case SqliteStatement::Cell::Text:
                part->AddGbkText(cell.bytes);
                break;
            }
        }
    }
    ResultTable table(std::move(columns));
    table.Append(std::move(part));
    return table;
}

std::int64_t ReadCount(SqliteStatement& statement) {
    return statement.Step() ? statement.ColumnInt64(0) : 0;
}

std::vector<std::string> ReadTexts(SqliteStatement& statement) {
    std::vector<std::string> texts;
    while (statement.Step())
        texts.push_back(statement.ColumnText(0));
    return texts;
}

} // namespace sorvex
