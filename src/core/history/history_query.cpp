#include "core/history/history_query.h"

#include "core/search/run_state.h"
#include "core/store/rank_store.h"
#include "core/support/errors.h"
#include "core/support/gbk.h"
#include "core/support/text.h"

#include <sqlite3.h>

#include <algorithm>

namespace sorvex {
namespace {

// One statement of the analysis connection with its values bound: texts as GBK, like
// every text of the file.
class BoundQuery {
public:
    BoundQuery(sqlite3* db, const TSqlStatement& statement) : db_(db) {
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
    ~BoundQuery() { sqlite3_finalize(stmt_); }
    BoundQuery(const BoundQuery&) = delete;
    BoundQuery& operator=(const BoundQuery&) = delete;

    bool Step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) Fail();
        return false;
    }

    sqlite3_stmt* Handle() const { return stmt_; }

    // Every row into a table, each value with its stored type.
    ResultTable ReadAll(std::vector<std::string> columns) {
        ResultTable table(std::move(columns));
        const int count = sqlite3_column_count(stmt_);
        while (Step()) {
            for (int c = 0; c < count; ++c) {
                // One value handle per cell: the column calls each take the statement's
                // bookkeeping again, which doubles the cost of a large load.
                sqlite3_value* value = sqlite3_column_value(stmt_, c);
                switch (sqlite3_value_type(value)) {
                case SQLITE_INTEGER: table.AddInteger(sqlite3_value_int64(value)); break;
                case SQLITE_FLOAT: table.AddReal(sqlite3_value_double(value)); break;
                case SQLITE_NULL: table.AddNull(); break;
                default: {
                    // Text, and a blob read as the bytes of a text.
                    const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
                    const auto size = static_cast<size_t>(sqlite3_value_bytes(value));
                    table.AddGbkText({bytes ? bytes : "", size});
                }
                }
            }
        }
        return table;
    }

    std::int64_t ReadCount() {
        Step();
        return sqlite3_column_int64(stmt_, 0);
    }

    std::vector<std::string> ReadTexts() {
        std::vector<std::string> texts;
        while (Step()) {
            const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, 0));
            texts.push_back(GbkToUtf8(
                {bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(stmt_, 0))}));
        }
        return texts;
    }

private:
    [[noreturn]] void Fail() { throw DbError(sqlite3_errmsg(db_)); }

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

sqlite3* AnalysisHandle(RankStore& store) {
    SqliteDb& db = store.Analysis();
    if (!db.IsOpen()) throw DbError("the ranking database is not open");
    return db.Handle();
}

bool NamesAUser(std::string_view userName) {
    return !userName.empty() && userName != kAllText;
}

} // namespace

THistoryResult QueryHistory(RankStore& store, const THistoryFilterBoxes& boxes) {
    const TSqlStatement filter = BuildHistoryFilter(boxes);
    sqlite3* db = AnalysisHandle(store);
    THistoryResult result;
    {
        BoundQuery rows(db, HistoryStatement(filter));
        result.Rows = rows.ReadAll(HistoryFields());
    }
    result.RecordCount = static_cast<std::int64_t>(result.Rows.RowCount());
    if (result.RecordCount == 0) {
        result.Status = kNoHistoryMessage;
    } else if (result.RecordCount > kManyHistoryRows) {
        result.Status = kTooManyHistoryMessage;
    }
    BoundQuery goods(db, HistoryGoodCountStatement(filter));
    result.GoodCount = goods.ReadCount();
    return result;
}

THistoryResult QueryNeverShown(RankStore& store, const THistoryFilterBoxes& boxes) {
    BoundQuery rows(AnalysisHandle(store), NeverShownStatement(boxes));
    THistoryResult result;
    result.Rows = rows.ReadAll(NeverShownFields());
    result.RecordCount = static_cast<std::int64_t>(result.Rows.RowCount());
    return result;
}

std::int64_t CountHistoryRows(RankStore& store, const THistoryFilterBoxes& boxes) {
    const TSqlStatement filter = BuildHistoryFilter(boxes);
    BoundQuery count(AnalysisHandle(store), HistoryRowCountStatement(filter));
    return count.ReadCount();
}

std::int64_t DeleteHistory(RankStore& store, const TRunState& run,
                           const THistoryFilterBoxes& boxes) {
    // Closing the recording connection in the middle of a run would cost the run's
    // sightings of the current keyword, so a deletion waits until the run is over.
    if (run.Searching || store.Recording().InTransaction()) {
        throw HistoryDeleteRefused(std::string(kDeleteDuringRunMessage));
    }
    const TSqlStatement filter = BuildHistoryFilter(boxes);
    sqlite3* db = AnalysisHandle(store);

    store.CloseRecording();
    std::int64_t deleted = 0;
    try {
        {
            BoundQuery remove(db, HistoryDeleteStatement(filter));
            remove.Step();
            deleted = sqlite3_changes(db);
        }
        store.Analysis().Exec("VACUUM;");
    } catch (...) {
        // Later sightings must still be stored: bring the recording connection back
        // before reporting the failure.
        try {
            store.ConnectRecording();
        } catch (const DbError&) {
            // The delete's own failure is the one to report.
        }
        throw;
    }
    store.ConnectRecording();
    return deleted;
}

std::vector<std::string> QueryUserNameList(RankStore& store) {
    BoundQuery names(AnalysisHandle(store), {"select distinct(UserName) from keywords limit 30", {}});
    return names.ReadTexts();
}

std::vector<std::string> QueryKeywordList(RankStore& store, std::string_view userName) {
    const std::string name = Trim(userName);
    TSqlStatement st{"select distinct keyword from KeyWords limit 30", {}};
    if (NamesAUser(name)) {
        st = {"select distinct keyword from KeyWords where username=:username limit 30", {name}};
    }
    BoundQuery keywords(AnalysisHandle(store), st);
    return keywords.ReadTexts();
}

std::vector<std::string> QueryGoodsList(RankStore& store, std::string_view userName) {
    const std::string name = Trim(userName);
    TSqlStatement st{"select distinct goodid from topinfo limit 30", {}};
    if (NamesAUser(name)) {
        st = {"select distinct goodid from topinfo where username=:username limit 30", {name}};
    }
    BoundQuery goods(AnalysisHandle(store), st);
    return goods.ReadTexts();
}

std::vector<std::string> UserNameItems(const std::vector<std::string>& items,
                                       const std::vector<std::string>& names) {
    if (names.empty()) return items;
    std::vector<std::string> result{std::string(kAllText)};
    result.insert(result.end(), names.begin(), names.end());
    return result;
}

std::vector<std::string> AppendNewItems(std::vector<std::string> items,
                                        const std::vector<std::string>& entries) {
    for (const auto& entry : entries) {
        if (entry.empty()) continue;
        if (std::find(items.begin(), items.end(), entry) == items.end()) items.push_back(entry);
    }
    return items;
}

} // namespace sorvex
