// Rows handed over whole: a statement whose select list is one call of the row function
// on all its columns gives each row to the sink of the step running it.
#include "core/store/sqlite_rows.h"

#include "core/store/sqlite_db.h"
#include "core/support/errors.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace sorvex {
namespace {

// Any number of values, up to SQLite's limit on a function's arguments (127 by default):
// far more than the widest history layout.
constexpr const char* kRowFunction = "take_row";

// The sink of the StepInto running on this thread: SQLite calls the row function on the
// thread that steps the statement.
struct Handover {
    SqliteRowSink* sink = nullptr;
    int rows = 0;
    std::exception_ptr error;
};
thread_local Handover* current = nullptr;

void TakeRow(sqlite3_context* context, int count, sqlite3_value** values) {
    Handover* to = current;
    if (to == nullptr) {
        sqlite3_result_error(context, "a row was handed over with no one to take it", -1);
        return;
    }
    // No exception may cross SQLite's frames: it goes on from StepInto.
    try {
        to->sink->Row(count, values);
        ++to->rows;
    } catch (...) {
        to->error = std::current_exception();
        sqlite3_result_error(context, "the row was not taken", -1);
    }
}

bool SameLetters(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != lower[i]) return false;
    }
    return true;
}

// An item of a select list without its " as name".
std::string_view WithoutAlias(std::string_view item) {
    while (!item.empty() && item.back() == ' ')
        item.remove_suffix(1);
    const size_t nameStart = item.find_last_of(' ');
    if (nameStart == std::string_view::npos) return item;
    std::string_view rest = item.substr(0, nameStart);
    while (!rest.empty() && rest.back() == ' ')
        rest.remove_suffix(1);
    if (rest.size() < 3 || rest[rest.size() - 3] != ' ' ||
        !SameLetters(rest.substr(rest.size() - 2), "as"))
        return item;
    rest.remove_suffix(3);
    return rest;
}

// "select <list> from <rest>": the list's expressions and where " from" starts, or
// nothing for a statement of another shape.
bool SplitSelect(std::string_view sql, std::vector<std::string_view>& columns, size_t& from) {
    constexpr std::string_view kSelect = "select ";
    if (sql.size() < kSelect.size() || !SameLetters(sql.substr(0, kSelect.size()), kSelect))
        return false;
    int depth = 0;
    char quote = 0;
    size_t itemStart = kSelect.size();
    for (size_t i = itemStart; i < sql.size(); ++i) {
        const char ch = sql[i];
        if (quote != 0) {
            if (ch == quote) quote = 0;
            continue;
        }
        if (ch == '\'' || ch == '"') {
            quote = ch;
        } else if (ch == '(') {
            ++depth;
        } else if (ch == ')') {
            --depth;
        } else if (depth == 0 && (ch == ',' || (ch == ' ' && i + 6 <= sql.size() &&
                                                SameLetters(sql.substr(i, 6), " from ")))) {
            std::string_view item = sql.substr(itemStart, i - itemStart);
            while (!item.empty() && item.front() == ' ')
                item.remove_prefix(1);
            item = WithoutAlias(item);
            if (item.empty() ||
                SameLetters(item.substr(0, std::min<size_t>(item.size(), 9)), "distinct ")) {
                return false;
            }
            columns.push_back(item);
            if (ch == ' ') {
                from = i;
                return true;
            }
            itemStart = i + 1;
        }
    }
    return false;
}

std::string RowCall(const std::vector<std::string>& columns) {
    std::string call = std::string(kRowFunction) + "(";
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) call += ", ";
        call += columns[i];
    }
    return call + ")";
}

// True when the plan sorts rows for an ORDER BY: the row function would then run on them
// before the sort, in the wrong order.
bool PlanSorts(SqliteDb& db, const std::string& sql) {
    auto plan = db.Prepare("explain query plan " + sql);
    while (plan.Step()) {
        if (plan.ColumnRaw(3).find("ORDER BY") != std::string::npos) return true;
    }
    return false;
}

} // namespace

int AddRowFunction(sqlite3* db) {
    return sqlite3_create_function_v2(db, kRowFunction, -1, SQLITE_UTF8, nullptr, TakeRow, nullptr,
                                      nullptr, nullptr);
}

bool SqliteStatement::StepInto(SqliteRowSink& sink) {
    Handover here{&sink, 0, nullptr};
    Handover* const outer = std::exchange(current, &here);
    const int rc = sqlite3_step(stmt_);
    current = outer;
    if (here.error) {
        sqlite3_reset(stmt_);
        std::rethrow_exception(here.error);
    }
    if (rc == SQLITE_ROW) {
        if (here.rows != 1) {
            sqlite3_reset(stmt_);
            throw std::logic_error("the statement handed over no row");
        }
        return true;
    }
    if (rc == SQLITE_DONE) return false;
    const std::string message = sqlite3_errmsg(db_);
    sqlite3_reset(stmt_);
    throw DbError(message);
}

SqliteStatement SqliteDb::PrepareRows(std::string_view select) {
    std::vector<std::string_view> items;
    size_t from = 0;
    if (!SplitSelect(select, items, from))
        throw std::invalid_argument("not a plain select: " + std::string(select));
    std::vector<std::string> columns(items.begin(), items.end());
    std::string sql = "select " + RowCall(columns) + std::string(select.substr(from));
    if (PlanSorts(*this, sql)) {
        // A subquery with an offset is never merged into the query around it: its rows
        // come out sorted, one by one, and are handed over as they come.
        const std::string sorted = "select * from (" + std::string(select) + ") limit -1 offset 0";
        auto names = Prepare(sorted);
        columns.clear();
        for (int c = 0; c < names.ColumnCount(); ++c)
            columns.push_back(QuoteIdentifier(names.ColumnName(c)));
        sql = "select " + RowCall(columns) + " from (" + sorted + ")";
    }
    return Prepare(sql);
}

} // namespace sorvex
