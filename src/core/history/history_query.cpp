#include "core/history/history_query.h"

#include "core/history/bound_query.h"
#include "core/history/history_bands.h"
#include "core/store/rank_store.h"
#include "core/support/errors.h"
#include "core/support/text.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace sorvex {
SqliteDb& AnalysisDb(RankStore& store) {
    SqliteDb& db = store.Analysis();
    if (!db.IsOpen()) throw DbError("the ranking database is not open");
    return db;
}

namespace {

bool NamesAUser(std::string_view userName) {
    return !userName.empty() && userName != kAllText;
}

} // namespace

THistoryResult QueryHistory(RankStore& store, const THistoryFilter& filter) {
    return QueryHistory(AnalysisDb(store), filter);
}

THistoryResult QueryNeverShown(RankStore& store, const THistoryFilterBoxes& boxes) {
    return QueryNeverShown(AnalysisDb(store), boxes);
}

bool GoodsCountableFromRows(SqliteDb& db) {
    const auto collation = db.ColumnCollation("TopInfo", "GoodId");
    if (!collation || UpperAscii(*collation) != "BINARY") return false;
    // Blobs sort after every number and text, so only a blob is >= the empty blob. The
    // question is one step down GoodId's index; without the index it would read the
    // whole table, and SQLite counts the goods instead.
    constexpr std::string_view kAnyBlob = "select 1 from topinfo where goodid >= x'' limit 1";
    auto plan = db.Prepare("explain query plan " + std::string(kAnyBlob));
    if (!plan.Step() || plan.ColumnRaw(3).rfind("SEARCH", 0) != 0) return false;
    auto blob = db.Prepare(kAnyBlob);
    return !blob.Step();
}

size_t HistoryGoodIdColumn() {
    static const size_t column =
        static_cast<size_t>(std::find(HistoryFields().begin(), HistoryFields().end(), "goodid") -
                            HistoryFields().begin());
    return column;
}

THistoryResult QueryHistory(SqliteDb& db, const THistoryFilter& filter,
                            const std::atomic<bool>* stop) {
    // Keeps the connection's shared lock from its first read to the last, so rows read on
    // several connections and the counts after them all come from one state of the file.
    // It only reads: the guard's rollback ends it as well as a commit would.
    std::optional<SqliteTransaction> snapshot;
    if (!db.InTransaction()) snapshot.emplace(db);
    THistoryResult result;
    result.Rows = ReadHistoryRows(db, filter, kBandedLoadMinRows, stop);
    result.RecordCount = static_cast<std::int64_t>(result.Rows.RowCount());
    result.Status = HistoryStatus(result.RecordCount);
    // The rows hold every goods id of the filter: counting them spares a second pass over
    // the same rows in SQLite.
    if (GoodsCountableFromRows(db)) {
        DistinctValues goods;
        goods.Add(result.Rows, HistoryGoodIdColumn());
        result.GoodCount = goods.Count();
    } else {
        auto goods = PrepareBound(db, HistoryGoodCountStatement(filter.Clause()));
        result.GoodCount = ReadCount(goods);
    }
    return result;
}

std::string_view HistoryStatus(std::int64_t recordCount) {
    if (recordCount == 0) return kNoHistoryMessage;
    if (recordCount > kManyHistoryRows) return kTooManyHistoryMessage;
    return {};
}

THistoryResult QueryNeverShown(SqliteDb& db, const THistoryFilterBoxes& boxes) {
    auto rows = PrepareRows(db, NeverShownStatement(boxes));
    THistoryResult result;
    result.Rows = ReadAll(rows, NeverShownFields());
    result.RecordCount = static_cast<std::int64_t>(result.Rows.RowCount());
    if (result.RecordCount == 0) result.Status = kNoNeverShownMessage;
    return result;
}

std::int64_t CountHistoryRows(RankStore& store, const THistoryFilter& filter) {
    auto count = PrepareBound(AnalysisDb(store), HistoryRowCountStatement(filter.Clause()));
    return ReadCount(count);
}

std::vector<std::string> QueryUserNameList(RankStore& store) {
    auto names = AnalysisDb(store).Prepare("select distinct(UserName) from keywords limit 30");
    return ReadTexts(names);
}

std::vector<std::string> QueryKeywordList(RankStore& store, std::string_view userName) {
    const std::string name = Trim(userName);
    TSqlStatement st{"select distinct keyword from KeyWords limit 30", {}};
    if (NamesAUser(name)) {
        st = {"select distinct keyword from KeyWords where username=:username limit 30", {name}};
    }
    auto keywords = PrepareBound(AnalysisDb(store), st);
    return ReadTexts(keywords);
}

std::vector<std::string> QueryGoodsList(RankStore& store, std::string_view userName) {
    const std::string name = Trim(userName);
    TSqlStatement st{"select distinct goodid from topinfo limit 30", {}};
    if (NamesAUser(name)) {
        st = {"select distinct goodid from topinfo where username=:username limit 30", {name}};
    }
    auto goods = PrepareBound(AnalysisDb(store), st);
    return ReadTexts(goods);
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
