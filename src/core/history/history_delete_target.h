// What the history page's 删除 removes: the rows its grid was last loaded with, chosen by
// the filter of that load (never the boxes as they stand after it), and the words around it.
#pragma once

#include "core/history/history_filter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvex {

inline constexpr std::string_view kNothingToDeleteMessage = "表格中没有记录，没有可删除的。";
inline constexpr std::string_view kDeleteRowsChangedMessage =
    "查询之后记录已有变化，表格已重新查询，请核对后再删除。";

// The question before deleting this many rows: "确定要删除这 N 条记录吗？".
std::string DeleteQuestion(std::int64_t rows);

class HistoryDeleteTarget {
public:
    enum class Check {
        Nothing, // the grid shows no row: nothing to delete
        Changed, // the filter selects other rows than the grid shows: load again first
        Ask,     // the filter selects exactly the grid's rows
    };

    // A history load arrived with these rows; any other layout or a cleared grid: Forget.
    void Loaded(const THistoryFilter& filter, std::int64_t rows) {
        filter_ = filter;
        rows_ = rows;
    }
    void Forget() {
        filter_.reset();
        rows_ = 0;
    }
    // The filter of the last load; nothing when the grid shows no history load.
    const std::optional<THistoryFilter>& Filter() const { return filter_; }
    std::int64_t Rows() const { return rows_; }
    // rowsNow: what the filter of the last load selects in the file now.
    Check Compare(std::int64_t rowsNow) const;

private:
    std::optional<THistoryFilter> filter_;
    std::int64_t rows_ = 0;
};

} // namespace sorvex
