#include "core/search/search_session.h"

#include "core/history/sqlite_keyword_store.h"
#include "core/net/browser_cookies.h"
#include "core/net/fetcher.h"
#include "core/parse/page_parser_host.h"
#include "core/platform/program_dir.h"
#include "core/platform/settings.h"
#include "core/search/auto_search_scheduler.h"
#include "core/search/keyword_view.h"
#include "core/search/search_run.h"
#include "core/store/rank_store.h"
#include "core/support/log.h"

namespace sorvex {

std::string SearchLockPath(const std::string& programDir) {
    return JoinPath(programDir, std::string(RankStore::kFileName) + ".search-lock");
}

std::optional<FileLock> TryLockOutSearches(const std::string& programDir,
                                           FileLockFailure* failure) {
    return FileLock::TryLock(SearchLockPath(programDir), failure);
}

std::string KeywordLogText(const KeywordOutcome& outcome) {
    std::string text = "keyword \"" + outcome.KeyWord + "\": " + std::to_string(outcome.PagesRead) +
                       " page(s) read";
    if (!outcome.PagesFailed.empty()) {
        text += ", page(s) not read:";
        for (const auto page : outcome.PagesFailed)
            text += " " + std::to_string(page);
    }
    if (outcome.Blocked) text += ", blocked by a sign-in or verification page";
    if (outcome.Stopped) text += ", stopped";
    if (outcome.RecordFailed) text += ", sightings not stored: " + outcome.RecordError;
    if (outcome.Complete()) text += ", complete";
    return text;
}

SearchSession::SearchSession(SearchSessionParts parts, KeywordStore* keywordStore)
    : parts_(std::move(parts)) {
    const Settings& settings = parts_.settings;
    browser_ = MakeSystemBrowserCookies(settings);
    fetcher_ =
        std::make_unique<Fetcher>(parts_.host, *browser_, FetcherOptions::FromSettings(settings));
    syncFetcher_ =
        std::make_unique<Fetcher>(parts_.host, *browser_, FetcherOptions::FromSettings(settings));
    if (keywordStore == nullptr) {
        ownStore_ = std::make_unique<SqliteKeywordStore>(parts_.store);
        keywordStore = ownStore_.get();
    }
    recorder_ = keywordStore->MakeRecorder(parts_.state, parts_.options);
    run_ = std::make_unique<SearchRun>(
        SearchRunParts{parts_.state, parts_.store, parts_.keywords, parts_.keywordView,
                       parts_.options, parts_.list, traced_, *fetcher_, *recorder_, parts_.host,
                       parts_.scheduler},
        SearchRunSettings{settings.SearchHost, settings.HomeUrl, settings.PageIntervalMs,
                          settings.RankDrop, settings.ConfirmChanges, settings.KeepShelf,
                          settings.ShelfDays},
        keywordStore);
}

SearchSession::~SearchSession() = default;

bool SearchSession::ReserveLock(LockWait wait, const std::function<void()>& onWaiting) {
    if (lock_) return true;
    const std::string path = SearchLockPath(parts_.programDir);
    FileLockFailure failure;
    lock_ = FileLock::TryLock(path, &failure);
    lockError_.clear();
    if (lock_) return true;
    if (failure.HeldElsewhere && wait == LockWait::Wait) {
        LogInfo("another search of " + parts_.programDir + " is running; waiting for it to end");
        if (onWaiting) onWaiting();
        lock_ = FileLock::Lock(path, &failure);
        if (lock_) return true;
    }
    // A lock file that cannot be opened keeps no other search out: no search runs without
    // it, and the reason is told rather than passed for another search.
    if (!failure.HeldElsewhere) {
        lockError_ = failure.Reason;
        LogError("search lock: " + lockError_);
    }
    return false;
}

SearchSession::Start SearchSession::RunLocked(const char* how, const std::function<void()>& start) {
    // A start while a run is going (a pumped click or tick) is the run's to refuse; the lock
    // is already this run's.
    if (parts_.state.Searching) {
        start();
        return Start::Started;
    }
    if (!ReserveLock(LockWait::Refuse)) {
        if (!lockError_.empty()) return Start::LockFailed; // logged by ReserveLock
        LogWarn(std::string(how) + " not started: another search of " + parts_.programDir +
                " is running");
        return Start::Busy;
    }
    struct Release {
        std::optional<FileLock>& lock;
        ~Release() { lock.reset(); }
    } release{lock_};
    const std::string user = parts_.keywordView.UserNameBox().Text();
    LogInfo(std::string(how) + " started: IM name \"" + user + "\", keyword box \"" +
            parts_.keywordView.KeyWordBox().Text() + "\"");
    const TDateTime runStart = parts_.state.RunStartTime; // a run that happens sets it anew
    try {
        start();
    } catch (...) {
        // The error itself reaches the log where it is shown (the error box, the CLI's exit).
        LogWarn("search ended by an error");
        throw;
    }
    if (parts_.state.RunStartTime == runStart) {
        LogInfo("search not run: the boxes were refused");
        return Start::Started;
    }
    const auto& outcomes = run_->Outcomes();
    std::string text = "search ended: ";
    if (outcomes.empty()) {
        text += "no keyword searched";
    } else {
        bool complete = true;
        bool blocked = false;
        for (const auto& outcome : outcomes) {
            complete = complete && outcome.Complete();
            blocked = blocked || outcome.Blocked;
        }
        complete = complete && parts_.state.UnlistedKeyWord.empty();
        text += blocked                   ? "blocked (the marketplace asks to sign in or verify)"
                : parts_.state.RunStopped ? "stopped"
                : complete                ? "complete"
                                          : "incomplete";
        text += "; keywords:";
        for (const auto& outcome : outcomes)
            text += " \"" + outcome.KeyWord + "\"";
    }
    text += "; " + std::to_string(parts_.state.LastRunMs) + " ms";
    LogInfo(text);
    return Start::Started;
}

SearchSession::Start SearchSession::StartSearch() {
    return RunLocked("search", [this] { run_->Start(); });
}

SearchSession::Start SearchSession::AutoSearchTick() {
    return RunLocked("automatic search", [this] { run_->AutoSearchTick(); });
}

void SearchSession::StopSearch() {
    if (parts_.state.Searching) LogInfo("stop requested");
    run_->RequestStop();
}

void SearchSession::KeywordFinished(const KeywordOutcome& outcome) {
    const std::string text = KeywordLogText(outcome);
    if (outcome.Failed()) {
        LogWarn(text);
    } else {
        LogInfo(text);
    }
}

bool SearchSession::TracedView::AllKeyWordsTicked() const {
    return session_.parts_.view.AllKeyWordsTicked();
}

std::string SearchSession::TracedView::BucketBoxText() const {
    return session_.parts_.view.BucketBoxText();
}

void SearchSession::TracedView::SetControlEnabled(RunControl control, bool enabled) {
    session_.parts_.view.SetControlEnabled(control, enabled);
}

void SearchSession::TracedView::ShowSummary(const TCountInfo& count, const TLinkInfo& link,
                                            const KeywordOutcome& outcome) {
    session_.parts_.view.ShowSummary(count, link, outcome);
    session_.KeywordFinished(outcome);
}

void SearchSession::TracedView::ShowStopped(const KeywordOutcome& outcome) {
    session_.parts_.view.ShowStopped(outcome);
    session_.KeywordFinished(outcome);
}

void SearchSession::TracedView::ShowRunError(std::string_view message) {
    LogError("database error: " + std::string(message));
    session_.parts_.view.ShowRunError(message);
}

void SearchSession::TracedView::ShowReminder(std::string_view title, std::string_view text, int tag,
                                             int kind) {
    session_.parts_.view.ShowReminder(title, text, tag, kind);
}

void SearchSession::TracedView::ShowAutoSearchMinutes(int minutes) {
    session_.parts_.view.ShowAutoSearchMinutes(minutes);
}

void SearchSession::TracedView::ShowDropped(bool compared, bool hadPreviousRun,
                                            const std::vector<TRankMove>& dropped) {
    session_.parts_.view.ShowDropped(compared, hadPreviousRun, dropped);
}

void SearchSession::TracedView::ShowConfirmation(const TConfirmation& confirmation) {
    session_.parts_.view.ShowConfirmation(confirmation);
}

} // namespace sorvex
