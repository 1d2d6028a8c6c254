/*
 * Serves the keyword store through the RankStore's recording connection, and each method forwards
 * to a free function on that connection. A keyword's writes sit inside one transaction, which is
 * held from BeginKeyword until CommitKeyword or RollbackKeyword ends it.
 */
#include "core/history/sqlite_keyword_store.h"

#include "core/parse/rank_recorder.h"
#include "core/store/rank_store.h"
#include "core/store/shelf_schema.h"

namespace sorvex {

std::unique_ptr<EntryRecorder> SqliteKeywordStore::MakeRecorder(const TRunState& state,
                                                                const SearchOptionsView& options) {
    return std::make_unique<RankRecorder>(store_, state, options);
}

void SqliteKeywordStore::BeginKeyword() {
    // If a keyword is already open, emplace first destroys the held transaction, which rolls it
    // back, and then a new transaction is begun.
    keyword_.emplace(store_.Recording());
}

void SqliteKeywordStore::CommitKeyword() {
    // Needs an open keyword, because keyword_ is used without a check. Commit comes before reset,
    // so the destructor that runs on reset finds the transaction committed and does not roll it
    // back.
    keyword_->Commit();
    keyword_.reset();
}

std::int64_t SqliteKeywordStore::WriteRun(const TSearchRunLog& run) {
    return WriteSearchRun(store_.Recording(), run);
}

std::vector<TSearchRunLog> SqliteKeywordStore::LastCompleteRuns(const std::string& userName,
                                                                const std::string& keyWord,
                                                                std::int32_t searchType,
                                                                TDateTime before, int count) {
    return sorvex::LastCompleteRuns(store_.Recording(), userName, keyWord, searchType, before,
                                    count);
}

TRunRanks SqliteKeywordStore::RanksOfRun(const TSearchRunLog& run) {
    return sorvex::RanksOfRun(store_.Recording(), run);
}

std::vector<TSearchRunLog> SqliteKeywordStore::ReadRuns(const TRunLogFilter& filter) {
    return ReadSearchRuns(store_.Recording(), filter);
}

SqliteDb* SqliteKeywordStore::ShelfFile() {
    SqliteDb& db = store_.Recording();
    // A file that never opened, or one where the tables could not be made (read-only).
    return db.IsOpen() && HasShelf(db) ? &db : nullptr;
}

} // namespace sorvex
