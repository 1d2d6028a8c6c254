/*
 * Turns the history page's filter boxes into a parameterised where clause and builds the history,
 * count, delete, kept-rows and never-shown statements around it. BuildHistoryFilter trims the
 * boxes and checks the number boxes before anything else. It then collects condition texts and
 * bound values side by side in Conditions, so the values follow the order of the "?" marks.
 * THistoryFilter stores the boxes together with two clauses: the full one and a wider one built
 * only from the name, goods id and date boxes. The builders paste a clause's Sql and reuse its
 * Values, so a clause must be empty or begin with " where ".
 */
#include "core/history/history_filter.h"

#include "core/support/text.h"

namespace sorvex {
namespace {

bool IsAll(std::string_view text) {
    return text == kAllText;
}

// A whole-number box other than the page box: "全部" gives no condition, a whole number
// is its value, anything else cannot be compared with the column and is refused.
bool NumberCondition(const std::string& text, std::string_view label, std::int64_t& value) {
    // The callers pass trimmed text, so a box holding " 全部 " also gives no condition.
    if (IsAll(text)) return false;
    if (!IsInteger(text)) {
        throw HistoryFilterError(std::string(label) + "必须是整数或\"全部\"：\"" + text + "\"");
    }
    value = ToIntDef(text, 0);
    return true;
}

// Each text usually carries one "?", and its value sits at the same index. A two-bound date range
// adds one text with two values, so the values still line up with the "?" marks of the joined
// text.
struct Conditions {
    std::vector<std::string> texts;
    std::vector<SqlValue> values;

