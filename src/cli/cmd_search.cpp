// sorvex-cli search: the start button without a window. The search page is held in
// memory, set from the options; rows, summaries and reminders go to stdout as JSON Lines
// and the status line to stderr. Ctrl-C is the stop button.
#include "cli/cli_context.h"
#include "cli/input_checks.h"
#include "cli/open_store.h"
#include "cli/search_box_options.h"
#include "core/alerts/alert_sender.h"
#include "core/alerts/keyword_alerts.h"
#include "core/parse/summary_panel.h"
#include "core/platform/settings.h"
#include "core/search/auto_search_scheduler.h"
#include "core/search/listed_search_options.h"
#include "core/search/search_run.h"
#include "core/search/search_run_view.h"
#include "core/search/search_session.h"
#include "core/search/status_line.h"
#include "core/store/rank_store.h"
#include "core/support/json_line.h"
#include "core/support/log.h"
#include "core/support/run_host.h"
#include "core/support/text.h"

#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <iostream>
#include <optional>

namespace sorvex::cli {

namespace {

struct SearchOptions {
    std::string user;
    std::string keyword;
    std::string pages = "最大值";
    bool allKeywords = false;
    SearchBoxOptions boxes;
    std::string bucket = "随机";
};

std::atomic<bool> stopSignalled{false};

// Ctrl-C before every page was read: the shell's code for an interrupted program.
constexpr int kStoppedExitCode = 130;

extern "C" void OnInterrupt(int) {
    stopSignalled = true;
    // A second Ctrl-C ends the program at once.
    std::signal(SIGINT, SIG_DFL);
}

std::string Number(double value) { return std::isfinite(value) ? FormatGeneral(value) : "0"; }

void PrintLine(const std::string& line) { std::cout << line << std::endl; }

class PrintedList final : public ResultListView {
public:
    void AddListRow(const TListRow& row) override {
        JsonLine fields;
        fields.Add("KeyWord", row.KeyWord)
            .Add("PageIdx", row.PageIdx)
            .Add("GoodIdx", row.GoodIdx)
            .Add("GoodName", row.GoodName)
            .Raw("Price", Number(row.Price))
            .Add("SaleCount", row.SaleCount)
            .Add("Address", row.Address)
            .Add("GoodId", row.GoodId)
            .Add("GoodUrl", row.GoodUrl)
            .Add("UserName", row.UserName)
            .Raw("PrevGoodIdx", row.PrevGoodIdx ? std::to_string(*row.PrevGoodIdx) : "null");
        PrintLine(JsonLine().Raw("row", fields.Str()).Str());
    }
    void ClearList() override {}
};

// {"PagesRead": N, "PagesFailed": [..], "Stopped": false}, and "PageReasons" when a
// failed page has a reason beyond "读取失败": {"2": "页码不符"}.
std::string OutcomeJson(const KeywordOutcome& outcome) {
    JsonLine line;
    line.Add("PagesRead", outcome.PagesRead)
        .Add("PagesFailed", outcome.PagesFailed)
        .Add("Stopped", outcome.Stopped);
    if (!outcome.PageReasons.empty()) {
        JsonLine reasons;
        for (const auto& [page, reason] : outcome.PageReasons)
            reasons.Add(std::to_string(page), reason);
        line.Raw("PageReasons", reasons.Str());
    }
    if (outcome.Blocked) line.Add("Blocked", true);
    if (outcome.RecordFailed) line.Add("RecordError", outcome.RecordError);
    return line.Str();
}

// A rank of the summary: null when none of the seller's goods was found, never 0.
std::string RankJson(const TCountInfo& c, std::uint32_t rank) {
    return c.HighTop == 0 ? "null" : std::to_string(rank);
}

class PrintedRunView final : public MemorySearchRunView {
public:
    void ShowSummary(const TCountInfo& c, const TLinkInfo& l,
                     const KeywordOutcome& outcome) override {
        failed = failed || outcome.Failed();
        if (outcome.Blocked) blocked = outcome;
        JsonLine count;
        count.Add("KeyWord", c.KeyWord)
            .Add("OwnCount", std::int64_t{c.OwnCount})
            .Add("AllCount", std::int64_t{c.AllCount})
            .Add("LowPriceSale", std::int64_t{c.LowPriceSale})
            .Raw("LowTop", RankJson(c, c.LowTop))
            .Add("OwnSale", static_cast<std::int64_t>(c.OwnSale))
            .Add("AllSale", static_cast<std::int64_t>(c.AllSale))
            .Add("HighPriceSale", std::int64_t{c.HighPriceSale})
            .Raw("SalePercent", Number(c.SalePercent))
            .Raw("HighPrice", Number(c.HighPrice))
            .Raw("CountPercent", Number(c.CountPercent))
            .Raw("LowPrice", Number(c.LowPrice))
            .Raw("TopSalePercent", Number(c.TopSalePercent))
            .Raw("TopSalePrice", Number(c.TopSalePrice))
            .Raw("HighTop", RankJson(c, c.HighTop))
            .Add("OwnTopSale", std::int64_t{c.OwnTopSale})
            .Add("AllTopSale", std::int64_t{c.AllTopSale})
            .Add("BucketID", c.BucketID)
            .Add("BucketCell", c.BucketCell);
        JsonLine links;
        links.Add("KeyWord", l.KeyWord)
            .Add("OwnCount", l.OwnCount)
            .Add("AllCount", l.AllCount)
            .Add("LowPriceSale", l.LowPriceSale)
            .Add("LowTop", l.LowTop)
            .Add("OwnSale", l.OwnSale)
            .Add("AllSale", l.AllSale)
            .Add("HighPriceSale", l.HighPriceSale)
            .Add("SalePercent", l.SalePercent)
            .Add("HighPrice", l.HighPrice)
            .Add("CountPercent", l.CountPercent)
            .Add("LowPrice", l.LowPrice)
            .Add("TopSalePercent", l.TopSalePercent)
            .Add("TopSalePrice", l.TopSalePrice)
            .Add("HighTop", l.HighTop)
            .Add("OwnTopSale", l.OwnTopSale)
            .Add("AllTopSale", l.AllTopSale);
        PrintLine(JsonLine()
                      .Raw("summary", count.Str())
                      .Raw("links", links.Str())
                      .Raw("outcome", OutcomeJson(outcome))
                      .Str());
    }
    void ShowDropped(bool compared, bool, const std::vector<TRankMove>& dropped) override {
        if (!compared) return; // nothing was compared after an incomplete search
        std::vector<JsonLine> list;
        for (const auto& move : dropped)
            list.push_back(JsonLine().Add("GoodId", move.GoodId).Add("PrevGoodIdx", move.PrevGoodIdx));
        PrintLine(JsonLine().Add("dropped", list).Str());
    }
    void ShowConfirmation(const TConfirmation& c) override {
        PrintLine(JsonLine()
                      .Raw("confirmation", JsonLine()
                                               .Add("KeyWord", c.KeyWord)
                                               .Add("Checked", c.Checked)
                                               .Add("Confirmed", c.Confirmed)
                                               .Str())
                      .Str());
    }
    void ShowStopped(const KeywordOutcome& outcome) override {
        failed = failed || outcome.Failed();
        stopped = true;
        PrintLine(JsonLine()
                      .Raw("stopped", JsonLine()
                                          .Add("KeyWord", outcome.KeyWord)
                                          .Raw("outcome", OutcomeJson(outcome))
                                          .Str())
                      .Str());
    }
    // The session's log puts "database error: <message>" on stderr.
    void ShowRunError(std::string_view) override { failed = true; }

