#include "core/parse/rank_recorder.h"

#include "core/parse/entry_owner.h"
#include "core/support/date_time.h"
#include "core/support/text.h"

namespace sorvex {

const char* const RankRecorder::kInsertSql =
    "insert into TopInfo(SearchId, SortType, GoodId, GoodIdx, PageIdx, GoodName, UserName, "
    "KeyWord, SaleCount, price, address, picUrl, DateTime, SearchType, Category, IP, BucketID, "
    "BucketCell, ShopUrl, MainCat, ShopName, Credit, ShopComm, DscrScore, DscrRatio, SrvScore, "
    "SrvRatio, SpdScore, SpdRatio, LngScore, LngRatio, ArrivalScore, ArrivalRatio, ListTime, "
    "CreateTime, LeftTime, ViewCount, CollectCount, AllSaleCount, LocType, Account, AccountId, "
    "DsrScore, GoodCat) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

RankRecorder::RankRecorder(RankStore& store, const TRunState& state,
                           const SearchOptionsView& options)
    : store_(store), state_(state), options_(options) {}

RankRecorder::~RankRecorder() = default;

void RankRecorder::RecordEntry(const TGoodInfo& info) {
    if (info.GoodId.empty()) return;
    if (!IsOwnEntry(info, state_, options_)) return;

    SqliteDb& db = store_.Recording();
    if (!insert_ || preparedOn_ != db.Generation()) {
        insert_.reset();
        insert_.emplace(db.Prepare(kInsertSql));
        preparedOn_ = db.Generation();
    }
    // Texts of this system that stay empty: account name, account id, computer address.
    const std::string account;
    const std::string accountId;
    const std::string ip;
    const std::int32_t searchId = 0;

    SqliteStatement& st = *insert_;
    st.Reset();
    int i = 0;
    st.Bind(++i, searchId);
    st.Bind(++i, info.SortType);
    st.Bind(++i, info.GoodId);
    st.Bind(++i, info.GoodIdx);
    st.Bind(++i, info.PageIdx);
    st.Bind(++i, info.GoodName);
    st.Bind(++i, info.UserName); // as the page wrote it
    st.Bind(++i, state_.RunKeyWord);
    st.Bind(++i, ToIntDef(info.SaleCount, 0));
    st.Bind(++i, info.Price);
    st.Bind(++i, info.Address);
    st.Bind(++i, info.PicUrl);
    st.BindDateTime(++i, NowDateTime());
    st.Bind(++i, info.SearchType);
    st.Bind(++i, info.Category);
    st.Bind(++i, ip);
    st.Bind(++i, ToIntDef(info.BucketID, 0));
    st.Bind(++i, ToIntDef(info.BucketCell, 0));
    for (const std::string* text :
         {&info.ShopUrl, &info.MainCat, &info.ShopName, &info.Credit, &info.ShopComm,
          &info.DscrScore, &info.DscrRatio, &info.SrvScore, &info.SrvRatio, &info.SpdScore,
          &info.SpdRatio, &info.LngScore, &info.LngRatio, &info.ArrivalScore, &info.ArrivalRatio}) {
        st.Bind(++i, *text);
    }
    st.BindDateTime(++i, info.ListTime);
    st.BindDateTime(++i, info.CreateTime);
    st.BindDateTime(++i, info.LeftTime);
    st.Bind(++i, info.ViewCount);
    st.Bind(++i, info.CollectCount);
    st.Bind(++i, info.AllSaleCount);
    st.Bind(++i, info.LocType);
    st.Bind(++i, account);
    st.Bind(++i, accountId);
    st.Bind(++i, info.DsrScore);
    st.Bind(++i, info.GoodCat);
    st.Run();
    st.Reset(); // a finished statement must not hold the connection busy
}

} // namespace sorvex
