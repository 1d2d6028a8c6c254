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
    // The checked filter of the boxes: read once, before the file is opened; throws
    // UsageError for any value the filter refuses as well.
    THistoryFilter Filter() const;
};

// Adds --user ... --to to the command; `full` adds the boxes that only the history
// filter reads (keyword, position, bucket, category, search type).
void AddHistoryFilterOptions(CLI::App& cmd, HistoryOptions& options, bool full);
// Adds --format json|csv|table.
void AddFormatOption(CLI::App& cmd, HistoryOptions& options);

} // namespace sorvex::cli

namespace sorvex {
class HistoryRowStream;
} // namespace sorvex

namespace sorvex::cli {

// Prints the stream's rows in the chosen format as they are read: json ends with a line
// of the counts ({"RecordCount":..,"GoodCount":..}, the goods count only for the history
// query), table with "记录数: ..  宝贝总数: .." after a first pass that measures the
// columns. The history query's status message goes to stderr once the rows are counted.
void PrintRows(const std::string& format, const std::vector<std::string>& titles,
               HistoryRowStream& rows);

} // namespace sorvex::cli
