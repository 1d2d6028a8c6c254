// The search run's own cost per result page, with pacing 0, against the local fake
// marketplace: a whole run of N pages of 44 entries (4 of them the seller's) compared
// with fetching the same pages and the home page alone. The difference is what the run
// adds per page: parsing, ranking, recording in the database file, the result list.
#include "core/net/browser_cookies.h"
#include "core/net/fetcher.h"
#include "core/parse/rank_recorder.h"
#include "core/search/auto_search_scheduler.h"
#include "core/search/keyword_list.h"
#include "core/search/listed_search_options.h"
#include "core/search/search_run.h"
#include "core/search/search_run_view.h"
#include "core/search/search_url.h"
#include "core/store/rank_store.h"
#include "support/fake_market.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

namespace sorvex {
namespace {

// Entries per page; Scenario fills pages × 44 goods and BM_FetchPagesOnly passes the same size as
// PageSize, so both benchmarks walk the same pages.
constexpr int kPageSize = 44;
constexpr const char* kKeyword = "手卷钢琴";
constexpr const char* kOwn = "琴行";

test::FakeScenario Scenario(int pages) {
    test::FakeScenario scenario;
    auto& k = scenario.AddKeyword(kKeyword, kPageSize);
    k.Fill(pages * kPageSize, "别家", 600000000000);
    // Indices 3, 14, 25, 36 of each 44 (every 11th from 3) get the own name; since 44 is 4 × 11,
    // every page holds exactly 4 of the seller's entries.
    for (std::size_t i = 3; i < k.goods.size(); i += 11) k.goods[i].nick = kOwn;
    return scenario;
}

class NoList final : public ResultListView {
public:
    // Rows are dropped, but DoNotOptimize keeps the call and the row it is given from being
    // optimised away.
    void AddListRow(const TListRow& row) override { benchmark::DoNotOptimize(row.GoodId.size()); }
    void ClearList() override {}
};

void BM_SearchRunPerPage(benchmark::State& bench) {
    const int pages = static_cast<int>(bench.range(0));
    test::FakeMarket market(Scenario(pages));
    test::TempDir dir;
    RankStore store(dir.path());
    if (!store.OpenRankStore()) {
        bench.SkipWithError("store did not open");
        return;
    }
    MemoryKeywordView keywordView;
    TRunState state;
    KeywordList keywords(store, keywordView, state);
    keywords.LoadKeywordList();
    keywordView.wangWang.SetText(kOwn);
    keywordView.keyWord.SetText(kKeyword);
    ListedSearchOptions options(keywords, keywordView);
    NoList list;
    MemorySearchRunView view;
    NoBrowserCookies browser;
    NullRunHost host;
    FetcherOptions fetchOptions;
    fetchOptions.searchHost = market.Host();
    Fetcher fetcher(host, browser, fetchOptions);
    RankRecorder recorder(store, state, options);
    AutoSearchScheduler scheduler;
    // The run gets the fake market's host and home page; its last value 0 is the pacing, so no
    // wait between pages enters the timing.
    SearchRun run({state, store, keywords, keywordView, options, list, view, fetcher, recorder, host,
                   scheduler},
                  {market.Host(), market.Url("/"), 0});
    // Each iteration is a whole run over every page, into the same store, so rows pile up in one
    // file across iterations.
    for (auto _ : bench)
        run.Start();
    // With 5 iterations of 10 pages, 50 search requests are due; fewer means a run stopped early
    // and the per-page rate would be false.
    if (market.RequestsTo("/search").size() != bench.iterations() * std::size_t(pages)) {
        bench.SkipWithError("the run did not fetch every page");
    }
    // Items are pages, so both benchmarks report pages per second and their difference is the
    // run's own cost per page.
    bench.SetItemsProcessed(bench.iterations() * pages);
}

void BM_FetchPagesOnly(benchmark::State& bench) {
    const int pages = static_cast<int>(bench.range(0));
    test::FakeMarket market(Scenario(pages));
    NoBrowserCookies browser;
    NullRunHost host;
    FetcherOptions fetchOptions;
    fetchOptions.searchHost = market.Host();
    Fetcher fetcher(host, browser, fetchOptions);
    std::vector<std::string> urls;
    TRunState state;
    state.RunKeyWord = kKeyword;
    state.PageLimit = pages;
    state.PageSize = kPageSize;
    state.RequestBucket = "3";
    SearchAddressContext context;
    context.host = market.Host();
    context.today = TodayDate();
    // The URLs are built once, before timing, by advancing state.SearchUrl until it comes back
    // empty, so the loop below measures fetching alone.
    for (NextSearchUrl(state, context, true); !state.SearchUrl.empty();
         NextSearchUrl(state, context, true)) {
        urls.push_back(state.SearchUrl);
    }
    for (auto _ : bench) {
        // The home page is fetched once per iteration, before the pages, to match what the whole
        // run fetches.
        fetcher.FetchText(market.Url("/"), "");
        for (const auto& url : urls) benchmark::DoNotOptimize(fetcher.FetchPage(url).size());
    }
    bench.SetItemsProcessed(bench.iterations() * pages);
}

BENCHMARK(BM_SearchRunPerPage)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_FetchPagesOnly)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace
} // namespace sorvex

BENCHMARK_MAIN();
