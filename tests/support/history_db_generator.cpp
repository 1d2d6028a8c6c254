/*
 * Fills the program's ranking database with synthetic history driven by one seeded Mersenne
 * Twister, so a given Seed and nonzero End give the same rows. The file is opened through
 * RankStore so its own schema and indexes apply; a KeyWords row per (user, keyword) pair and a
 * GoodInfo row per generated goods come first, then TopInfo sightings in searches of up to four.
 * Text columns are bound as GBK bytes with BindRawText, while the returned contents keep UTF-8 for
 * callers building filters.
 */
#include "support/history_db_generator.h"

#include "core/store/rank_store.h"
#include "core/support/gbk.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <stdexcept>

namespace sorvex::test {
namespace {

// Keyword and title vocabulary; keywords beyond its size get a numeric suffix so they stay
// distinct.
const char* const kWords[] = {"连衣裙", "女装",  "夏季",   "新款", "韩版",  "修身",   "显瘦",
                              "纯棉",   "T恤",   "短袖",   "长裙", "雪纺",  "碎花",   "休闲",
                              "牛仔裤", "高腰",  "阔腿裤", "外套", "针织衫", "羊毛衫", "风衣",
                              "衬衫",   "半身裙", "套装",  "大码", "学生",  "复古",   "宽松"};
// UserNames takes a prefix of these names in order, so the first is always in the file.
const char* const kShops[] = {"小米旗舰店", "abc", "美衣坊", "tb_星星", "衣橱小铺", "shop168"};
const char* const kPlaces[] = {"浙江 杭州", "广东 广州", "上海", "江苏 苏州", "福建 泉州",
                               "北京"};
// Three of the five entries are empty, so about 60% of sightings carry no category.
const char* const kCategories[] = {"", "", "", "女装/女士精品", "连衣裙"};

struct Goods {
    std::string id;
    std::string name; // GBK
    double price;
    int sales;
    std::string address; // GBK
};

template <typename T, size_t N>
const T& Pick(const T (&items)[N], std::mt19937_64& rng) {
    return items[std::uniform_int_distribution<size_t>(0, N - 1)(rng)];
}

} // namespace

THistoryDbContents GenerateHistoryDb(const std::string& programDir,
                                     const THistoryDbOptions& options) {
    std::mt19937_64 rng(options.Seed);
    THistoryDbContents contents;

    RankStore store(programDir);
    if (!store.OpenRankStore()) throw std::runtime_error(store.OpenError());
    SqliteDb& db = store.Recording();
    // A generated file can be made again; speed matters more than surviving a crash here.
    db.Exec("PRAGMA synchronous=OFF");

    // Clamped to 1..6 because names come from kShops and at least one user is needed for the
    // weights below.
    const int users = std::clamp(options.UserNames, 1, static_cast<int>(std::size(kShops)));
    for (int u = 0; u < users; ++u) contents.UserNames.push_back(kShops[u]);
    for (int k = 0; k < options.KeyWords; ++k) {
        std::string keyword = kWords[k % std::size(kWords)];
        if (k >= static_cast<int>(std::size(kWords))) keyword += std::to_string(k);
        // Every third keyword gets a second word: k = 1 gives kWords[1] plus kWords[(7 + 3) % 28 =
        // 10], "女装 长裙".
        if (k % 3 == 1) keyword += std::string(" ") + kWords[(k * 7 + 3) % std::size(kWords)];
        contents.KeyWords.push_back(keyword);
    }

    std::vector<std::vector<Goods>> shopGoods(users);
    std::uniform_real_distribution<double> priceDist(9.9, 399);
    for (int u = 0; u < users; ++u) {
        for (int g = 0; g < options.GoodsPerUser; ++g) {
            Goods goods;
            // Ids come from (user, index) alone, not from the RNG: user 1, goods 2 gives
            // 520000000000 + 1000003 + 15838 = 520001015841.
            goods.id = std::to_string(520000000000LL + u * 1000003LL + g * 7919LL);
            std::string title;
            for (int w = 0; w < 8; ++w) title += Pick(kWords, rng);
            goods.name = Utf8ToGbk(title + " " + std::to_string(g));
            // Rounded, then 0.1 off, so prices end in .9: 57.4 becomes 56.9. GoodInfo stores it
            // cut to whole units (56), TopInfo as the double.
            goods.price = std::round(priceDist(rng)) - 0.1;
            goods.sales = std::uniform_int_distribution<int>(0, 5000)(rng);
            goods.address = Utf8ToGbk(Pick(kPlaces, rng));
            shopGoods[u].push_back(goods);
            contents.GoodIds.push_back(goods.id);
        }
    }

    // TDateTime counts days, so Days is subtracted directly; End 0 means the current moment.
    const TDateTime end = options.End != 0 ? options.End : NowDateTime();
    const TDateTime start = end - options.Days;
    // Written into the ListTime, CreateTime and LeftTime of every sighting.
    const std::string zeroTime = RankStore::StoredDateTime(0);

    // Held in an optional so it can be committed and replaced mid-run with emplace.
    std::optional<SqliteTransaction> batch(std::in_place, db);
    auto pairs = db.Prepare("insert into KeyWords(UserName, KeyWord, MaxPage, Status, DateTime, "
                            "rev1, rev2) values(?, ?, 0, 0, ?, 0, '')");
    for (const auto& user : contents.UserNames) {
        for (const auto& keyword : contents.KeyWords) {
            pairs.Bind(1, user).Bind(2, keyword).BindDateTime(3, start);
            pairs.Run();
            // Reset lets the same prepared statement be bound for the next row.
            pairs.Reset();
        }
    }
    auto shop = db.Prepare("insert into GoodInfo(SearchId, GoodId, GoodName, UserName, DateTime, "
                           "goodUrl, picUrl, price, address, IsEncrypt, Status, SaleCount) "
                           "values(0, ?, ?, ?, ?, ?, '', ?, ?, 0, 0, ?)");
    for (int u = 0; u < users; ++u) {
        for (const auto& goods : shopGoods[u]) {
            shop.Bind(1, goods.id).BindRawText(2, goods.name).Bind(3, contents.UserNames[u]);
            shop.BindDateTime(4, start).Bind(5, "http://item.taobao.com/item.htm?id=" + goods.id);
            shop.BindInt64(6, static_cast<std::int64_t>(goods.price));
            shop.BindRawText(7, goods.address).Bind(8, goods.sales);
            shop.Run();
            shop.Reset();
        }
    }

    auto sighting = db.Prepare(
        "insert into TopInfo(SearchId, SortType, GoodId, GoodIdx, PageIdx, GoodName, UserName, "
        "KeyWord, SaleCount, price, address, picUrl, DateTime, SearchType, Category, IP, "
        "BucketID, BucketCell, ShopUrl, MainCat, ShopName, Credit, ShopComm, DscrScore, "
        "DscrRatio, SrvScore, SrvRatio, SpdScore, SpdRatio, LngScore, LngRatio, ArrivalScore, "
        "ArrivalRatio, ListTime, CreateTime, LeftTime, ViewCount, CollectCount, AllSaleCount, "
        "LocType, Account, AccountId) values(0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', ?, "
        "?, '', '', '', '', '', '', '', '', '', '', '', '', '', '', '', ?, ?, ?, 0, 0, 0, '', "
        "'', '')");
    std::vector<std::string> userGbk, keywordGbk, categoryGbk;
    for (const auto& u : contents.UserNames) userGbk.push_back(Utf8ToGbk(u));
    for (const auto& k : contents.KeyWords) keywordGbk.push_back(Utf8ToGbk(k));
    for (const char* c : kCategories) categoryGbk.push_back(Utf8ToGbk(c));

    // One search of a (IM name, keyword) pair sights a few of the shop's goods on
    // ascending pages, 1.5 s apart; the searches are spread evenly over the days, so
    // the row order is the time order, as in a real file.
    constexpr int kPerSearch = 4;
    // At least one search, so step stays finite when Rows is below four. Rows 10000 over 365 days
    // gives 2500 searches, step 0.146 days (about 3.5 h).
    const std::int64_t searches = std::max<std::int64_t>(1, options.Rows / kPerSearch);
    const double step = (end - start) / static_cast<double>(searches);
    std::discrete_distribution<int> userDist = [&] {
        std::vector<double> weights;
        // With four users the weights 4:1:1:1 give the first 4/7 of the searches.
        for (int u = 0; u < users; ++u) weights.push_back(u == 0 ? 4.0 : 1.0);
        return std::discrete_distribution<int>(weights.begin(), weights.end());
    }();
    std::discrete_distribution<int> typeDist({80, 15, 5});
    // Mean of 11.5 failures, capped at 60 below, so a search starts on page 1..61, mostly early.
    std::geometric_distribution<int> pageDist(0.08);
    std::uniform_int_distribution<int> positionDist(1, 44);
    std::uniform_int_distribution<int> bucketDist(0, 20);

    std::int64_t written = 0;
    // s counts searches; the loop stops on Rows, so the last search may hold fewer than four
    // sightings.
    for (std::int64_t s = 0; written < options.Rows; ++s) {
        const int u = userDist(rng);
        const size_t k = std::uniform_int_distribution<size_t>(0, keywordGbk.size() - 1)(rng);
        const int searchType = typeDist(rng);
        const int sortType = std::uniform_int_distribution<int>(0, 5)(rng) == 0 ? 1 : 0;
        // Values 15..20 wrap to 0..5, so buckets 0..5 are twice as likely as 6..14.
        const int bucketId = bucketDist(rng) % 15;
        const int bucketCell = bucketDist(rng);
        const std::string& categoryText =
            categoryGbk[std::uniform_int_distribution<size_t>(0, categoryGbk.size() - 1)(rng)];
        // The search's start; each sighting adds 1.5 s. When Rows is not a multiple of four an
        // extra search starts at end, and std::min at binding keeps its moments at end.
        TDateTime moment = start + s * step;
        int page = 1 + std::min(pageDist(rng), 60);
        for (int i = 0; i < kPerSearch && written < options.Rows; ++i, ++written) {
            const auto& goods = shopGoods[u][std::uniform_int_distribution<size_t>(
                0, shopGoods[u].size() - 1)(rng)];
            // Pages only rise within a search, by 0..3 per sighting, capped at 100.
            page = std::min(100, page + std::uniform_int_distribution<int>(0, 3)(rng));
            // Absolute rank at 44 entries per page: page 3, slot 5 gives 93.
            const int position = (page - 1) * 44 + positionDist(rng);
            moment += 1.5 / 86400;
            sighting.Bind(1, sortType).Bind(2, goods.id).Bind(3, position).Bind(4, page);
            sighting.BindRawText(5, goods.name).BindRawText(6, userGbk[u]);
            sighting.BindRawText(7, keywordGbk[k]).Bind(8, goods.sales).Bind(9, goods.price);
            sighting.BindRawText(10, goods.address);
            sighting.Bind(11, "http://img.example/" + goods.id + ".jpg");
            sighting.BindDateTime(12, std::min(moment, end)).Bind(13, searchType);
            sighting.BindRawText(14, categoryText).Bind(15, bucketId).Bind(16, bucketCell);
            sighting.BindRawText(17, zeroTime).BindRawText(18, zeroTime).BindRawText(19, zeroTime);
            sighting.Run();
            sighting.Reset();
            // Commit now and then, as runs do per keyword: the recording connection keeps
            // a whole transaction in memory.
            if ((written + 1) % 50000 == 0) {
                batch->Commit();
                batch.emplace(db);
            }
        }
    }
    // Commits the rows written since the last batch.
    batch->Commit();
    return contents;
}

} // namespace sorvex::test
