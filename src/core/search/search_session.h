// One search session of a program directory, made the same way for the window and for
// sorvex-cli: the browser's cookies, the fetcher, the recorder and the search run over the
// caller's views, the directory's search lock around every run, and the log's trace of it.
// The window and the CLI only adapt it: they set the boxes, press its buttons and show
// what its views are told.
#pragma once

#include "core/platform/file_lock.h"
#include "core/search/search_run_view.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorvex {

class AutoSearchScheduler;
class BrowserCookies;
class Fetcher;
class KeywordList;
class KeywordView;
class EntryRecorder;
class KeywordStore;
class RankStore;
class ResultListView;
class RunHost;
class SearchOptionsView;
class SearchRun;
struct Settings;
struct TRunState;

// What the caller owns and the session works with for its whole life.
struct SearchSessionParts {
    std::string programDir; // with a trailing separator
    const Settings& settings;
    TRunState& state;
    RankStore& store;
    KeywordList& keywords;
    KeywordView& keywordView;
    const SearchOptionsView& options;
    ResultListView& list;
    SearchRunView& view;
    RunHost& host;
    AutoSearchScheduler& scheduler;
};

// What the window shows when another search of its directory holds the lock.
inline constexpr const char* kSearchBusyText = "另一个搜索正在使用此目录，本次搜索未开始";
inline constexpr const char* kAutoSearchBusyText = "另一个搜索正在使用此目录，本次自动搜索已跳过";
// What the window shows when the lock file cannot be opened or locked at all; the reason
// follows the text.
inline constexpr const char* kSearchLockFailedText = "无法使用搜索锁文件，本次搜索未开始：";
inline constexpr const char* kAutoSearchLockFailedText = "无法使用搜索锁文件，本次自动搜索未运行：";

// The file whose lock a search of the directory holds ("ZoroVuzV3.db.search-lock").
std::string SearchLockPath(const std::string& programDir);

// The directory's search lock for work that must not run beside a search, such as a
// deletion, which rewrites the file under the run's recording connection. Nothing while a
// search holds it or when the lock file cannot be opened (failure, when given, says
// which); a search that starts meanwhile finds the directory busy as with another search.
std::optional<FileLock> TryLockOutSearches(const std::string& programDir,
                                           FileLockFailure* failure = nullptr);

class SearchSession {
public:
    // Started: the start went to the run (which refuses a second start silently).
    // Busy: another search of this directory holds the lock; nothing was started.
    // LockFailed: the lock file could not be opened or locked (LockError says why);
    // nothing was started either, since nothing keeps another search out.
    enum class Start { Started, Busy, LockFailed };
    enum class LockWait { Refuse, Wait };

    // Keywords are written to keywordStore (which outlives the session), or to the ranking
    // file of parts.store when null.
    explicit SearchSession(SearchSessionParts parts, KeywordStore* keywordStore = nullptr);
    ~SearchSession();
    SearchSession(const SearchSession&) = delete;
    SearchSession& operator=(const SearchSession&) = delete;

    // Takes the directory's search lock ahead of the next run, which then keeps it until it
    // ends. With Wait, onWaiting is called once before a wait for another search's end;
    // false for Refuse while another search holds it, and whenever the lock file cannot be
    // opened or locked (then LockError says what failed). The CLI takes it before it opens
    // the store, so that two first searches do not both create the file.
    bool ReserveLock(LockWait wait, const std::function<void()>& onWaiting = {});
    // What failed at the last lock that was refused for a reason other than another search;
    // empty when another search held it.
    const std::string& LockError() const { return lockError_; }

    // The start button, under the lock (taken here without waiting unless reserved).
    Start StartSearch();
    // The automatic-search timer's tick: a run like the button, unless one is going.
    Start AutoSearchTick();
    // The stop button.
    void StopSearch();

    // The run itself; a listener for each keyword's end (the alerts) is set on it with
    // SetKeywordObserver, and is told after the keyword's commit.
    SearchRun& Run() { return *run_; }
    // The bucket sync's fetcher: the browser's cookies, never the run's.
    Fetcher& SyncFetcher() { return *syncFetcher_; }
    BrowserCookies& Browser() { return *browser_; }

private:
    // Passes every view call on to the caller's view, tracing keywords and storage
    // failures in the log.
    class TracedView final : public SearchRunView {
    public:
        explicit TracedView(SearchSession& session) : session_(session) {}
        bool AllKeyWordsTicked() const override;
        std::string BucketBoxText() const override;
        void SetControlEnabled(RunControl control, bool enabled) override;
        void ShowSummary(const TCountInfo& count, const TLinkInfo& link,
                         const KeywordOutcome& outcome) override;
        void ShowStopped(const KeywordOutcome& outcome) override;
        void ShowRunError(std::string_view message) override;
        void ShowReminder(std::string_view title, std::string_view text, int tag,
                          int kind) override;
        void ShowAutoSearchMinutes(int minutes) override;
        void ShowDropped(bool compared, bool hadPreviousRun,
                         const std::vector<TRankMove>& dropped) override;
        void ShowConfirmation(const TConfirmation& confirmation) override;

    private:
        SearchSession& session_;
    };

    // Runs start (the run's button or tick) holding the lock, tracing the run's start and end.
    Start RunLocked(const char* how, const std::function<void()>& start);
    void KeywordFinished(const KeywordOutcome& outcome);

    SearchSessionParts parts_;
    TracedView traced_{*this};
    std::unique_ptr<BrowserCookies> browser_;
    std::unique_ptr<Fetcher> fetcher_;
    std::unique_ptr<Fetcher> syncFetcher_;
    std::unique_ptr<KeywordStore> ownStore_;
    std::unique_ptr<EntryRecorder> recorder_;
    std::unique_ptr<SearchRun> run_;
    std::optional<FileLock> lock_;
    std::string lockError_;
};

// The log's line for a keyword: "keyword "x": 3 pages read, complete" and what it lost.
std::string KeywordLogText(const KeywordOutcome& outcome);

} // namespace sorvex
