#include "core/history/bound_query.h"

#include "core/support/errors.h"
#include "core/support/gbk.h"

#include <sqlite3.h>

#include <variant>

namespace sorvex {

BoundQuery::BoundQuery(sqlite3* db, const TSqlStatement& statement) : db_(db) {
    if (sqlite3_prepare_v2(db_, statement.Sql.c_str(), static_cast<int>(statement.Sql.size()),
                           &stmt_, nullptr) != SQLITE_OK) {
        Fail();
    }
    for (size_t i = 0; i < statement.Values.size(); ++i) {
        const int index = static_cast<int>(i + 1);
        const SqlValue& value = statement.Values[i];
        int rc = SQLITE_OK;
        if (const auto* n = std::get_if<std::int64_t>(&value)) {
            rc = sqlite3_bind_int64(stmt_, index, *n);
        } else if (const auto* d = std::get_if<double>(&value)) {
            rc = sqlite3_bind_double(stmt_, index, *d);
        } else {
            const std::string gbk = Utf8ToGbk(std::get<std::string>(value));
            rc = sqlite3_bind_text(stmt_, index, gbk.data(), static_cast<int>(gbk.size()),
                                   SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) Fail();
    }
}

BoundQuery::~BoundQuery() {
    sqlite3_finalize(stmt_);
}

void BoundQuery::Fail() {
    // The prepare may have failed before the statement existed; finalize it either way.
    const std::string message = sqlite3_errmsg(db_);
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    throw DbError(message);
}

bool BoundQuery::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail();
    return false;
}

ResultTable BoundQuery::ReadAll(std::vector<std::string> columns) {
    auto part = std::make_unique<ResultPart>(columns.size());
    const int count = sqlite3_column_count(stmt_);
    while (Step()) {
        for (int c = 0; c < count; ++c) {
            // One value handle per cell: the column calls each take the statement's
            // bookkeeping again, which doubles the cost of a large load.
            sqlite3_value* value = sqlite3_column_value(stmt_, c);
            switch (sqlite3_value_type(value)) {
            case SQLITE_INTEGER:
                part->AddInteger(sqlite3_value_int64(value));
                break;
            case SQLITE_FLOAT:
                part->AddReal(sqlite3_value_double(value));
                break;
            case SQLITE_NULL:
                part->AddNull();
                break;
            default: {
                // Text, and a blob read as the bytes of a text.
                const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
                const auto size = static_cast<size_t>(sqlite3_value_bytes(value));
                part->AddGbkText({bytes ? bytes : "", size});
            }
            }
        }
    }
    ResultTable table(std::move(columns));
    table.Append(std::move(part));
    return table;
}

std::int64_t BoundQuery::ReadCount() {
    Step();
    return sqlite3_column_int64(stmt_, 0);
}

std::vector<std::string> BoundQuery::ReadTexts() {
    std::vector<std::string> texts;
    while (Step()) {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, 0));
        texts.push_back(
            GbkToUtf8({bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(stmt_, 0))}));
    }
    return texts;
}

} // namespace sorvex
