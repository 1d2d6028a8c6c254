// The history page's filter boxes as a plain value, and the statements built from them.
// Every value is bound as a parameter; the statements keep their documented shape with
// "?" where a value went.
#pragma once

#include "core/support/date_time.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sorvex {

// The text that means "no condition" in every filter box.
inline constexpr std::string_view kAllText = "全部";

// Items of the search-type box, in order; position p >= 1 selects SearchType p - 1.
inline constexpr std::string_view kSearchTypeItems[] = {"全部", "所有宝贝", "天猫", "二手"};

// Position of a search-type item text, or -1 for a text that is not an item.
int SearchTypeIndexOf(std::string_view text);

struct THistoryFilterBoxes {
    std::string UserName{kAllText};   // "旺旺名"
    std::string KeyWord{kAllText};    // "关键字"
    std::string GoodId{kAllText};     // "商品编号"
    int SearchTypeIndex = 0;          // "搜索范围": selected position, -1 for none
    std::string PageIdx{kAllText};    // "仅第 N 页"
    std::string GoodIdx{kAllText};    // "第 N 名"
    std::string BucketId{kAllText};   // "缓存池"
    std::string BucketCell{kAllText}; // "第 N 单元"
    std::string Category{kAllText};   // "搜索属性"
    TDateTime StartDate = 0;          // "开始时间"
    TDateTime EndDate = 0;            // "结束时间"
};

// One bound value. Texts are UTF-8 here; the binder stores them as GBK like every text
// of the file.
using SqlValue = std::variant<std::int64_t, double, std::string>;

// A statement (or a clause) with its "?" placeholders and the values for them, in order.
struct TSqlStatement {
    std::string Sql;
    std::vector<SqlValue> Values;
};

// A filter value that cannot work, for example a position that is not a whole number.
// Raised before any SQL runs.
class HistoryFilterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The page box's value: its whole number when it is one of at least 0, else nothing
// ("全部").
bool PageFilterValue(std::string_view pageText, std::int64_t& page);

// The filter clause: " where " followed by the conditions joined by " and ", or empty.
// Throws HistoryFilterError for a position, bucket id or bucket cell that is neither
// "全部" nor a whole number.
TSqlStatement BuildHistoryFilter(const THistoryFilterBoxes& boxes);

// The boxes read once where they are entered (the window, the command line) and checked:
// the value every history query, count and deletion below takes, so that none of them
// builds or checks the clause again. Made from boxes that pass (HistoryFilterError
// otherwise); the default selects every row.
class THistoryFilter {
public:
    THistoryFilter();
    // Deliberately implicit: a caller holding boxes gets them checked where it calls.
    THistoryFilter(const THistoryFilterBoxes& boxes);

    const THistoryFilterBoxes& Boxes() const { return boxes_; }
    // BuildHistoryFilter of the boxes.
    const TSqlStatement& Clause() const { return clause_; }
    // The clause of the boxes the indexes serve (IM name, goods id, dates): it selects
    // every row of Clause and maybe more.
    const TSqlStatement& IndexedClause() const { return indexed_; }
    bool SelectsAll() const { return clause_.Sql.empty(); }

private:
    THistoryFilterBoxes boxes_;
    TSqlStatement clause_;
    TSqlStatement indexed_;
};

// The field names of the history layout, which are also the history statement's columns.
const std::vector<std::string>& HistoryFields();
// The grid titles of the history layout, in the same order.
const std::vector<std::string>& HistoryTitles();
// The field names and titles of the never-shown layout.
const std::vector<std::string>& NeverShownFields();
const std::vector<std::string>& NeverShownTitles();

// "select <27 fields> from topinfo <clause> order by idx desc"
TSqlStatement HistoryStatement(const TSqlStatement& filter);
// The same rows in the same order, read faster when an index serves the filter: the
// filter picks the Idx values first, so that SQLite sorts numbers rather than whole rows
// and then reads each row once, in order (Idx is the table's key). An empty clause gives
// HistoryStatement.
TSqlStatement HistoryByIdxStatement(const TSqlStatement& filter);
// "select count(distinct goodid) as count from topinfo <clause>"
TSqlStatement HistoryGoodCountStatement(const TSqlStatement& filter);
// "select count(*) from topinfo <clause>": what a deletion would remove.
TSqlStatement HistoryRowCountStatement(const TSqlStatement& filter);
// "delete from topinfo <clause>"
TSqlStatement HistoryDeleteStatement(const TSqlStatement& filter);
// "select * from <table> where (<conditions>) is not true": every row the delete would
// leave, a condition that is NULL included (the delete keeps that row). table names where
// the rows are read, e.g. "old.TopInfo".
TSqlStatement HistoryKeptRowsStatement(const TSqlStatement& filter, std::string_view table);

// The never-shown statement: the shop's goods in GoodInfo with no sighting on a page at
// or before the page box's value within the date range.
TSqlStatement NeverShownStatement(const THistoryFilterBoxes& boxes);

} // namespace sorvex
