/*
 * Fills the ranking database with simulated daily search runs: each run of each keyword yields a
 * full shelf of ranked entries, written with WriteSearchRun and WriteShelf. Per keyword it keeps a
 * pool of goods, an organic order and a list of ad goods; before each run the order drifts and a
 * few goods change, so consecutive shelves differ slightly. Days go oldest first, RunsPerDay runs
 * each, and the RNG seeded from Seed drives every choice.
 */
#include "support/shelf_db_generator.h"

#include "core/history/run_log.h"
#include "core/store/rank_store.h"
#include "core/store/shelf_store.h"

#include <algorithm>
#include <optional>
#include <random>
#include <stdexcept>

namespace sorvex::test {
namespace {

const char* const kWords[] = {"连衣裙", "女装", "夏季", "新款", "韩版", "修身", "显瘦", "纯棉",
                              "T恤",    "短袖", "长裙", "雪纺", "碎花", "休闲", "高腰", "外套"};
const char* const kPlaces[] = {"浙江 杭州", "广东 广州", "上海", "江苏 苏州", "福建 泉州"};

struct Goods {
    std::string id;
    std::string title;
    int shop = 0;
    std::int64_t fen = 0;
    std::int64_t sales = 0;
    const char* place = "";
};

struct KeywordShelf {
    std::string keyword;
    std::vector<Goods> goods; // the organic order of the next search is `order`
    // Indexes into goods; the ads list holds indexes too.
    std::vector<int> order;
    std::vector<int> ads;     // goods that pay for places
};

std::string Title(std::mt19937_64& rng, const std::string& keyword, int n) {
    std::string title = keyword;
    for (int w = 0; w < 7; ++w)
        title += kWords[std::uniform_int_distribution<std::size_t>(0, std::size(kWords) - 1)(rng)];
    return title + " " + std::to_string(n);
}

} // namespace

TShelfDbContents GenerateShelfDb(const std::string& programDir, const TShelfDbOptions& o) {
    RankStore store(programDir);
    if (!store.OpenRankStore()) throw std::runtime_error(store.OpenError());
    SqliteDb& db = store.Recording();
    // A generated file can be made again; speed matters more than surviving a crash here.
    // Days go in large transactions with the file's pages held in memory: committed day by
    // day, every commit would write most of the index by goods again.
    db.Exec("PRAGMA synchronous=OFF");
    db.Exec("PRAGMA journal_mode=MEMORY");
    db.Exec("PRAGMA cache_size=-1048576");
    std::mt19937_64 rng(o.Seed);
    std::uniform_real_distribution<double> chance(0, 1);
    TShelfDbContents contents;

    std::vector<KeywordShelf> keywords(static_cast<std::size_t>(o.KeyWords));
    for (int k = 0; k < o.KeyWords; ++k) {
        auto& shelf = keywords[static_cast<std::size_t>(k)];
        shelf.keyword = std::string(kWords[static_cast<std::size_t>(k) % std::size(kWords)]) +
                        (k >= static_cast<int>(std::size(kWords)) ? std::to_string(k) : "");
        contents.KeyWords.push_back(shelf.keyword);
        for (int g = 0; g < o.GoodsPerKeyWord; ++g) {
            Goods goods;
            // Same id scheme as the history generator: keyword 1, goods 2 gives 560001015841.
            goods.id = std::to_string(560000000000LL + k * 1000003LL + g * 7919LL);
            goods.title = Title(rng, shelf.keyword, g);
            goods.shop = std::uniform_int_distribution<int>(0, o.ShopsPerKeyWord - 1)(rng);
            // Prices in fen, from 9.90 to 399.00.
            goods.fen = std::uniform_int_distribution<std::int64_t>(990, 39900)(rng);
            goods.sales = std::uniform_int_distribution<std::int64_t>(0, 20000)(rng);
            goods.place = kPlaces[std::uniform_int_distribution<std::size_t>(
                0, std::size(kPlaces) - 1)(rng)];
            shelf.goods.push_back(std::move(goods));
            shelf.order.push_back(g);
        }
        std::shuffle(shelf.order.begin(), shelf.order.end(), rng);
        // Takes min(30, pool) ads from the shuffled order at stride 7 modulo the pool: with 100
        // goods, positions 0, 7, 14, ... and at a = 29, 203 % 100 = 3.
        for (int a = 0; a < 30 && a < o.GoodsPerKeyWord; ++a)
            shelf.ads.push_back(shelf.order[static_cast<std::size_t>(a * 7 % o.GoodsPerKeyWord)]);
    }

    const TDateTime end = o.End != 0 ? o.End : TodayDate();
    // Ads sit PageSize / AdsPerPage slots apart: 44 entries and 4 ads put them at slots 0, 11, 22
    // and 33 of each page; 0 ads turns them off.
    const int adEvery = o.AdsPerPage > 0 ? std::max(1, o.PageSize / o.AdsPerPage) : 0;
    const int entries = o.Pages * o.PageSize;
    std::vector<TShelfEntry> page;
    // Opened at the start of the first day after each commit.
    std::optional<SqliteTransaction> batch;
    for (int day = o.Days - 1; day >= 0; --day) {
        if (!batch) batch.emplace(db);
        for (int r = 0; r < o.RunsPerDay; ++r) {
            // Runs spread evenly over the day: with 4 runs they start at 0, 6, 12 and 18 h of End
            // - day.
            const TDateTime start = end - day + static_cast<double>(r) / o.RunsPerDay;
            for (auto& shelf : keywords) {
                // Between two searches: neighbours swap, now and then one jumps; a few
                // goods change price, sales, title or shop.
                const int n = static_cast<int>(shelf.order.size());
                // n / 10 random neighbour swaps; the (0, n - 2) range needs at least two goods.
                for (int s = 0; s < n / 10; ++s) {
                    const int i = std::uniform_int_distribution<int>(0, n - 2)(rng);
                    std::swap(shelf.order[static_cast<std::size_t>(i)],
                              shelf.order[static_cast<std::size_t>(i + 1)]);
                }
                // In 20% of runs one goods jumps from one position to another.
                if (chance(rng) < 0.2) {
                    const int from = std::uniform_int_distribution<int>(0, n - 1)(rng);
                    const int to = std::uniform_int_distribution<int>(0, n - 1)(rng);
                    const int moved = shelf.order[static_cast<std::size_t>(from)];
                    shelf.order.erase(shelf.order.begin() + from);
                    shelf.order.insert(shelf.order.begin() + to, moved);
                }
                for (auto& goods : shelf.goods) {
                    // Per goods and run: a sale 5% of the time, a 10% price cut 0.1%, a new title
                    // 0.02%, a move to the next shop 0.01%.
                    goods.sales += chance(rng) < 0.05 ? 1 : 0;
                    if (chance(rng) < 0.001) goods.fen = goods.fen * 9 / 10;
                    if (chance(rng) < 0.0002) goods.title = Title(rng, shelf.keyword, 0);
                    if (chance(rng) < 0.0001) goods.shop = (goods.shop + 1) % o.ShopsPerKeyWord;
                }

                page.clear();
                int organic = 0, ads = 0, nextOrganic = 0;
                for (int rank = 1; rank <= entries; ++rank) {
                    const int place = (rank - 1) % o.PageSize;
                    // The ad count is capped at AdsPerPage * Pages over the whole shelf.
                    const bool ad = adEvery > 0 && place % adEvery == 0 && ads < o.AdsPerPage * o.Pages;
                    const int g = ad ? shelf.ads[static_cast<std::size_t>(
                                           (ads + r + day) % static_cast<int>(shelf.ads.size()))]
                                     : shelf.order[static_cast<std::size_t>(nextOrganic++ % n)];
                    const Goods& goods = shelf.goods[static_cast<std::size_t>(g)];
                    TShelfEntry entry;
                    entry.Rank = rank;
                    if (ad) {
                        ++ads;
                    } else {
                        // The organic rank counts only non-ad entries; ad entries leave it unset.
                        entry.Organic = ++organic;
                    }
                    entry.Page = (rank - 1) / o.PageSize + 1;
                    entry.GoodId = goods.id;
                    entry.Title = goods.title;
                    entry.Shop = "店" + std::to_string(goods.shop);
                    entry.Location = goods.place;
                    entry.PriceFen = goods.fen;
                    entry.Sales = goods.sales;
                    page.push_back(std::move(entry));
                }
                TSearchRunLog run;
                run.StartTime = start;
                // Every run is recorded as lasting 12 s.
                run.EndTime = start + 12.0 / 86400;
                run.UserName = o.UserName;
                run.KeyWord = shelf.keyword;
                run.PageLimit = o.Pages;
                run.PagesRead = o.Pages;
                run.EntriesRead = entries;
                // WriteSearchRun's result ties the shelf rows to the run just written.
                WriteShelf(db, WriteSearchRun(db, run), start, page);
                ++contents.Runs;
                contents.Entries += entries;
            }
        }
        // Commits every 30 days counting down, so day 0 always ends with a commit.
        if (day % 30 == 0) {
            batch->Commit();
            batch.reset();
        }
    }
    return contents;
}

} // namespace sorvex::test
