// Where a keyword search writes what it saw and reads what the runs before it saw: one
// keyword's sightings and run-log row go in one transaction, so the log row exists exactly
// when its sightings do. The ranking file on this machine is one such store
// (SqliteKeywordStore); a fleet's shared database is another. The search run and its
// session work with this interface alone.
#pragma once

#include "core/history/run_log.h"

#include <memory>

namespace sorvex {

class EntryRecorder;
class SearchOptionsView;
class SqliteDb;
struct TRunState;

class KeywordStore {
public:
    virtual ~KeywordStore() = default;

    // The recorder of the run's sightings: own entries go into the open keyword
    // transaction. Made once per session.
    virtual std::unique_ptr<EntryRecorder> MakeRecorder(const TRunState& state,
                                                        const SearchOptionsView& options) = 0;

    // Opens the keyword's transaction. Throws DbError.
    virtual void BeginKeyword() = 0;
    // True while the keyword's transaction is open.
    virtual bool KeywordOpen() const = 0;
    // Commits it; on failure it throws DbError and stays open for RollbackKeyword.
    virtual void CommitKeyword() = 0;
    // Rolls it back (or forgets one the database already ended); nothing when none is open.
    virtual void RollbackKeyword() noexcept = 0;

    // Appends the run-log row (inside the keyword's transaction when one is open) and
    // returns its Idx. Throws DbError.
    virtual std::int64_t WriteRun(const TSearchRunLog& run) = 0;

    // The lookups of the rank changes, as run_log.h describes them.
    virtual std::vector<TSearchRunLog> LastCompleteRuns(const std::string& userName,
                                                        const std::string& keyWord,
                                                        std::int32_t searchType, TDateTime before,
                                                        int count) = 0;
    virtual TRunRanks RanksOfRun(const TSearchRunLog& run) = 0;
    // The run log's rows the filter selects, oldest first (the alerts' streaks).
    virtual std::vector<TSearchRunLog> ReadRuns(const TRunLogFilter& filter) = 0;

    // The file that keeps the shelf (every entry of the pages a keyword search read) beside
    // these run-log rows, written in the keyword's transaction; null for a store that keeps
    // no shelf (a fleet's database has no shelf tables yet).
    virtual SqliteDb* ShelfFile() = 0;
};

} // namespace sorvex
