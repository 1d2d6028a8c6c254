// The fleet's shared database as a keyword store: sightings into TopInfo and the run-log
// row into SearchRuns over one connection, in one transaction per keyword. A hook runs in
// that transaction right after the run-log row, so that the queue's bookkeeping of the
// job commits (or rolls back) with what the search saw.
#pragma once

#include "core/fleet/pg_db.h"
#include "core/history/keyword_store.h"
#include "core/history/trend.h"

#include <functional>

namespace sorvex {

// The stored form of a date-time ("2014-11-17 21:34:56.789"), and back from to_char's
// 'YYYY-MM-DD HH24:MI:SS.MS'.
std::string PgDateTime(TDateTime value);
// The select-list expression of a timestamp column in that form.
std::string PgDateTimeColumn(const std::string& column);

class PgKeywordStore final : public KeywordStore {
public:
    // host: the name the run log notes for each run written here.
    PgKeywordStore(PgConnection& db, std::string host);

    // Called with each run-log row of a first search (not a confirming one), in the
    // keyword's transaction when one is open. May throw DbError, which fails the row.
    void SetAfterRun(std::function<void(PgConnection&, const TSearchRunLog&)> afterRun) {
        afterRun_ = std::move(afterRun);
    }

    std::unique_ptr<EntryRecorder> MakeRecorder(const TRunState& state,
                                                const SearchOptionsView& options) override;
    void BeginKeyword() override;
    bool KeywordOpen() const override { return open_; }
    void CommitKeyword() override;
    void RollbackKeyword() noexcept override;
    std::int64_t WriteRun(const TSearchRunLog& run) override;
    std::vector<TSearchRunLog> LastCompleteRuns(const std::string& userName,
                                                const std::string& keyWord, std::int32_t searchType,
                                                TDateTime before, int count) override;
    TRunRanks RanksOfRun(const TSearchRunLog& run) override;
    std::vector<TSearchRunLog> ReadRuns(const TRunLogFilter& filter) override;
    // The fleet's database keeps no shelf yet (docs/fleet.md): a worker writes none.
    SqliteDb* ShelfFile() override { return nullptr; }

    // The sightings of a keyword and search type between two times, as ReadSightings reads
    // them from the ranking file.
    std::vector<TSighting> ReadSightings(const std::string& keyWord, std::int32_t searchType,
                                         std::optional<TDateTime> from, std::optional<TDateTime> to,
                                         bool toInclusive);

    // The rank over time of a keyword, as LoadTrend reads it from the ranking file.
    TTrend LoadTrend(const TTrendQuery& query);

private:
    PgConnection& db_;
    std::string host_;
    bool open_ = false;
    std::function<void(PgConnection&, const TSearchRunLog&)> afterRun_;
};

} // namespace sorvex
