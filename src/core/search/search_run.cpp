#include "core/search/search_run.h"

#include "core/net/fetcher.h"
#include "core/parse/entry_owner.h"
#include "core/search/auto_search_scheduler.h"
#include "core/search/bucket_choice.h"
#include "core/search/keyword_list.h"
#include "core/search/search_run_view.h"
#include "core/search/search_url.h"
#include "core/store/rank_store.h"
#include "core/support/errors.h"
#include "core/support/log.h"
#include "core/support/text.h"

#include <algorithm>
#include <chrono>

namespace sorvex {
namespace {

using Clock = std::chrono::steady_clock;

// The interval is the least the marketplace may see between two requests; on a busy
// machine the request itself can go out a few milliseconds later or earlier than our
// clock says (and a loaded server notes its arrival later), so the wait runs a little longer.
constexpr int kPacingMarginMs = 100;

long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Runs the end of the start button's handler however the run left it, so that a database
// error cannot leave the window "searching" with its controls switched off.
template <typename F> class Finally {
public:
    explicit Finally(F f) : f_(std::move(f)) {}
    ~Finally() { f_(); }
    Finally(const Finally&) = delete;
    Finally& operator=(const Finally&) = delete;

private:
    F f_;
};

} // namespace

SearchRun::SearchRun(SearchRunParts parts, SearchRunSettings settings)
    : parts_(parts), settings_(std::move(settings)) {
    parser_ = std::make_unique<PageParser>(static_cast<PageParserHost&>(*this), count_, link_,
                                           static_cast<EntryRecorder&>(*this));
}

void SearchRun::MarkedList::AddListRow(const TListRow& row) {
    TListRow marked = row;
    run_.changes_.MarkRow(marked);
    run_.parts_.list.AddListRow(marked);
}

void SearchRun::MarkedList::ClearList() {
    run_.parts_.list.ClearList();
}

SearchRun::~SearchRun() = default;

void SearchRun::pump() {
    parts_.host.pump();
}

void SearchRun::RecordEntry(const TGoodInfo& info) {
    // Noted first: the list row that follows is marked from it, stored or not.
    if (!info.GoodId.empty() && IsOwnEntry(info, parts_.state, parts_.options)) {
        changes_.NoteOwnEntry(info);
    }
    if (keyword_) parts_.recorder.RecordEntry(info);
}

void SearchRun::RecordingFailed(const std::string& message) {
    // Rolls back what SQLite has not already rolled back itself (a full disk does).
    keyword_.reset();
    auto& outcome = Outcome();
    if (!outcome.RecordFailed) {
        outcome.RecordFailed = true;
        outcome.RecordError = message;
        parts_.view.ShowRunError(message);
    }
}

std::string SearchRun::ReminderText(const std::string& keyword, std::uint32_t ownCount,
                                    std::int32_t pageLimit) {
    return "亲，搜索“" + keyword + "”您有" + std::to_string(ownCount) + "款宝贝在前" +
           std::to_string(pageLimit) + "页被展示，您可以添加其它的关键词试试！";
}

void SearchRun::SetRunControls(bool enabled) {
    for (const auto control :
         {RunControl::Start, RunControl::AllKeyWords, RunControl::AllWangWang, RunControl::SavePair,
          RunControl::DeletePair, RunControl::DownloadGoods, RunControl::PageLimit,
          RunControl::KeyWord, RunControl::UserName, RunControl::Category, RunControl::SearchType,
          RunControl::Location}) {
        parts_.view.SetControlEnabled(control, enabled);
    }
    parts_.view.SetControlEnabled(RunControl::Stop, !enabled);
}

void SearchRun::RequestStop() {
    auto& state = parts_.state;
    state.StopRequested = true;
    for (const auto control :
         {RunControl::Start, RunControl::PageLimit, RunControl::KeyWord, RunControl::UserName}) {
        parts_.view.SetControlEnabled(control, true);
    }
    parts_.view.SetControlEnabled(RunControl::Stop, false);
}

void SearchRun::AutoSearchTick() {
    if (AutoSearchScheduler::TickStartsRun(parts_.state.Searching)) Start();
}

void SearchRun::Start() {
    auto& state = parts_.state;
    // A second start while a run is going (a pumped click or tick) would reset the flags
    // of the run underneath it.
    if (state.Searching) return;
    parts_.fetcher.SharedCookies().Clear();
    // A pair the save refused (an empty box; the seller was told) is not searched.
    if (!parts_.keywords.SavePair()) return;
    state.StopRequested = false;
    parts_.scheduler.RunStarted();
    SetRunControls(false);
    state.RunStartTime = NowDateTime();
    const auto started = Clock::now();
    state.LastRunMs = 0;
    Finally end([&] {
        state.LastRunMs = MsSince(started);
        state.Searching = false;
        state.RunDone = true;
        SetRunControls(true);
        parts_.scheduler.RunEnded();
        state.RunEndTime = NowDateTime();
        parts_.view.ShowAutoSearchMinutes(parts_.scheduler.IntervalMinutes());
    });
    parts_.list.ClearList();
    RunSearch();
}

std::vector<std::string> SearchRun::KeywordLines() const {
    const bool allKeywords = parts_.view.AllKeyWordsTicked();
    const bool allUsers = parts_.keywordView.AllWangWangTicked();
    if (allKeywords && allUsers) return parts_.keywords.AllKeyWords();
    if (allKeywords) return parts_.keywordView.KeyWordBox().Items();
    return TextLines(parts_.keywordView.KeyWordBox().Text());
}

bool SearchRun::RunSearch() {
    auto& state = parts_.state;
    if (state.Searching) return false;
    state.Searching = true;
    state.Outcomes.clear();
    state.RunStopped = false;
    state.UnlistedKeyWord.clear();
    struct SearchingOff {
        TRunState& state;
        ~SearchingOff() { state.Searching = false; }
    } searchingOff{state};

    state.RequestBucket = ChooseBucket(parts_.view.BucketBoxText());
    state.RunUserName = Trim(parts_.keywordView.UserNameBox().Text());
    const auto lines = KeywordLines();
    state.RunKeyWordCount = static_cast<std::int32_t>(lines.size());
    state.RunKeyWordNo = 0;
    for (const auto& line : lines) {
        if (!SearchKeyword(line)) break;
    }
    return true;
}

bool SearchRun::SearchKeyword(const std::string& line) {
    auto& state = parts_.state;
    ResetSummary(count_, link_, "");
    pump();
    state.RunGoodCount = 0;
    state.CurPage = 0;
    state.PageLimit = 0;
    ++state.RunKeyWordNo;
    state.RunKeyWord = Trim(line);
    if (state.RunKeyWord.empty()) return true;
    if (state.StopRequested) {
        state.RunStopped = true;
        return false;
    }

    parts_.keywordView.UserNameBox().SetText(state.RunUserName);
    parts_.keywordView.KeyWordBox().SetText(state.RunKeyWord);
    parts_.keywords.KeyWordChosen();
    if (state.PageLimit == 0) {
        // The run ends here, as it always has; but it did not search what was asked.
        state.UnlistedKeyWord = state.RunKeyWord;
        LogWarn("keyword \"" + state.RunKeyWord +
                "\" is not in the keyword list: the run ends before it");
        return false;
    }

    parts_.fetcher.FetchText(settings_.homeUrl, "");
    count_.KeyWord = state.RunKeyWord;
    if (parts_.options.ShowPeers()) parts_.list.ClearList();

    state.Outcomes.emplace_back();
    Outcome().KeyWord = state.RunKeyWord;
    // The previous complete run is read before this keyword's rows exist.
    keywordStart_ = NowDateTime();
    pagingDone_ = false;
    changes_.Start(parts_.store.Recording(), state.RunUserName, state.RunKeyWord,
                   parts_.options.SearchTypeIndex(), keywordStart_);
    keyword_.emplace(parts_.store.Recording());
    try {
        NextUrl();
        pump();
    } catch (...) {
        // A pumped handler that fails here ends the run; the keyword's transaction must not
        // stay open for every later run's begin to trip over.
        keyword_.reset();
        throw;
    }
    try {
        PageLoop();
    } catch (const std::exception& e) {
        // The keyword's sightings go; the run goes on with its summary and reminder.
        RecordingFailed(e.what());
    }
    if (keyword_) {
        try {
            // In the keyword's transaction: the log row exists exactly when its sightings do.
            WriteSearchRun(parts_.store.Recording(), KeywordLog());
        } catch (const DbError& e) {
            RecordingFailed(e.what());
        }
    }
    if (keyword_) {
        try {
            keyword_->Commit();
            keyword_.reset();
        } catch (const DbError& e) {
            // A commit that failed (the file locked too long, the disk full) loses the
            // keyword's sightings: say so, and leave no transaction open behind it.
            RecordingFailed(e.what());
        }
    }

    if (Outcome().RecordFailed) {
        // A keyword rolled back still logs that it ran, in a transaction of its own.
        try {
            WriteSearchRun(parts_.store.Recording(), KeywordLog());
        } catch (const DbError&) {
            // The store refuses writes altogether; the failure itself was reported.
        }
    }

    pump();
    if (state.StopRequested) {
        // The run ends here without a summary; the keyword itself counts as stopped only
        // when pages of it were left unread.
        Outcome().Stopped = !pagingDone_;
        state.RunStopped = true;
        parts_.view.ShowStopped(Outcome());
        return false;
    }
    FinishSummary(count_);
    parts_.view.ShowSummary(count_, link_, Outcome());
    parts_.view.ShowReminder(kReminderTitle,
                             ReminderText(state.RunKeyWord, count_.OwnCount, state.PageLimit) +
                                 IncompleteNote(Outcome()),
                             0, kReminderKind);
    ShowRankChanges(Outcome().Complete());
    if (observer_ != nullptr) observer_->KeywordDone({KeywordLog(), Outcome(), changes_});
    return true;
}

TSearchRunLog SearchRun::KeywordLog() {
    const auto& state = parts_.state;
    TSearchRunLog log;
    log.StartTime = keywordStart_;
    log.EndTime = NowDateTime();
    log.UserName = state.RunUserName;
    log.KeyWord = state.RunKeyWord;
    log.SearchType = parts_.options.SearchTypeIndex();
    log.SortType = state.SortIndex;
    log.PageLimit = state.PageLimit;
    const KeywordOutcome& outcome = Outcome();
    log.PagesRead = outcome.PagesRead;
    log.PagesFailed = outcome.PagesFailed;
    // A stop that came after the last page was read ends the run, not the keyword's paging.
    log.Stopped = outcome.Stopped || (state.StopRequested && !pagingDone_);
    log.RecordFailed = outcome.RecordFailed;
    log.EntriesRead = static_cast<std::int32_t>(count_.AllCount);
    log.OwnCount = static_cast<std::int32_t>(count_.OwnCount);
    log.BestRank = static_cast<std::int32_t>(count_.HighTop);
    return log;
}

void SearchRun::ShowRankChanges(bool complete) {
    const auto& state = parts_.state;
    const auto dropped = complete ? changes_.Dropped(state.PageLimit) : std::vector<TRankMove>{};
    parts_.view.ShowDropped(complete, changes_.HadPreviousRun(), dropped);
    // Incomplete runs never raise an alert: an unread page is no fall.
    if (!complete || settings_.rankDropAlert <= 0) return;
    const std::string text = ChangeAlertText(state.RunKeyWord, state.PageLimit, dropped,
                                             changes_.Falls(settings_.rankDropAlert));
    if (!text.empty()) parts_.view.ShowReminder(kChangeAlertTitle, text, 0, kReminderKind);
}

void SearchRun::NextUrl() {
    SearchAddressContext context;
    context.host = settings_.searchHost;
    context.searchType = parts_.options.SearchTypeIndex();
    context.today = TodayDate();
    const bool listed =
        IndexOfText(parts_.keywords.AllKeyWords(), parts_.keywordView.KeyWordBox().Text()) >= 0;
    NextSearchUrl(parts_.state, context, listed);
}

void SearchRun::LogPageFailure(const std::string& page) const {
    const auto& state = parts_.state;
    std::string why = parts_.fetcher.PageFailure();
    if (why.empty()) why = page.empty() ? "empty answer" : "no page data in the page";
    LogWarn("page " + std::to_string(state.CurPage) + " of \"" + state.RunKeyWord +
            "\" not read: " + why);
}

void SearchRun::PageLoop() {
    auto& state = parts_.state;
    const auto morePages = [&] {
        return state.CurPage <= state.TotalPage && state.CurPage <= state.PageLimit &&
               !state.SearchUrl.empty();
    };
    pagingDone_ = false;
    while (morePages() && !state.StopRequested) {
        const auto t0 = Clock::now();
        pump();
        const std::string page = parts_.fetcher.FetchPage(state.SearchUrl);
        pump();
        // A stop ends the transfer at once; the page it cut short was never seen.
        if (page.empty() && state.StopRequested) break;
        bool read = false;
        try {
            read = parser_->ParsePage(page);
        } catch (const DbError& e) {
            // The recorder failed; the page itself was read to its end.
            read = true;
            RecordingFailed(e.what());
        }
        if (read) {
            ++Outcome().PagesRead;
        } else {
            Outcome().PagesFailed.push_back(state.CurPage);
            LogPageFailure(page);
        }
        NextUrl();
        pump();
        if (settings_.pageIntervalMs > 0) {
            // 64-bit: an interval near the int limit must not wrap into no wait at all.
            const std::int64_t left =
                std::int64_t{settings_.pageIntervalMs} + kPacingMarginMs - MsSince(t0);
            if (left > 0) WaitWithMessages(left, *this);
        }
    }
    pagingDone_ = !morePages();
}

} // namespace sorvex
