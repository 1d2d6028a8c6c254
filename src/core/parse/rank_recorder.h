// RankRecorder: stores one TopInfo row for every entry of the monitored seller, through
// the recording connection and inside the transaction the search run keeps open.
#pragma once

#include "core/parse/page_parser_host.h"
#include "core/store/rank_store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorvex {

// One value of a sighting, in the order of the insert statement's columns.
struct SightingValue {
    enum Kind { Integer, Real, Text, DateTime } kind = Integer;
    std::int64_t integer = 0;
    double real = 0;
    std::string text; // UTF-8
    TDateTime time = 0;
};

// The values of an entry's sighting row, seen now in a search of keyWord. Every store of
// sightings binds these.
std::vector<SightingValue> SightingRow(const TGoodInfo& info, const std::string& keyWord,
                                       TDateTime now);
// True when the entry is stored as a sighting: it has a goods id and is own (IsOwnEntry).
bool IsRecordedEntry(const TGoodInfo& info, const TRunState& state,
                     const SearchOptionsView& options);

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