    bool failed = false;  // a page was not read or sightings were lost
    std::optional<KeywordOutcome> blocked; // the keyword a sign-in or verification page ended
    bool stopped = false; // Ctrl-C ended a keyword's paging
    void ShowReminder(std::string_view title, std::string_view text, int, int) override {
        PrintLine(JsonLine()
                      .Raw("reminder", JsonLine().Add("title", title).Add("text", text).Str())
                      .Str());
    }
};

// The window's message loop in miniature: tmr1's ticks go to stderr, and Ctrl-C
// presses the stop button.
class CliHost final : public RunHost {
public:
    // Ctrl-C ends a transfer or a pacing wait at once, not only at the next page.
    bool StopRequested() const override {
        return state != nullptr && state->Searching && state->StopRequested;
    }
    void pump() override {
        if (stopSignalled && !stopPressed_ && session != nullptr) {
            stopPressed_ = true;
            session->StopSearch();
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= nextTick_) Tick();
    }
    void Tick() {
        const auto tick = StatusTimerTick(status, *state, NowDateTime());
        std::cerr << tick.StatusText << std::endl;
        nextTick_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(tick.TimerInterval);
    }

    SearchSession* session = nullptr;
    const TRunState* state = nullptr;
    TStatusLine status;

private:
    bool stopPressed_ = false;
    std::chrono::steady_clock::time_point nextTick_ =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
};

void Search(CliContext& context, const SearchOptions& options) {
    CheckPairTexts(options.user, options.keyword, options.pages);
    RequireUtf8Text(options.boxes.loc, "--loc"); // both are stored with each sighting
    RequireUtf8Text(options.boxes.category, "--category");
    const std::string dir = context.ProgramDirectory();
    const Settings settings = LoadSettings(dir);
    RankStore store(dir);
    TRunState state;
    state.ShowAll = false;
    MemoryKeywordView keywordView;
    KeywordList keywords(store, keywordView, state);
    ListedSearchOptions searchOptions(keywords, keywordView);
    PrintedList list;
    PrintedRunView view;
    CliHost host;
    host.state = &state;
    AutoSearchScheduler scheduler;
    SearchSession session({dir, settings, state, store, keywords, keywordView, searchOptions, list,
                           view, host, scheduler});
    host.session = &session;

    // One search per program directory at a time; a second one waits its turn (before
    // opening the store, so that two first runs do not both create the file).
    const bool locked = session.ReserveLock(SearchSession::LockWait::Wait, [&dir] {
        std::cerr << "another search is running in " << dir << "; waiting for it to end"
                  << std::endl;
    });
    if (!locked) {
        // The log has put the reason ("search lock: cannot open ...") on stderr; a search
        // that did not run is no success for whoever scheduled it.
        std::cerr << "search not started: the search lock of " << dir << " cannot be used"
                  << std::endl;
        context.exitCode = 1;
        return;
    }
    OpenStoreOrThrow(store);

    keywords.LoadKeywordList();
    // Trimmed as the save trims them: after the save the boxes select the saved pair, where
    // an untrimmed text would leave them on the first monitored IM name and keyword.
    keywordView.wangWang.SetText(Trim(options.user));
    keywordView.keyWord.SetText(Trim(options.keyword));
    keywordView.maxPage.SetText(options.pages);
    keywordView.allWangWang = options.boxes.allUsers;
    options.boxes.ApplyTo(searchOptions.values, state);

    view.searchAll = options.allKeywords;
    view.bucketBox = options.bucket;

    // Alerts go out on their own thread after each keyword's commit; a failure is logged
    // (and so shown on stderr), never a reason to stop the run.
    AlertSender alertSender([](const std::string& message) { LogWarn(message); });
    KeywordAlerts alerts(store, alertSender, settings.AlertChannels,
                         TAlertRules::FromSettings(settings));
    session.Run().SetKeywordObserver(&alerts);

    stopSignalled = false;
    std::signal(SIGINT, OnInterrupt);
    const SearchSession::Start started = session.StartSearch();
    // The alerts still on their way: each send is bounded by its time limit, and a Ctrl-C
    // (again, if one stopped the run) gives up the rest, naming what was not sent.
    stopSignalled = false;
    std::signal(SIGINT, OnInterrupt);
    bool alertsGivenUp = false;
    if (!alertSender.WaitUnless([] { return stopSignalled.load(); })) {
        // Warnings: on stderr and in the directory's log.
        for (const auto& unsent : alertSender.Abandon()) {
            alertsGivenUp = true;
            LogWarn(UnsentAlertText(unsent));
        }
    }
    std::signal(SIGINT, SIG_DFL);
    host.Tick();

    if (view.blocked) {
        const auto& pages = view.blocked->PagesFailed;
        std::cerr << "blocked: " << kBlockedText << ": the marketplace answered page "
                  << (pages.empty() ? 0 : pages.back()) << " of \"" << view.blocked->KeyWord
                  << "\" with a sign-in or verification page; no further keyword was searched. "
                     "Open the marketplace in the browser, sign in or pass the check, then "
                     "同步浏览器结果 (or export the browser's cookies again) and search again."
                  << std::endl;
    }
    if (started != SearchSession::Start::Started) {
        // The lock reserved above is the run's, so this is not expected; never a success.
        context.exitCode = 1;
    } else if (!keywordView.errors.empty()) {
        for (const auto& message : keywordView.errors) std::cerr << message << '\n';
        context.exitCode = 2;
    } else if (view.failed || !state.UnlistedKeyWord.empty()) {
        // A page or its sightings lost, or keywords left unsearched.
        context.exitCode = 1;
    } else if (view.stopped || state.RunStopped || alertsGivenUp) {
        context.exitCode = kStoppedExitCode;
    }
}

} // namespace

void RegisterSearchCommand(CLI::App& app, CliContext& context) {
    auto* cmd = app.add_subcommand("search", "Search like the start button; Ctrl-C stops");
    auto o = std::make_shared<SearchOptions>();
    cmd->add_option("--user", o->user, "IM name (the IM-name box)")->required();
    cmd->add_option("--keyword", o->keyword, "Keyword (the keyword box)")->required();
    cmd->add_option("--pages", o->pages, "Max-pages box text (default 最大值)");
    cmd->add_flag("--all-keywords", o->allKeywords, "采集全部关键字");
    o->boxes.Register(*cmd);
    cmd->add_option("--bucket", o->bucket, "Bucket box text (default 随机)");
    cmd->callback([&context, o] { Search(context, *o); });
}

} // namespace sorvex::cli
