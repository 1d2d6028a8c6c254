/*
 * ShelfReader checks once, at construction, whether the file has shelf tables; without them every
 * reading comes back empty. Otherwise it prepares its two statements on first use, keeps them, and
 * caches each goods' names by row id for its lifetime. StandingRuns takes the run log's own
 * reading of a span and keeps only runs that are complete and not unconfirmed.
 */
#include "core/history/shelf_read.h"

#include "core/store/shelf_schema.h"
#include "core/support/text.h"

namespace sorvex {

bool SameSeller(const std::string& shop, const std::string& seller) {
    // An empty seller matches no shop, so without a seller no goods counts as own. Only ASCII
    // letters are folded.
    return !seller.empty() && LowerAscii(shop) == LowerAscii(seller);
}

ShelfReader::ShelfReader(SqliteDb& db) : db_(db), present_(HasShelf(db)) {}

std::vector<TShelfSighting> ShelfReader::Entries(std::int64_t run) {
    std::vector<TShelfSighting> entries;
    if (!present_) return entries;
    if (!entries_) {
        entries_.emplace(db_.Prepare("select Rank, Organic, Page, Goods, Price, Sales from "
                                     "ShelfSightings where Run = ? order by Rank"));
    }
    auto& st = *entries_;
    // The statement is reset before binding and again after the last row, so it is ready for the
    // next run.
    st.Reset();
    st.BindInt64(1, run);
    while (st.Step()) {
        TShelfSighting e;
        e.Rank = st.ColumnInt(0);
        if (!st.ColumnIsNull(1)) e.Organic = st.ColumnInt(1);
        e.Page = st.ColumnInt(2);
        e.Goods = st.ColumnInt64(3);
        if (!st.ColumnIsNull(4)) e.Price = st.ColumnInt64(4);
        if (!st.ColumnIsNull(5)) e.Sales = st.ColumnInt64(5);
        entries.push_back(e);
    }
    st.Reset();
    return entries;
}

// The returned reference stays valid for the reader's lifetime, because std::map does not move its
// nodes when others are inserted.
const TShelfGoods& ShelfReader::Goods(std::int64_t id) {
    const auto found = known_.find(id);
    if (found != known_.end()) return found->second;
    TShelfGoods goods;
    if (present_) {
        if (!goods_) goods_.emplace(db_.Prepare("select GoodId, Title, Shop from ShelfGoods where Id = ?"));
        auto& st = *goods_;
        st.Reset();
        st.BindInt64(1, id);
        if (st.Step()) {
            // Our own tables hold UTF-8: the bytes are the text.
            goods.GoodId = st.ColumnRaw(0);
            goods.Title = st.ColumnRaw(1);
            goods.Shop = st.ColumnRaw(2);
        }
        st.Reset();
    }
    // An id with no row is cached too, with empty names, so it is looked up only once.
    return known_.emplace(id, std::move(goods)).first->second;
}

std::optional<std::int64_t> ShelfReader::GoodsOf(const std::string& goodId) {
    if (!present_) return std::nullopt;
    // This statement is prepared on each call rather than kept.
    auto st = db_.Prepare("select Id from ShelfGoods where GoodId = ?");
    st.BindRawText(1, goodId);
    if (!st.Step()) return std::nullopt;
    return st.ColumnInt64(0);
}

std::vector<TSearchRunLog> StandingRuns(SqliteDb& db, const TShelfSpan& query) {
    TRunLogFilter filter;
    filter.UserName = query.UserName;
    filter.KeyWord = query.KeyWord;
    filter.SearchType = query.SearchType;
    filter.From = query.From;
    filter.To = query.To;
    auto runs = ReadSearchRuns(db, filter);
    // Drops runs that are not complete and runs marked Unconfirmed.
    std::erase_if(runs, [](const TSearchRunLog& run) { return !run.Complete() || run.Unconfirmed; });
    return runs;
}

} // namespace sorvex
