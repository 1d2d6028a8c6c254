// TGoodInfo: one goods entry of a result page together with the search context.
#pragma once

#include "core/support/date_time.h"

#include <cstdint>
#include <string>

namespace sorvex {

struct TGoodInfo {
    std::int32_t GoodIdx = 0;
    std::int32_t SearchId = 0;
    std::int32_t PageIdx = 0;
    std::string UserName;
    std::string KeyWord;
    std::string SaleCount;
    std::string GoodId;
    std::string GoodName;
    std::string GoodUrl;
    std::string PicUrl;
    double Price = 0;
    std::string Address;
    std::string Category;
    std::int32_t SearchType = 0;
    std::int32_t SortType = 0;
    std::string LocType;
    // Shop and listing fields: no search fills them; they exist so that every stored
    // column has a source and are stored as empty text, 0 or the zero date-time.
    std::string DsrScore;
    std::string GoodCat;
    std::string MainCat;
    std::string ShopName;
    std::string ShopUrl;
    std::string Credit;
    std::string ShopComm;
    std::string DscrScore;
    std::string DscrRatio;
    std::string SrvScore;
    std::string SrvRatio;
    std::string SpdScore;
    std::string SpdRatio;
    std::string LngScore;
    std::string LngRatio;
    std::string ArrivalScore;
    std::string ArrivalRatio;
    TDateTime ListTime = 0;
    TDateTime CreateTime = 0;
    TDateTime LeftTime = 0;
    std::int32_t ViewCount = 0;
    std::int32_t CollectCount = 0;
    std::int32_t AllSaleCount = 0;
    std::string BucketID;
    std::string BucketCell;
    // The page marks the entry as a paid placement (an ad among the results).
    bool Sponsored = false;
    // SaleCount was read from the entry's sale-count text; false when the entry had none
    // or one of another form (SaleCount is then "0").
    bool SaleCountRead = false;

    // Every field back to empty text, 0 or the zero date-time.
    void Clear() { *this = TGoodInfo{}; }

    bool operator==(const TGoodInfo&) const = default;
};

} // namespace sorvex
