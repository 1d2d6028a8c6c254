/*
 * Reads and writes the SearchRuns run log, and reads the TopInfo sightings behind it, in an SQLite
 * store that may come from an earlier version. Every run query is built from RunSelect, and
 * ReadRun walks that column order with one counter, so the two must change together. Columns an
 * older file lacks are replaced by constant zeros, so the reader needs no branches. The writer
 * names only the columns the file has. The complete-run queries repeat TSearchRunLog::Complete in
 * SQL by matching the empty text that PagesFailedText makes when no pages failed.
 */
#include "core/history/run_log.h"

#include "core/store/run_log_schema.h"
#include "core/store/sqlite_db.h"
#include "core/support/errors.h"
#include "core/support/text.h"

#include <algorithm>

namespace sorvex {
namespace {

// The fifteen leading columns, in the order ReadRun reads them; WriteSearchRun names the same ones
// except Idx.
constexpr const char* kRunColumns =
    "Idx, StartTime, EndTime, UserName, KeyWord, SearchType, SortType, PageLimit, PagesRead, "
    "PagesFailed, Stopped, RecordFailed, EntriesRead, OwnCount, BestRank";

// A run whose change a confirming search did not bear out.
constexpr const char* kUnconfirmed =
    "exists (select 1 from SearchRuns c where c.ConfirmsRun = SearchRuns.Idx and c.Confirmed = 0)";

// The select list: the columns, Blocked, then the confirmation's three (zeros for a
// read-only file from before them).
std::string RunSelect(SqliteDb& db) {
    std::string sql = std::string("select ") + kRunColumns;
    // A read-only file of an earlier version has no Blocked column, and its runs were
    // never blocked as far as it knew.
    sql += RunLogHasColumn(db, "Blocked") ? ", ifnull(Blocked, 0)" : ", 0";
    // The check on Confirmed stands for both confirmation columns. ifnull turns the NULLs that
    // WriteSearchRun stores for a run confirming nothing into 0.
    if (RunLogHasColumn(db, "Confirmed")) {
        sql += ", ifnull(ConfirmsRun, 0), ifnull(Confirmed, 0), ";
        sql += kUnconfirmed;
    } else {
        sql += ", 0, 0, 0";
    }
    return sql + " from SearchRuns";
}

// The where part that leaves out unconfirmed runs; empty where the columns do not exist.
std::string TrustedOnly(SqliteDb& db) {
    // Starts with " and", so it must follow a where clause that already holds a condition. With
    // the columns absent, no run is left out.
    return RunLogHasColumn(db, "Confirmed") ? std::string(" and not ") + kUnconfirmed : "";
}

// Reads one row of a RunSelect query by position: 19 columns, being the 15 of kRunColumns, then
// Blocked, ConfirmsRun, Confirmed and the unconfirmed test. A NULL or unreadable time becomes 0,
// and any non-zero flag becomes true.
TSearchRunLog ReadRun(const SqliteStatement& st) {
    TSearchRunLog run;
    int c = 0;
    run.Idx = st.ColumnInt64(c++);
    run.StartTime = st.ColumnDateTime(c++).value_or(0);
    run.EndTime = st.ColumnDateTime(c++).value_or(0);
    run.UserName = st.ColumnText(c++);
    run.KeyWord = st.ColumnText(c++);
    run.SearchType = st.ColumnInt(c++);
    run.SortType = st.ColumnInt(c++);
    run.PageLimit = st.ColumnInt(c++);
    run.PagesRead = st.ColumnInt(c++);
    run.PagesFailed = ParsePagesFailed(st.ColumnText(c++));
    run.Stopped = st.ColumnInt(c++) != 0;
    run.RecordFailed = st.ColumnInt(c++) != 0;
    run.EntriesRead = st.ColumnInt(c++);
    run.OwnCount = st.ColumnInt(c++);
    run.BestRank = st.ColumnInt(c++);
    run.Blocked = st.ColumnInt(c++) != 0;
    run.ConfirmsRun = st.ColumnInt64(c++);
    run.Confirmed = st.ColumnInt(c++) != 0;
    run.Unconfirmed = st.ColumnInt(c++) != 0;
    return run;
}

} // namespace

// Joins with commas and puts nothing at either end, so an empty list gives the empty text that the
// complete-run queries compare PagesFailed against.
std::string PagesFailedText(const std::vector<std::int32_t>& pages) {
    std::string text;
    for (const auto page : pages) {
        if (!text.empty()) text += ',';
        text += std::to_string(page);
    }
    return text;
}

// Keeps each trimmed part that IsInteger accepts, in text order, with no sorting or
// de-duplication. The loop runs while i <= size so that the part after the last comma is read. For
// "2,5", the parts span 0..1 and 2..3, then i becomes 4 and the loop stops. Both "" and "2," end
// with an empty part that is skipped, giving {} and {2}.
std::vector<std::int32_t> ParsePagesFailed(const std::string& text) {
    std::vector<std::int32_t> pages;
    std::size_t i = 0;
    while (i <= text.size()) {
        auto end = text.find(',', i);
        if (end == std::string::npos) end = text.size();
        const std::string part = Trim(std::string_view(text).substr(i, end - i));
        if (IsInteger(part)) pages.push_back(ToIntDef(part, 0));
        i = end + 1;
    }
    return pages;
}

// The column list and the placeholders come from the same two flags, so each optional column adds
// one name and one "?". The binds below, counted by i, must follow that same order.
std::int64_t WriteSearchRun(SqliteDb& db, const TSearchRunLog& run) {
    // A file whose log could not be given the later columns (locked when the store opened)
    // still logs the run; only the link and the block mark are lost.
    const bool confirmColumns = RunLogHasColumn(db, "Confirmed");
    const bool blockedColumn = RunLogHasColumn(db, "Blocked");
    auto st = db.Prepare(std::string("insert into SearchRuns(StartTime, EndTime, UserName, "
                                     "KeyWord, SearchType, SortType, PageLimit, PagesRead, "
                                     "PagesFailed, Stopped, RecordFailed, EntriesRead, OwnCount, "
                                     "BestRank") +
                         (blockedColumn ? ", Blocked" : "") +
                         (confirmColumns ? ", ConfirmsRun, Confirmed" : "") +
                         ") values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?" +
                         (blockedColumn ? ", ?" : "") + (confirmColumns ? ", ?, ?" : "") + ")");
    int i = 0;
    st.BindDateTime(++i, run.StartTime);
    st.BindDateTime(++i, run.EndTime);
    st.Bind(++i, run.UserName);
    st.Bind(++i, run.KeyWord);
    st.Bind(++i, run.SearchType);
    st.Bind(++i, run.SortType);
    st.Bind(++i, run.PageLimit);
    st.Bind(++i, run.PagesRead);
    st.Bind(++i, PagesFailedText(run.PagesFailed));
    st.Bind(++i, run.Stopped ? 1 : 0);
    st.Bind(++i, run.RecordFailed ? 1 : 0);
    st.Bind(++i, run.EntriesRead);
    st.Bind(++i, run.OwnCount);
    st.Bind(++i, run.BestRank);
    if (blockedColumn) st.Bind(++i, run.Blocked ? 1 : 0);
    // A run that confirms nothing stores NULL for both the link and the flag, which RunSelect
    // reads back as 0.
    if (confirmColumns && run.ConfirmsRun != 0) {
        st.BindInt64(++i, run.ConfirmsRun);
        st.Bind(++i, run.Confirmed ? 1 : 0);
    } else if (confirmColumns) {
        st.BindNull(++i);
        st.BindNull(++i);
    }
    st.Run();
    return db.LastInsertRowId();
}

std::vector<TSearchRunLog> ReadSearchRuns(SqliteDb& db, const TRunLogFilter& filter) {
    std::vector<TSearchRunLog> runs;
    if (!HasRunLog(db)) return runs;
    // "where 1=1" lets each filter append " and ..." freely. The binds follow in the order the
    // clauses were added, so the two chains must match. Unconfirmed runs are only marked here, not
    // left out.
    std::string sql = RunSelect(db) + " where 1=1";
    if (!filter.UserName.empty()) sql += " and UserName = ? COLLATE NOCASE";
    if (!filter.KeyWord.empty()) sql += " and KeyWord = ?";
    if (filter.SearchType) sql += " and SearchType = ?";
    if (filter.From) sql += " and StartTime >= ?";
    if (filter.To) sql += " and StartTime < ?";
    sql += " order by StartTime, Idx";
    auto st = db.Prepare(sql);
    int i = 0;
    if (!filter.UserName.empty()) st.Bind(++i, filter.UserName);
    if (!filter.KeyWord.empty()) st.Bind(++i, filter.KeyWord);
    if (filter.SearchType) st.Bind(++i, *filter.SearchType);
    if (filter.From) st.BindDateTime(++i, *filter.From);
    if (filter.To) st.BindDateTime(++i, *filter.To);
    while (st.Step())
        runs.push_back(ReadRun(st));
    return runs;
}

std::optional<TSearchRunLog> SearchRunAt(SqliteDb& db, std::int64_t idx) {
    if (!HasRunLog(db)) return std::nullopt;
    auto st = db.Prepare(RunSelect(db) + " where Idx = ?");
    st.BindInt64(1, idx);
    if (!st.Step()) return std::nullopt;
    return ReadRun(st);
}

std::optional<TSearchRunLog> PreviousCompleteRun(SqliteDb& db, const std::string& userName,
                                                 const std::string& keyWord,
                                                 std::int32_t searchType, TDateTime before) {
    if (!HasRunLog(db)) return std::nullopt;
    auto runs = LastCompleteRuns(db, userName, keyWord, searchType, before, 1);
    if (runs.empty()) return std::nullopt;
    return std::move(runs.back());
}

std::vector<TSearchRunLog> LastCompleteRuns(SqliteDb& db, const std::string& userName,
                                            const std::string& keyWord, std::int32_t searchType,
                                            TDateTime before, int count) {
    std::vector<TSearchRunLog> runs;
    // SQLite takes a negative limit as no limit, so a count of zero or less returns here instead
    // of reading every run.
    if (count <= 0 || !HasRunLog(db)) return runs;
    // The conditions after SearchType match TSearchRunLog::Complete. Newest first with the limit
    // picks the last count runs, and the reverse below makes them oldest first. For example, runs
    // t1 < t2 < t3 with count 2 come back as t3, t2 and leave as t2, t3.
    auto st = db.Prepare(RunSelect(db) +
                         " where KeyWord = ? and StartTime < ? and UserName = ? COLLATE NOCASE "
                         "and SearchType = ? and Stopped = 0 and RecordFailed = 0 and "
                         "PagesFailed = ''" +
                         TrustedOnly(db) + " order by StartTime desc, Idx desc limit ?");
    st.Bind(1, keyWord).BindDateTime(2, before).Bind(3, userName).Bind(4, searchType);
    st.Bind(5, count);
    while (st.Step())
        runs.push_back(ReadRun(st));
    std::reverse(runs.begin(), runs.end());
    return runs;
}

// Covers every IM name and search type, and keeps unconfirmed runs. The completeness test is the
// same SQL as in LastCompleteRuns.
std::map<std::string, TDateTime> LastCompleteRunStarts(SqliteDb& db) {
    std::map<std::string, TDateTime> starts;
    if (!HasRunLog(db)) return starts;
    // The stored date-time text has a fixed width, so its largest text is its latest time.
    auto st = db.Prepare("select KeyWord, max(StartTime) from SearchRuns where Stopped = 0 and "
                         "RecordFailed = 0 and PagesFailed = '' group by KeyWord");
    while (st.Step()) {
        // A start that does not read as a date-time leaves its keyword out of the map.
        if (const auto start = st.ColumnDateTime(1)) starts[st.ColumnText(0)] = *start;
    }
    return starts;
}

// Takes TopInfo rows of any IM name. `from` is always inclusive, and toInclusive picks <= or < for
// `to`. The two fixed parameters use slots 1 and 2, so the optional bounds start at 3, in the
// order their clauses were added.
std::vector<TSighting> ReadSightings(SqliteDb& db, const std::string& keyWord,
                                     std::int32_t searchType, std::optional<TDateTime> from,
                                     std::optional<TDateTime> to, bool toInclusive) {
    std::string sql = "select Idx, DateTime, GoodId, GoodName, UserName, GoodIdx, PageIdx, price, "
                      "SaleCount from TopInfo where KeyWord = ? and SearchType = ?";
    if (from) sql += " and DateTime >= ?";
    if (to) sql += toInclusive ? " and DateTime <= ?" : " and DateTime < ?";
    sql += " order by DateTime, Idx";
    auto st = db.Prepare(sql);
    st.Bind(1, keyWord).Bind(2, searchType);
    int i = 2;
    if (from) st.BindDateTime(++i, *from);
    if (to) st.BindDateTime(++i, *to);
    std::vector<TSighting> rows;
    while (st.Step()) {
        TSighting s;
        s.Idx = st.ColumnInt64(0);
        s.DateTime = st.ColumnDateTime(1).value_or(0);
        s.GoodId = st.ColumnText(2);
        s.GoodName = st.ColumnText(3);
        s.UserName = st.ColumnText(4);
        s.GoodIdx = st.ColumnInt(5);
        s.PageIdx = st.ColumnInt(6);
        s.Price = st.ColumnDouble(7);
        s.SaleCount = st.ColumnInt(8);
        rows.push_back(std::move(s));
    }
    return rows;
}

// Uses the sightings from the run's start to its end, both inclusive, and keeps the smallest
// GoodIdx per goods id along with that sighting's page and name. Only a strictly smaller rank
// replaces the kept one, so ties keep the earliest. For example, goods seen at rank 12 and then
// rank 7 keep 7.
TRunRanks RanksOfRun(SqliteDb& db, const TSearchRunLog& run) {
    TRunRanks ranks;
    for (const auto& s :
         ReadSightings(db, run.KeyWord, run.SearchType, run.StartTime, run.EndTime, true)) {
        auto [it, added] = ranks.ByGoods.try_emplace(s.GoodId);
        if (added || s.GoodIdx < it->second.GoodIdx)
            it->second = {s.GoodIdx, s.PageIdx, s.GoodName};
    }
    return ranks;
}

} // namespace sorvex
