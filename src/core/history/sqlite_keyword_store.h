// The ranking file as a keyword store: the recording connection of the RankStore, its
// TopInfo rows written by the rank recorder and its SearchRuns table.
#pragma once

#include "core/history/keyword_store.h"
#include "core/store/sqlite_db.h"

#include <optional>

namespace sorvex {

class RankStore;

class SqliteKeywordStore final : public KeywordStore {
public:
    explicit SqliteKeywordStore(RankStore& store) : store_(store) {}

    std::unique_ptr<EntryRecorder> MakeRecorder(const TRunState& state,
                                                const SearchOptionsView& options) override;
    void BeginKeyword() override;
    bool KeywordOpen() const override { return keyword_.has_value(); }
    void CommitKeyword() override;
    void RollbackKeyword() noexcept override { keyword_.reset(); }
    std::int64_t WriteRun(const TSearchRunLog& run) override;
    std::vector<TSearchRunLog> LastCompleteRuns(const std::string& userName,
                                                const std::string& keyWord, std::int32_t searchType,
                                                TDateTime before, int count) override;
    TRunRanks RanksOfRun(const TSearchRunLog& run) override;
    std::vector<TSearchRunLog> ReadRuns(const TRunLogFilter& filter) override;
    SqliteDb* ShelfFile() override;

private:
    RankStore& store_;
    // Rolled back by its destructor unless committed.
    std::optional<SqliteTransaction> keyword_;
};

} // namespace sorvex
