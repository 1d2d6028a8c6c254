// The history page's filter boxes filled with anything (one box per input line): the filter
// either refuses a value or builds statements SQLite accepts, one bound value per "?".
#include "core/history/bound_query.h"
#include "core/history/history_filter.h"
#include "core/store/rank_store.h"
#include "core/support/errors.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace sorvex;

// Builds the ranking schema once, in an in-memory database kept for the whole fuzzing process.
// Every generated statement is then prepared against the real tables and columns without touching
// a file.
SqliteDb& Schema() {
    static SqliteDb db = [] {
        SqliteDb made;
        made.Open(":memory:");
        for (const auto& statement : RankStore::CreateStatements())
            made.Exec(statement);
        return made;
    }();
    return db;
}

void CheckMarks(const TSqlStatement& statement) {
    // Counts every '?' in the SQL text, including any inside a quoted literal, so this check holds
    // only while the filter binds its values rather than writing them into the text.
    const auto marks = std::count(statement.Sql.begin(), statement.Sql.end(), '?');
    if (static_cast<std::size_t>(marks) != statement.Values.size()) __builtin_trap();
}

void CheckStatement(const TSqlStatement& statement) {
    CheckMarks(statement);
    try {
        (void)PrepareBound(Schema(), statement);
    } catch (const DbError&) {
        __builtin_trap(); // the filter wrote SQL that does not prepare or bind
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    // Splits the input on newlines into at most ten lines. The condition lets start equal size, so
    // a trailing newline still yields an empty last line: "a\nb" gives "a", then "b", then start
    // becomes 4, past the size of 3.
    for (std::size_t start = 0; start <= text.size() && lines.size() < 10;) {
        const auto end = std::min(text.find('\n', start), text.size());
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    // Boxes the input does not supply get kAllText.
    lines.resize(10, std::string(kAllText));
    THistoryFilterBoxes boxes;
    boxes.UserName = lines[0];
    boxes.KeyWord = lines[1];
    boxes.GoodId = lines[2];
    boxes.PageIdx = lines[3];
    boxes.GoodIdx = lines[4];
    boxes.BucketId = lines[5];
    boxes.BucketCell = lines[6];
    boxes.Category = lines[7];
    boxes.SearchTypeIndex = static_cast<int>(lines[8].size() % 6) - 1;
    // A date is 40000 plus one byte, so 'A' (65) gives 40065; a missing byte leaves the date at 0.
    boxes.StartDate = lines[9].empty() ? 0 : 40000 + static_cast<unsigned char>(lines[9][0]);
    boxes.EndDate = lines[9].size() < 2 ? 0 : 40000 + static_cast<unsigned char>(lines[9][1]);
    std::int64_t page = 0;
    (void)PageFilterValue(lines[3], page);
    // A HistoryFilterError is the refusal path; any other exception leaves the function and the
    // fuzzer reports it.
    try {
        const TSqlStatement filter = BuildHistoryFilter(boxes);
        CheckMarks(filter);
        CheckStatement(HistoryStatement(filter));
        CheckStatement(HistoryRowCountStatement(filter));
        CheckStatement(HistoryDeleteStatement(filter));
        CheckStatement(NeverShownStatement(boxes));
    } catch (const HistoryFilterError&) {
    }
    return 0;
}
