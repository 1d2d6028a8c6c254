// The search run over the fake marketplace, a real database file in a temporary
// directory, the real fetcher, parser and recorder, and in-memory views: the one rig of
// every test that drives a search run. A fixture derived from it sets runSettings (and
// fetchOptions) in its constructor, then Serve() starts the marketplace and builds the run.
#pragma once

#include "core/net/browser_cookies.h"
#include "core/net/fetcher.h"
#include "core/parse/rank_recorder.h"
#include "core/search/auto_search_scheduler.h"
#include "core/search/keyword_list.h"
#include "core/search/listed_search_options.h"
#include "core/search/search_run.h"
#include "core/search/search_run_view.h"
#include "core/search/status_line.h"
#include "core/store/rank_store.h"
#include "core/support/gbk.h"
#include "support/fake_market.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace sorvex::test {

inline constexpr const char* kOwn = "琴行";

// count goods, pageSize a page; the goods at the 1-based ranks in own are the monitored
// seller's, the others a competitor's.
inline void AddKeyword(FakeScenario& scenario, const std::string& keyword, int count, int pageSize,
                       std::vector<int> own, int totalPage = 0) {
    auto& k = scenario.AddKeyword(keyword, pageSize);
    k.totalPage = totalPage;
    for (int rank = 1; rank <= count; ++rank) {
        const bool mine = std::find(own.begin(), own.end(), rank) != own.end();
        k.Add(Good(std::to_string(keyword.size() * 1000 + rank), mine ? kOwn : "别家",
                   keyword + " " + std::to_string(rank), std::to_string(rank) + ".50",
                   std::to_string(rank * 2) + "人付款", "广东 深圳"));
    }
}

class CollectedList final : public ResultListView {
public:
    void AddListRow(const TListRow& row) override { rows.push_back(row); }
    void ClearList() override {
        rows.clear();
        ++clears;
    }
    std::vector<TListRow> rows;
    int clears = 0;
};

struct Sighting {
    std::string KeyWord;
    int GoodIdx = 0;
    int PageIdx = 0;
    std::string UserName;
    std::string GoodId;
};

// The real recorder, with a hook that runs before each record (tests make it fail).
class HookedRecorder final : public EntryRecorder {
public:
    explicit HookedRecorder(RankRecorder& inner) : inner_(inner) {}
    void RecordEntry(const TGoodInfo& info) override {
        ++calls;
        if (before) before(info);
        inner_.RecordEntry(info);
    }
    std::function<void(const TGoodInfo&)> before;
    int calls = 0;

private:
    RankRecorder& inner_;
};

// No browser cookies, as the rig's runs have none; notes when each result-page fetch starts
// (the fetcher asks for a page's browser cookies first thing).
class StampingBrowserCookies final : public BrowserCookies {
public:
    std::optional<std::string> ReadBrowserCookies(std::string_view url, std::size_t) override {
        if (url.find("/search") != std::string_view::npos) {
            pageFetchStarts.push_back(std::chrono::steady_clock::now());
        }
        return std::nullopt;
    }
    bool SourcePresent() const override { return false; }
    std::vector<std::chrono::steady_clock::time_point> pageFetchStarts;
};

class SearchRunTest : public ::testing::Test {
protected:
    explicit SearchRunTest(int pageIntervalMs = 0) { runSettings.pageIntervalMs = pageIntervalMs; }

    void SetUp() override {
        ASSERT_TRUE(store.OpenRankStore()) << store.OpenError();
        keywords.LoadKeywordList();
    }

    // Starts serving the scenario and builds the run over it.
    void Serve(FakeScenario scenario) {
        market = std::make_unique<FakeMarket>(std::move(scenario));
        Build(market->Host(), market->Url("/"));
    }

    // Builds the run over the marketplace at searchHost.
    void Build(const std::string& searchHost, const std::string& homeUrl) {
        fetchOptions.searchHost = searchHost;
        fetcher = std::make_unique<Fetcher>(host, browser, fetchOptions);
        SearchRunSettings settings = runSettings;
        settings.searchHost = searchHost;
        settings.homeUrl = homeUrl;
        run = std::make_unique<SearchRun>(SearchRunParts{state, store, keywords, keywordView,
                                                         options, list, view, *fetcher, hooked,
                                                         host, scheduler},
                                          settings);
    }

    void Save(const std::string& user, const std::string& keyword,
              const std::string& pages = "最大值") {
        keywordView.wangWang.SetText(user);
        keywordView.keyWord.SetText(keyword);
        keywordView.maxPage.SetText(pages);
        ASSERT_TRUE(keywords.SavePair());
    }

    void Boxes(const std::string& user, const std::string& keyword,
               const std::string& pages = "最大值") {
        keywordView.wangWang.SetText(user);
        keywordView.keyWord.SetText(keyword);
        keywordView.maxPage.SetText(pages);
    }

    std::vector<Sighting> Sightings() {
        std::vector<Sighting> rows;
        auto st = store.Analysis().Prepare(
            "select KeyWord,GoodIdx,PageIdx,UserName,GoodId from TopInfo order by Idx");
        while (st.Step()) {
            rows.push_back({st.ColumnText(0), static_cast<int>(st.ColumnInt64(1)),
                            static_cast<int>(st.ColumnInt64(2)), st.ColumnText(3),
                            st.ColumnText(4)});
        }
        return rows;
    }

    std::vector<std::string> SearchedKeywords() {
        std::vector<std::string> keywordsSeen;
        for (const auto& r : market->RequestsTo("/search")) {
            const auto q = GbkToUtf8(r.Param("q"));
            if (keywordsSeen.empty() || keywordsSeen.back() != q) keywordsSeen.push_back(q);
        }
        return keywordsSeen;
    }

    // The run's pacing, change alert and confirmation; the addresses come from Build().
    SearchRunSettings runSettings;
    TempDir dir;
    RankStore store{dir.path()};
    MemoryKeywordView keywordView;
    TRunState state;
    KeywordList keywords{store, keywordView, state};
    ListedSearchOptions options{keywords, keywordView};
    CollectedList list;
    MemorySearchRunView view;
    StampingBrowserCookies browser;
    std::function<void()> onPump;
    // The window's host: its stop request is the run's, as the window's and the CLI's are.
    FunctionRunHost host{[this] {
                             if (onPump) onPump();
                         },
                         [this] { return state.Searching && state.StopRequested; }};
    RankRecorder recorder{store, state, options};
    HookedRecorder hooked{recorder};
    FetcherOptions fetchOptions; // set before Serve()
    AutoSearchScheduler scheduler;
    std::unique_ptr<FakeMarket> market;
    std::unique_ptr<Fetcher> fetcher;
    std::unique_ptr<SearchRun> run;
};

} // namespace sorvex::test