    void Add(std::string text, SqlValue value) {
        texts.push_back(std::move(text));
        values.push_back(std::move(value));
    }
    // A date left at 0 bounds nothing, and one bound alone is an open range: from that day
    // on, or up to it. Two bounds out of order are no date condition, as the window's boxes
    // have always been read.
    void AddDateRange(TDateTime start, TDateTime end) {
        // 0 stands for an empty date box. Example: a start date with end 0 gives " DateTime >= ?"
        // and one value.
        const bool hasStart = start != 0;
        const bool hasEnd = end != 0;
        if (hasStart && hasEnd) {
            // Equal dates also fail start < end, so they add no date condition.
            if (!(start < end)) return;
            texts.push_back(" DateTime >= ? and DateTime < ?");
            values.emplace_back(DateToText(start));
            values.emplace_back(DateToText(end));
        } else if (hasStart) {
            Add(" DateTime >= ?", DateToText(start));
        } else if (hasEnd) {
            Add(" DateTime < ?", DateToText(end));
        }
    }
};

} // namespace

// Example: "天猫" gives 2, and a text not in kSearchTypeItems gives -1.
int SearchTypeIndexOf(std::string_view text) {
    for (size_t i = 0; i < std::size(kSearchTypeItems); ++i) {
        if (kSearchTypeItems[i] == text) return static_cast<int>(i);
    }
    return -1;
}

bool PageFilterValue(std::string_view pageText, std::int64_t& page) {
    const std::string text = Trim(pageText);
    if (!IsInteger(text)) return false;
    const int value = ToIntDef(text, -1);
    // A negative or non-numeric page is not an error here. It only means "no page condition",
    // unlike the position, bucket id and bucket cell boxes, which throw.
    if (value < 0) return false;
    page = value;
    return true;
}

TSqlStatement BuildHistoryFilter(const THistoryFilterBoxes& boxes) {
    const std::string keyWord = Trim(boxes.KeyWord);
    const std::string userName = Trim(boxes.UserName);
    const std::string goodId = Trim(boxes.GoodId);
    const std::string category = Trim(boxes.Category);
    const std::string position = Trim(boxes.GoodIdx);
    const std::string bucketId = Trim(boxes.BucketId);
    const std::string bucketCell = Trim(boxes.BucketCell);

    // Check every number box before building anything, so a refused value never
    // leaves a half-made statement behind.
    std::int64_t positionValue = 0, bucketIdValue = 0, bucketCellValue = 0, page = 0;
    const bool hasPosition = NumberCondition(position, "排名", positionValue);
    const bool hasBucketId = NumberCondition(bucketId, "缓存池编号", bucketIdValue);
    const bool hasBucketCell = NumberCondition(bucketCell, "缓存池单元", bucketCellValue);
    const bool hasPage = PageFilterValue(boxes.PageIdx, page);

    Conditions c;
    // An empty keyword box is a condition too: it matches the rows without a keyword.
    if (!IsAll(keyWord)) c.Add(" KeyWord = ?", keyWord);
    // An empty name box adds no condition, unlike the keyword and goods id boxes. For those, an
    // empty box matches rows whose value is the empty text.
    if (!userName.empty() && !IsAll(userName)) c.Add(" username = ?", userName);
    if (!IsAll(goodId)) c.Add(" goodid = ?", goodId);
    if (hasPage) c.Add(" pageIdx = ?", page);
    if (!IsAll(category)) c.Add(" Category = ?", category);
    // Example: position 2 ("天猫") binds SearchType 1. Position 0 ("全部") and -1 (no selection) add
    // nothing.
    if (boxes.SearchTypeIndex >= 1) {
        c.Add(" SearchType = ?", std::int64_t{boxes.SearchTypeIndex - 1});
    }
    if (hasPosition) c.Add(" goodidx = ?", positionValue);
    if (hasBucketId) c.Add(" bucketid = ?", bucketIdValue);
    if (hasBucketCell) c.Add(" bucketcell = ?", bucketCellValue);
    c.AddDateRange(boxes.StartDate, boxes.EndDate);

    TSqlStatement clause;
    // Example: keyword "x" and page "2" give " where " plus the KeyWord and pageIdx conditions
    // joined by " and ", with Values {"x", 2}. With no conditions, Sql stays empty.
    if (!c.texts.empty()) clause.Sql = " where " + Join(c.texts, " and ");
    clause.Values = std::move(c.values);
    return clause;
}

THistoryFilter::THistoryFilter() = default;

THistoryFilter::THistoryFilter(const THistoryFilterBoxes& boxes)
    : boxes_(boxes), clause_(BuildHistoryFilter(boxes)) {
    // Every other box keeps its default of "全部", 0 or 0 and adds no condition. The result
    // therefore has only name, goods id and date conditions, a subset of clause_'s.
    THistoryFilterBoxes indexed;
    indexed.UserName = boxes.UserName;
    indexed.GoodId = boxes.GoodId;
    indexed.StartDate = boxes.StartDate;
    indexed.EndDate = boxes.EndDate;
    indexed_ = BuildHistoryFilter(indexed);
}

// Both lists hold 27 entries, and entry i of HistoryTitles is the grid title of entry i here.
const std::vector<std::string>& HistoryFields() {
    static const std::vector<std::string> fields = {
        "KeyWord",  "pageidx",  "goodidx",  "GoodName",  "DateTime",     "price",       "SaleCount",
        "goodid",   "address",  "Category", "UserName",  "LeftTime",     "ListTime",    "MainCat",
        "ShopName", "Credit",   "ShopComm", "DscrScore", "DscrRatio",    "SrvScore",    "SrvRatio",
        "SpdScore", "SpdRatio", "LngScore", "LngRatio",  "ArrivalScore", "ArrivalRatio"};
    return fields;
}

const std::vector<std::string>& HistoryTitles() {
    static const std::vector<std::string> titles = {
        "关键字",   "页码",       "排名",     "商品名",     "入库时间",   "价格",      "30天销量",
        "商品编号", "发货地",     "分类",     "店铺",       "剩余时间",   "下架时间",  "主营类目",
        "店铺名",   "信用",       "好评率",   "描述相符",   "描述比同行", "服务态度",  "服务比同行",
        "发货速度", "速度比同行", "发货时长", "时长比同行", "到货时间",   "到货比同行"};
    return titles;
}

const std::vector<std::string>& NeverShownFields() {
    static const std::vector<std::string> fields = {"GoodName", "goodid",   "price",   "SaleCount",
                                                    "address",  "DateTime", "UserName"};
    return fields;
}

const std::vector<std::string>& NeverShownTitles() {
    static const std::vector<std::string> titles = {"商品名", "商品编号", "价格", "30天销量",
                                                    "发货地", "入库时间", "店铺"};
    return titles;
}

TSqlStatement HistoryStatement(const TSqlStatement& filter) {
    // Newest rows come first because they are sorted by idx in descending order.
    return {"select " + Join(HistoryFields(), ", ") + " from topinfo " + filter.Sql +
                " order by idx desc",
            filter.Values};
}

TSqlStatement HistoryByIdxStatement(const TSqlStatement& filter) {
    // With no condition the subquery would select every idx, so the plain statement is used
    // instead.
    if (filter.Sql.empty()) return HistoryStatement(filter);
    return {"select " + Join(HistoryFields(), ", ") +
                " from topinfo where idx in (select idx from topinfo " + filter.Sql +
                ") order by idx desc",
            filter.Values};
}

TSqlStatement HistoryGoodCountStatement(const TSqlStatement& filter) {
    return {"select count(distinct goodid) as count from topinfo " + filter.Sql, filter.Values};
}

TSqlStatement HistoryRowCountStatement(const TSqlStatement& filter) {
    return {"select count(*) as count from topinfo " + filter.Sql, filter.Values};
}

TSqlStatement HistoryDeleteStatement(const TSqlStatement& filter) {
    return {"delete from topinfo " + filter.Sql, filter.Values};
}

TSqlStatement HistoryKeptRowsStatement(const TSqlStatement& filter, std::string_view table) {
    static constexpr std::string_view kWhere = " where ";
    std::string select = "select * from " + std::string(table);
    // No condition selects every row: none is left.
    if (filter.Sql.empty()) return {select + " where 0", {}};
    if (!filter.Sql.starts_with(kWhere))
        throw std::invalid_argument("not a filter clause: " + filter.Sql);
    // Example: a clause of " where  username = ?" gives "where ( username = ?) is not true". That
    // keeps rows with another name or a NULL name, the same rows a delete with that clause leaves.
    return {select + " where (" + filter.Sql.substr(kWhere.size()) + ") is not true",
            filter.Values};
}

TSqlStatement NeverShownStatement(const THistoryFilterBoxes& boxes) {
    const std::string userName = Trim(boxes.UserName);
    const std::string goodId = Trim(boxes.GoodId);

    // The IM-name condition is always there: an empty or "全部" box selects the goods of
    // a shop by that literal name, which normally is none.
    Conditions shop;
    shop.Add(" username = ?", userName);
    if (!IsAll(goodId)) shop.Add(" goodid = ?", goodId);

    // seen starts as a copy of shop's conditions, so b covers the same shop and goods. Page and
    // date limits then narrow it to the sightings that count.
    Conditions seen = shop;
    std::int64_t page = 0;
    // The page here is an upper bound (<=), whereas BuildHistoryFilter matches the page exactly.
    if (PageFilterValue(boxes.PageIdx, page)) seen.Add(" pageIdx <= ?", page);
    seen.AddDateRange(boxes.StartDate, boxes.EndDate);

    std::string select = "select ";
    const auto& fields = NeverShownFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) select += ", ";
        select += "a." + fields[i] + " as " + fields[i];
    }

    TSqlStatement st;
    // The left join keeps every goodinfo row of the shop. "b.goodid is null" then leaves only the
    // goods with no qualifying sighting in topinfo.
    st.Sql = select + " from " + " (select * from goodinfo where " + Join(shop.texts, " and ") +
             ") a " + " left join (select distinct(goodid) from topinfo " + " where " +
             Join(seen.texts, " and ") + ") b on a.goodid = b.goodid where b.goodid is null";
    // Subquery a comes first in the text, so shop's values go first and seen's follow, matching
    // the order of the "?" marks.
    st.Values = shop.values;
    st.Values.insert(st.Values.end(), seen.values.begin(), seen.values.end());
    return st;
}

} // namespace sorvex
