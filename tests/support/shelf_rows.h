// Fills the shelf tables and the run log of a real store file with scenario rows, for the
// shelf views' tests: a run is a list of entries in rank order.
#pragma once

#include "core/history/run_log.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorvex {
class SqliteDb;
}

namespace sorvex::test {

struct ShelfRow {
    std::string GoodId;
    std::string Shop;
    std::int32_t Page = 1;
    bool Sponsored = false;
    std::optional<std::int64_t> Price = 1000; // fen
    std::optional<std::int64_t> Sales = 10;
    std::string Title = {};                   // empty: "宝贝 <id>"
};

// Writes a complete run of the keyword (or one with a failed page) and returns its Idx.
std::int64_t AddShelfRun(SqliteDb& db, TDateTime start, const std::string& user,
                         const std::string& keyword, bool complete = true,
                         std::int64_t confirmsRun = 0, bool confirmed = false);

// The run's shelf: ranks 1.. in the given order, organic ranks counted past sponsored
// entries. Goods rows are made once per goods id. When ownUser is set, the entries of
// that shop also go into TopInfo at the run's start (as the recorder keeps own goods).
void AddShelfRows(SqliteDb& db, std::int64_t run, const std::vector<ShelfRow>& rows,
                  const std::string& keyword = {}, TDateTime when = 0,
                  const std::string& ownUser = {});

} // namespace sorvex::test
