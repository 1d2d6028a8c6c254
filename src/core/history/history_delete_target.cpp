#include "core/history/history_delete_target.h"

namespace sorvex {

std::string DeleteQuestion(std::int64_t rows) {
    return "确定要删除这 " + std::to_string(rows) + " 条记录吗？";
}

HistoryDeleteTarget::Check HistoryDeleteTarget::Compare(std::int64_t rowsNow) const {
    if (!filter_ || rows_ == 0) return Check::Nothing;
    // A search stored sightings the filter takes since the load (or a deletion elsewhere
    // took some): the seller would delete rows never shown to them.
    return rowsNow == rows_ ? Check::Ask : Check::Changed;
}

} // namespace sorvex
