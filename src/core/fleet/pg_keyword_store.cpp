#include "core/fleet/pg_keyword_store.h"

#include "core/parse/rank_recorder.h"
#include "core/support/errors.h"

#include <algorithm>
#include <charconv>

namespace sorvex {
namespace {

// The ranking file's insert with PostgreSQL's numbered parameters.
std::string PgInsertSql() {
    std::string sql;
    int n = 0;
    for (const char c : std::string_view(RankRecorder::kInsertSql)) {
        if (c == '?') {
            sql += "$" + std::to_string(++n);
        } else {
            sql += c;
        }
    }
    return sql;
}

PgParam Number(std::int64_t value) {
    return std::to_string(value);
}

// The shortest text that reads back as the same double.
PgParam Real(double value) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

class PgRecorder final : public EntryRecorder {
public:
    PgRecorder(PgConnection& db, const TRunState& state, const SearchOptionsView& options)
        : db_(db), state_(state), options_(options), sql_(PgInsertSql()) {}

    void RecordEntry(const TGoodInfo& info) override {
        if (!IsRecordedEntry(info, state_, options_)) return;
        std::vector<PgParam> params;
        for (const SightingValue& value : SightingRow(info, state_.RunKeyWord, NowDateTime())) {
            switch (value.kind) {
            case SightingValue::Integer:
                params.push_back(Number(value.integer));
                break;
            case SightingValue::Real:
                params.push_back(Real(value.real));
                break;
            case SightingValue::Text:
                params.push_back(value.text);
                break;
            case SightingValue::DateTime:
                params.push_back(PgDateTime(value.time));
                break;
            }
        }
        db_.Exec(sql_, params);
    }

private:
    PgConnection& db_;
    const TRunState& state_;
    const SearchOptionsView& options_;
    std::string sql_;
};

std::string RunSelect() {
    return "select Idx, " + PgDateTimeColumn("StartTime") + ", " + PgDateTimeColumn("EndTime") +
           ", UserName, KeyWord, SearchType, SortType, PageLimit, PagesRead, PagesFailed, "
           "Stopped, RecordFailed, EntriesRead, OwnCount, BestRank, coalesce(Blocked, 0), "
           "coalesce(ConfirmsRun, 0), coalesce(Confirmed, 0), "
           "exists (select 1 from SearchRuns c where c.ConfirmsRun = SearchRuns.Idx and "
           "c.Confirmed = 0) from SearchRuns";
}

std::vector<TSearchRunLog> ReadRunRows(const PgResult& r) {
    std::vector<TSearchRunLog> runs;
    for (int row = 0; row < r.Rows(); ++row) {
        TSearchRunLog run;
        int c = 0;
        run.Idx = r.Int64(row, c++);
        run.StartTime = TextToDateTime(r.Text(row, c++)).value_or(0);
        run.EndTime = TextToDateTime(r.Text(row, c++)).value_or(0);
        run.UserName = r.Text(row, c++);
        run.KeyWord = r.Text(row, c++);
        run.SearchType = static_cast<std::int32_t>(r.Int64(row, c++));
        run.SortType = static_cast<std::int32_t>(r.Int64(row, c++));
        run.PageLimit = static_cast<std::int32_t>(r.Int64(row, c++));
        run.PagesRead = static_cast<std::int32_t>(r.Int64(row, c++));
        run.PagesFailed = ParsePagesFailed(r.Text(row, c++));
        run.Stopped = r.Int64(row, c++) != 0;
        run.RecordFailed = r.Int64(row, c++) != 0;
        run.EntriesRead = static_cast<std::int32_t>(r.Int64(row, c++));
        run.OwnCount = static_cast<std::int32_t>(r.Int64(row, c++));
        run.BestRank = static_cast<std::int32_t>(r.Int64(row, c++));
        run.Blocked = r.Int64(row, c++) != 0;
        run.ConfirmsRun = r.Int64(row, c++);
        run.Confirmed = r.Int64(row, c++) != 0;
        run.Unconfirmed = r.Text(row, c++) == "t";
        runs.push_back(std::move(run));
    }
    return runs;
}

} // namespace

std::string PgDateTime(TDateTime value) {
    std::string text = DateTimeToText(value);
    // "yyyy-mm-dd hh:nn:ss:zzz": PostgreSQL wants a point before the milliseconds.
    if (text.size() == 23 && text[19] == ':') text[19] = '.';
    return text;
}

std::string PgDateTimeColumn(const std::string& column) {
    return "to_char(" + column + ", 'YYYY-MM-DD HH24:MI:SS.MS')";
}

PgKeywordStore::PgKeywordStore(PgConnection& db, std::string host)
    : db_(db), host_(std::move(host)) {}

std::unique_ptr<EntryRecorder> PgKeywordStore::MakeRecorder(const TRunState& state,
                                                            const SearchOptionsView& options) {
    return std::make_unique<PgRecorder>(db_, state, options);
}

void PgKeywordStore::BeginKeyword() {
    db_.Exec("begin");
    open_ = true;
}

void PgKeywordStore::CommitKeyword() {
    db_.Exec("commit");
    open_ = false;
}

void PgKeywordStore::RollbackKeyword() noexcept {
    if (!open_) return;
    open_ = false;
    try {
        if (db_.Healthy()) db_.Exec("rollback");
    } catch (const DbError&) {
        // A connection that broke has rolled the transaction back on the server's side.
    }
}

std::int64_t PgKeywordStore::WriteRun(const TSearchRunLog& run) {
    const auto r = db_.Exec(
        "insert into SearchRuns(StartTime, EndTime, UserName, KeyWord, SearchType, SortType, "
        "PageLimit, PagesRead, PagesFailed, Stopped, RecordFailed, EntriesRead, OwnCount, "
        "BestRank, Blocked, ConfirmsRun, Confirmed, Host) values($1, $2, $3, $4, $5, $6, $7, $8, "
        "$9, $10, $11, $12, $13, $14, $15, $16, $17, $18) returning Idx",
        {PgDateTime(run.StartTime), PgDateTime(run.EndTime), run.UserName, run.KeyWord,
         Number(run.SearchType), Number(run.SortType), Number(run.PageLimit), Number(run.PagesRead),
         PagesFailedText(run.PagesFailed), Number(run.Stopped ? 1 : 0),
         Number(run.RecordFailed ? 1 : 0), Number(run.EntriesRead), Number(run.OwnCount),
         Number(run.BestRank), Number(run.Blocked ? 1 : 0),
         run.ConfirmsRun != 0 ? Number(run.ConfirmsRun) : PgParam{},
         run.ConfirmsRun != 0 ? Number(run.Confirmed ? 1 : 0) : PgParam{}, host_});
    if (afterRun_ && run.ConfirmsRun == 0) afterRun_(db_, run);
    return r.Int64(0, 0);
}

std::vector<TSearchRunLog> PgKeywordStore::LastCompleteRuns(const std::string& userName,
                                                            const std::string& keyWord,
                                                            std::int32_t searchType,
                                                            TDateTime before, int count) {
    if (count <= 0) return {};
    auto runs = ReadRunRows(db_.Exec(
        RunSelect() +
            " where KeyWord = $1 and StartTime < $2 and lower(UserName) = lower($3) and "
            "SearchType = $4 and Stopped = 0 and RecordFailed = 0 and PagesFailed = '' and not "
            "exists (select 1 from SearchRuns c where c.ConfirmsRun = SearchRuns.Idx and "
            "c.Confirmed = 0) order by StartTime desc, Idx desc limit $5",
        {keyWord, PgDateTime(before), userName, Number(searchType), Number(count)}));
    std::reverse(runs.begin(), runs.end());
    return runs;
}

std::vector<TSighting> PgKeywordStore::ReadSightings(const std::string& keyWord,
                                                     std::int32_t searchType,
                                                     std::optional<TDateTime> from,
                                                     std::optional<TDateTime> to,
                                                     bool toInclusive) {
    std::string sql = "select Idx, " + PgDateTimeColumn("DateTime") +
                      ", GoodId, GoodName, UserName, GoodIdx, PageIdx, price, SaleCount from "
                      "TopInfo where KeyWord = $1 and SearchType = $2";
    std::vector<PgParam> params{keyWord, Number(searchType)};
    if (from) {
        params.push_back(PgDateTime(*from));
        sql += " and DateTime >= $" + std::to_string(params.size());
    }
    if (to) {
        params.push_back(PgDateTime(*to));
        sql += (toInclusive ? " and DateTime <= $" : " and DateTime < $") +
               std::to_string(params.size());
    }
    const auto r = db_.Exec(sql + " order by DateTime, Idx", params);
    std::vector<TSighting> rows;
    for (int row = 0; row < r.Rows(); ++row) {
        TSighting s;
        s.Idx = r.Int64(row, 0);
        s.DateTime = TextToDateTime(r.Text(row, 1)).value_or(0);
        s.GoodId = r.Text(row, 2);
        s.GoodName = r.Text(row, 3);
        s.UserName = r.Text(row, 4);
        s.GoodIdx = static_cast<std::int32_t>(r.Int64(row, 5));
        s.PageIdx = static_cast<std::int32_t>(r.Int64(row, 6));
        s.Price = r.Double(row, 7);
        s.SaleCount = static_cast<std::int32_t>(r.Int64(row, 8));
        rows.push_back(std::move(s));
    }
    return rows;
}

TRunRanks PgKeywordStore::RanksOfRun(const TSearchRunLog& run) {
    TRunRanks ranks;
    for (const auto& s :
         ReadSightings(run.KeyWord, run.SearchType, run.StartTime, run.EndTime, true)) {
        auto [it, added] = ranks.ByGoods.try_emplace(s.GoodId);
        if (added || s.GoodIdx < it->second.GoodIdx)
            it->second = {s.GoodIdx, s.PageIdx, s.GoodName};
    }
    return ranks;
}

std::vector<TSearchRunLog> PgKeywordStore::ReadRuns(const TRunLogFilter& filter) {
    std::string sql = RunSelect() + " where true";
    std::vector<PgParam> params;
    const auto add = [&](const std::string& condition, PgParam value) {
        params.push_back(std::move(value));
        sql += " and " + condition + std::to_string(params.size());
    };
    if (!filter.UserName.empty()) {
        params.push_back(filter.UserName);
        sql += " and lower(UserName) = lower($" + std::to_string(params.size()) + ")";
    }
    if (!filter.KeyWord.empty()) add("KeyWord = $", filter.KeyWord);
    if (filter.SearchType) add("SearchType = $", Number(*filter.SearchType));
    if (filter.From) add("StartTime >= $", PgDateTime(*filter.From));
    if (filter.To) add("StartTime < $", PgDateTime(*filter.To));
    return ReadRunRows(db_.Exec(sql + " order by StartTime, Idx", params));
}

TTrend PgKeywordStore::LoadTrend(const TTrendQuery& query) {
    return BuildTrend(query, ReadRuns(TrendRunFilter(query)),
                      ReadSightings(query.KeyWord, query.SearchType, query.From, query.To, false),
                      [this, &query]() -> std::optional<TTrendGoods> {
                          const auto r = db_.Exec(
                              "select GoodName, UserName from TopInfo where GoodId = $1 and "
                              "KeyWord = $2 and SearchType = $3 order by Idx desc limit 1",
                              {query.GoodId, query.KeyWord, Number(query.SearchType)});
                          if (r.Rows() == 0) return std::nullopt;
                          return TTrendGoods{query.GoodId, r.Text(0, 0), r.Text(0, 1)};
                      });
}

} // namespace sorvex
