// The history filter options shared by the history, never-shown and delete commands.
#pragma once

#include "core/history/history_filter.h"

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace sorvex::cli {

struct HistoryOptions {
    std::string user{kAllText};
    std::string keyword{kAllText};
    std::string goods{kAllText};
    std::string page{kAllText};
    std::string position{kAllText};
    std::string bucketId{kAllText};
    std::string bucketCell{kAllText};
    std::string category{kAllText};
    std::string searchType{kAllText};
    std::string from;
    std::string to;
    std::string format = "json";

    // The filter boxes these options stand for; throws UsageError for a date or search
    // type that cannot be read.
    THistoryFilterBoxes Boxes() const;
};

// Adds --user ... --to to the command; `full` adds the boxes that only the history
// filter reads (keyword, position, bucket, category, search type).
void AddHistoryFilterOptions(CLI::App& cmd, HistoryOptions& options, bool full);
// Adds --format json|csv|table.
void AddFormatOption(CLI::App& cmd, HistoryOptions& options);

} // namespace sorvex::cli

namespace sorvex {
struct THistoryResult;
} // namespace sorvex

namespace sorvex::cli {

// Prints the rows in the chosen format; json ends with `summaryJson` as its last line,
// table with a line of the counts.
void PrintResult(const std::string& format, const std::vector<std::string>& titles,
                 const THistoryResult& result, const std::string& summaryJson);

} // namespace sorvex::cli
