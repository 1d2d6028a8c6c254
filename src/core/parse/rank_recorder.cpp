/*
 * Stores each recorded goods entry as one row of the TopInfo table. RecordEntry passes on only
 * entries that have a goods id and that IsOwnEntry accepts for the run state and search options.
 * SightingRow builds their 44 values in the insert's column order, and RecordEntry binds them by
 * position and runs the statement. The prepared insert is kept between calls and prepared again
 * when the recording database reports another generation.
 */
#include "core/parse/rank_recorder.h"

#include "core/parse/entry_owner.h"
#include "core/support/date_time.h"
#include "core/support/text.h"

namespace sorvex {

// The 44 column names and the 44 placeholders must match SightingRow's value order one for one,
// since values are bound by position only.
const char* const RankRecorder::kInsertSql =
    "insert into TopInfo(SearchId, SortType, GoodId, GoodIdx, PageIdx, GoodName, UserName, "
    "KeyWord, SaleCount, price, address, picUrl, DateTime, SearchType, Category, IP, BucketID, "
    "BucketCell, ShopUrl, MainCat, ShopName, Credit, ShopComm, DscrScore, DscrRatio, SrvScore, "
    "SrvRatio, SpdScore, SpdRatio, LngScore, LngRatio, ArrivalScore, ArrivalRatio, ListTime, "
    "CreateTime, LeftTime, ViewCount, CollectCount, AllSaleCount, LocType, Account, AccountId, "
    "DsrScore, GoodCat) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

std::vector<SightingValue> SightingRow(const TGoodInfo& info, const std::string& keyWord,
                                       TDateTime now) {
    using V = SightingValue;
    std::vector<V> row;
    row.reserve(44);
    // Appends a value of the given kind and returns it, so each helper below fills the single
    // field that kind uses.
    const auto add = [&row](V::Kind kind) -> V& {
        row.emplace_back().kind = kind;
        return row.back();
    };
    const auto integer = [&](std::int64_t value) { add(V::Integer).integer = value; };
    const auto text = [&](const std::string& value) { add(V::Text).text = value; };
    const auto time = [&](TDateTime value) { add(V::DateTime).time = value; };
    // Texts of this system that stay empty: account name, account id, computer address.
    const std::string empty;
    integer(0); // SearchId
    integer(info.SortType);
    text(info.GoodId);
    integer(info.GoodIdx);
    integer(info.PageIdx);
    text(info.GoodName);
    text(info.UserName); // as the page wrote it
    text(keyWord);
    // A sale count that ToIntDef cannot read falls back to 0; the bucket id and cell below are
    // read the same way.
    integer(ToIntDef(info.SaleCount, 0));
    add(V::Real).real = info.Price;
    text(info.Address);
    text(info.PicUrl);
    time(now);
    integer(info.SearchType);
    text(info.Category);
    text(empty); // IP
    integer(ToIntDef(info.BucketID, 0));
    integer(ToIntDef(info.BucketCell, 0));
    // These fifteen texts fill ShopUrl through ArrivalRatio, in the order the columns are listed.
    for (const std::string* value :
         {&info.ShopUrl, &info.MainCat, &info.ShopName, &info.Credit, &info.ShopComm,
          &info.DscrScore, &info.DscrRatio, &info.SrvScore, &info.SrvRatio, &info.SpdScore,
          &info.SpdRatio, &info.LngScore, &info.LngRatio, &info.ArrivalScore, &info.ArrivalRatio}) {
        text(*value);
    }
    time(info.ListTime);
    time(info.CreateTime);
    time(info.LeftTime);
    integer(info.ViewCount);
    integer(info.CollectCount);
    integer(info.AllSaleCount);
    text(info.LocType);
    text(empty); // Account
    text(empty); // AccountId
    text(info.DsrScore);
    text(info.GoodCat);
    return row;
}

bool IsRecordedEntry(const TGoodInfo& info, const TRunState& state,
                     const SearchOptionsView& options) {
    // An entry without a goods id is not recorded, whatever IsOwnEntry says.
    return !info.GoodId.empty() && IsOwnEntry(info, state, options);
}

RankRecorder::RankRecorder(RankStore& store, const TRunState& state,
                           const SearchOptionsView& options)
    : store_(store), state_(state), options_(options) {}

RankRecorder::~RankRecorder() = default;

void RankRecorder::RecordEntry(const TGoodInfo& info) {
    if (!IsRecordedEntry(info, state_, options_)) return;

    SqliteDb& db = store_.Recording();
    // A statement prepared under an earlier generation is dropped first, then the insert is
    // prepared again on the current database.
    if (!insert_ || preparedOn_ != db.Generation()) {
        insert_.reset();
        insert_.emplace(db.Prepare(kInsertSql));
        preparedOn_ = db.Generation();
    }
    SqliteStatement& st = *insert_;
    // Clears a statement left unreset in case an earlier call ended before the trailing Reset.
    st.Reset();
    // Placeholders count from 1, so the pre-increment binds the first value to 1 and the last to
    // 44.
    int i = 0;
    for (const SightingValue& value : SightingRow(info, state_.RunKeyWord, NowDateTime())) {
        switch (value.kind) {
        case SightingValue::Integer:
            st.BindInt64(++i, value.integer);
            break;
        case SightingValue::Real:
            st.Bind(++i, value.real);
            break;
        case SightingValue::Text:
            st.Bind(++i, value.text);
            break;
        case SightingValue::DateTime:
            st.BindDateTime(++i, value.time);
            break;
        }
    }
    st.Run();
    st.Reset(); // a finished statement must not hold the connection busy
}

} // namespace sorvex
