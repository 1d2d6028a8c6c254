// RankRecorder: stores one TopInfo row for every entry of the monitored seller, through
// the recording connection and inside the transaction the search run keeps open.
#pragma once

#include "core/parse/page_parser_host.h"
#include "core/store/rank_store.h"

#include <cstdint>
#include <optional>

namespace sorvex {

class RankRecorder final : public EntryRecorder {
public:
    // The insert statement of a sighting, with one "?" per column in binding order.
    static const char* const kInsertSql;

    RankRecorder(RankStore& store, const TRunState& state, const SearchOptionsView& options);
    ~RankRecorder() override;
    RankRecorder(const RankRecorder&) = delete;
    RankRecorder& operator=(const RankRecorder&) = delete;

    // Inserts the row when the entry has a goods id and is own (IsOwnEntry); nothing is
    // checked for duplicates. Database failures throw DbError.
    void RecordEntry(const TGoodInfo& info) override;

private:
    RankStore& store_;
    const TRunState& state_;
    const SearchOptionsView& options_;
    // Prepared once per connection: the recording connection may be reopened between runs,
    // and a new connection may well sit at the old one's address.
    std::optional<SqliteStatement> insert_;
    std::uint64_t preparedOn_ = 0; // the connection's Generation()
};

} // namespace sorvex
