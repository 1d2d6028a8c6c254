/*
 * Writes scenario rows into a real store. AddShelfRun records one search in the run log and
 * returns its Idx. AddShelfRows takes that Idx as its run and lays the run's entries into
 * ShelfGoods and ShelfSightings. It also copies one shop's entries into TopInfo.
 */
#include "support/shelf_rows.h"

#include "core/store/sqlite_db.h"
#include "core/support/text.h"

namespace sorvex::test {

std::int64_t AddShelfRun(SqliteDb& db, TDateTime start, const std::string& user,
                         const std::string& keyword, bool complete, std::int64_t confirmsRun,
                         bool confirmed) {
    TSearchRunLog run;
    run.StartTime = start;
    run.EndTime = start + 1.0 / 86400; // a second later
    run.UserName = user;
    run.KeyWord = keyword;
    run.PageLimit = 3;
    // An incomplete run reads two of its three pages and lists page 3 as failed.
    run.PagesRead = complete ? 3 : 2;
    if (!complete) run.PagesFailed = {3};
    run.ConfirmsRun = confirmsRun;
    run.Confirmed = confirmed;
    return WriteSearchRun(db, run);
}

void AddShelfRows(SqliteDb& db, std::int64_t run, const std::vector<ShelfRow>& rows,
                  const std::string& keyword, TDateTime when, const std::string& ownUser) {
    // rank counts every row, while organic counts only unsponsored ones. Rows sponsored, plain,
    // plain get ranks 1, 2, 3 and organic ranks null, 1, 2.
    std::int32_t rank = 0, organic = 0;
    for (const auto& row : rows) {
        ++rank;
        const std::string title = row.Title.empty() ? "宝贝 " + row.GoodId : row.Title;
        // A goods id seen again keeps its first Shop and takes only the new Title. Its Id is
        // looked up afterwards in either case.
        auto goods = db.Prepare("insert into ShelfGoods(GoodId, Title, Shop) values(?, ?, ?) "
                                "on conflict(GoodId) do update set Title = excluded.Title");
        goods.BindRawText(1, row.GoodId).BindRawText(2, title).BindRawText(3, row.Shop);
        goods.Run();
        auto id = db.Prepare("select Id from ShelfGoods where GoodId = ?");
        id.BindRawText(1, row.GoodId);
        id.Step();
        const std::int64_t goodsId = id.ColumnInt64(0);
        auto st = db.Prepare("insert into ShelfSightings(Run, Rank, Organic, Page, Goods, Price, "
                             "Sales) values(?, ?, ?, ?, ?, ?, ?)");
        st.BindInt64(1, run).Bind(2, rank);
        if (row.Sponsored) {
            st.BindNull(3);
        } else {
            st.Bind(3, ++organic);
        }
        st.Bind(4, row.Page).BindInt64(5, goodsId);
        if (row.Price) {
            st.BindInt64(6, *row.Price);
        } else {
            st.BindNull(6);
        }
        if (row.Sales) {
            st.BindInt64(7, *row.Sales);
        } else {
            st.BindNull(7);
        }
        st.Run();
        // Shops are compared after LowerAscii on both sides. With no ownUser, nothing goes into
        // TopInfo.
        if (ownUser.empty() || LowerAscii(row.Shop) != LowerAscii(ownUser)) continue;
        auto top = db.Prepare("insert into TopInfo(KeyWord, SearchType, DateTime, GoodId, GoodName, "
                              "UserName, GoodIdx, PageIdx, price, SaleCount) "
                              "values(?,0,?,?,?,?,?,?,?,?)");
        top.Bind(1, keyword).BindDateTime(2, when).Bind(3, row.GoodId).Bind(4, title);
        top.Bind(5, ownUser).Bind(6, rank).Bind(7, row.Page);
        // TopInfo keeps the price divided by 100, so 1000 fen is stored as 10.0. A missing price
        // or sales count is stored as 0.
        top.Bind(8, static_cast<double>(row.Price.value_or(0)) / 100).Bind(9, row.Sales.value_or(0));
        top.Run();
    }
}

} // namespace sorvex::test
