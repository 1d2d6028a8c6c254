#include "core/history/history_query.h"

#include "core/history/bound_query.h"
#include "core/history/history_bands.h"
#include "core/run/run_state.h"
#include "core/store/rank_store.h"
#include "core/support/errors.h"
#include "core/support/text.h"

#include <sqlite3.h>

#include <algorithm>

namespace sorvex {
namespace {

// Keeps the connection's shared lock from its first read to the last, so rows read on
// several connections and the counts after them all come from one state of the file.
class ReadTransaction {
public:
    explicit ReadTransaction(sqlite3* db) : db_(db), own_(sqlite3_get_autocommit(db) != 0) {
        if (own_ && sqlite3_exec(db_, "begin", nullptr, nullptr, nullptr) != SQLITE_OK) {
            throw DbError(sqlite3_errmsg(db_));
        }
    }
    ~ReadTransaction() {
        // Ending a transaction that only read cannot lose anything; a rollback is the
        // way out should the commit fail.
        if (own_ && sqlite3_exec(db_, "commit", nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_exec(db_, "rollback", nullptr, nullptr, nullptr);
        }
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    sqlite3* db_;
    bool own_;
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
    ReadTransaction snapshot(db);
    THistoryResult result;
    result.Rows = ReadHistoryRows(db, boxes);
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
    BoundQuery names(AnalysisHandle(store),
                     {"select distinct(UserName) from keywords limit 30", {}});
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
