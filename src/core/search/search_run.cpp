#include "core/search/search_run.h"

#include "core/history/shelf_explain.h"
#include "core/history/sqlite_keyword_store.h"
#include "core/net/fetcher.h"
#include "core/parse/entry_owner.h"
#include "core/parse/gate_page.h"
#include "core/search/auto_search_scheduler.h"
#include "core/search/bucket_choice.h"
#include "core/search/keyword_list.h"
#include "core/search/search_run_view.h"
#include "core/search/search_url.h"
#include "core/store/rank_store.h"
#include "core/store/shelf_store.h"
#include "core/support/errors.h"
#include "core/support/log.h"
#include "core/support/text.h"

#include <algorithm>
#include <chrono>

namespace sorvex {
namespace {

using Clock = std::chrono::steady_clock;

// Keyword searches whose shelf rows one pruning step removes at most: one more keyword
// search is written per step, so a backlog (a shorter Days) melts away a little each time.
constexpr int kShelfRunsPerPruneStep = 4;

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

SearchRun::SearchRun(SearchRunParts parts, SearchRunSettings settings, KeywordStore* keywordStore)
    : parts_(parts), settings_(std::move(settings)),
      ownStore_(keywordStore ? nullptr : std::make_unique<SqliteKeywordStore>(parts.store)),
      written_(keywordStore ? *keywordStore : *ownStore_) {
    parser_ = std::make_unique<PageParser>(static_cast<PageParserHost&>(*this), count_, link_,
                                           static_cast<EntryRecorder&>(*this));
}

void SearchRun::MarkedList::AddListRow(const TListRow& row) {
    if (run_.confirming_) return;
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
    if (!written_.KeywordOpen()) return;
    if (settings_.keepShelf) shelf_.Add(info);
    parts_.recorder.RecordEntry(info);
}

void SearchRun::RecordingFailed(const std::string& message) {
    // Rolls back what the database has not already rolled back itself (a full disk does).
    written_.RollbackKeyword();
    auto& outcome = Outcome();
    if (!outcome.RecordFailed) {
        outcome.RecordFailed = true;
        outcome.RecordError = message;
        parts_.view.ShowRunError(message);
    }
}

std::int32_t SearchRun::PagesSearched() {
    // The pages this keyword has (read or failed), not the limit: a keyword of one page
    // was never shown "in the first 100 pages".
    const auto& outcome = Outcome();
    const auto pages = outcome.PagesRead + static_cast<std::int32_t>(outcome.PagesFailed.size());
    return pages > 0 ? pages : parts_.state.PageLimit;
}

std::string SearchRun::ReminderText(const std::string& keyword, std::uint32_t ownCount,
                                    std::int32_t pages) {
    const std::string where =
        pages == 1 ? std::string("在第1页") : "在前" + std::to_string(pages) + "页";
    return "亲，搜索“" + keyword + "”您有" + std::to_string(ownCount) + "款宝贝" + where +
           "被展示，您可以添加其它的关键词试试！";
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
        bool blocked = false;
        bool pageRead = false;
        for (const auto& outcome : state.Outcomes) {
            blocked = blocked || outcome.Blocked;
            pageRead = pageRead || outcome.PagesRead > 0;
        }
        parts_.scheduler.RunEnded(blocked, pageRead);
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
    if (!parts_.fetcher.OffMarketHost().empty()) {
        LogWarn("home page not read: " + parts_.fetcher.PageFailure());
    }
    count_.KeyWord = state.RunKeyWord;
    if (parts_.options.ShowPeers()) parts_.list.ClearList();

    state.Outcomes.emplace_back();
    Outcome().KeyWord = state.RunKeyWord;
    // The previous complete run is read before this keyword's rows exist.
    keywordStart_ = NowDateTime();
    pagingDone_ = false;
    parser_->StartKeyword();
    changes_.Start(written_, state.RunUserName, state.RunKeyWord, parts_.options.SearchTypeIndex(),
                   keywordStart_);
    ReadKeywordPages();
    const std::int64_t runIdx = StoreKeyword(KeywordLog());
    shownRun_ = runIdx;
    if (settings_.confirmChanges && settings_.rankDropAlert > 0 && !state.StopRequested &&
        Outcome().Complete() && runIdx != 0) {
        ConfirmChanges(runIdx);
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
    if (Outcome().Blocked) {
        // The seller has something to do before any search can read a page again.
        parts_.view.ShowReminder(kBlockedTitle, BlockedReminderText(state.RunKeyWord), 0,
                                 kReminderKind);
    } else {
        parts_.view.ShowReminder(kReminderTitle,
                                 ReminderText(state.RunKeyWord, count_.OwnCount, PagesSearched()) +
                                     IncompleteNote(Outcome()),
                                 0, kReminderKind);
    }
    ShowRankChanges(Outcome().Complete());
    if (observer_ != nullptr) observer_->KeywordDone({KeywordLog(), Outcome(), changes_, shownRun_});
    // A blocked session is not asked for the next keywords.
    return !Outcome().Blocked;
}

std::int64_t SearchRun::StoreKeyword(TSearchRunLog log) {
    std::int64_t idx = 0;
    if (written_.KeywordOpen()) {
        try {
            // In the keyword's transaction: the log row exists exactly when its sightings do,
            // and so do its shelf rows.
            idx = written_.WriteRun(log);
            if (SqliteDb* shelf = written_.ShelfFile(); shelf != nullptr && settings_.keepShelf)
                WriteShelf(*shelf, idx, log.StartTime, shelf_.Entries());
        } catch (const DbError& e) {
            RecordingFailed(e.what());
        }
    }
    if (written_.KeywordOpen()) {
        try {
            written_.CommitKeyword();
        } catch (const DbError& e) {
            // A commit that failed (the file locked too long, the disk full) loses the
            // keyword's sightings: say so, and leave no transaction open behind it.
            RecordingFailed(e.what());
        }
    }

    if (Outcome().RecordFailed) {
        idx = 0;
        // A keyword rolled back still logs that it ran, in a transaction of its own.
        try {
            log.RecordFailed = true;
            written_.WriteRun(log);
        } catch (const DbError&) {
            // The store refuses writes altogether; the failure itself was reported.
        }
    }
    PruneShelfStep();
    return idx;
}

void SearchRun::PruneShelfStep() {
    if (!settings_.keepShelf || settings_.shelfDays <= 0) return;
    SqliteDb* shelf = written_.ShelfFile();
    if (shelf == nullptr) return; // no shelf kept here, or the store never opened
    try {
        PruneShelf(*shelf, NowDateTime() - settings_.shelfDays, kShelfRunsPerPruneStep);
    } catch (const DbError& e) {
        // The next keyword search tries again; the searches themselves are not affected.
        LogWarn(std::string("shelf not pruned: ") + e.what());
    }
}

void SearchRun::ReadKeywordPages() {
    shelf_.Start();
    written_.BeginKeyword();
    try {
        NextUrl();
        pump();
    } catch (...) {
        // A pumped handler that fails here ends the run; the keyword's transaction must not
        // stay open for every later run's begin to trip over.
        written_.RollbackKeyword();
        throw;
    }
    try {
        PageLoop();
    } catch (const std::exception& e) {
        // The keyword's sightings go; the run goes on with its summary and reminder.
        RecordingFailed(e.what());
    }
}

void SearchRun::ConfirmChanges(std::int64_t firstRun) {
    auto& state = parts_.state;
    const auto goods = changes_.AlarmingGoods(state.PageLimit, settings_.rankDropAlert);
    if (goods.empty()) return;

    // The keyword's list, summary and outcome stay those of its first search.
    const TCountInfo count = count_;
    const TLinkInfo link = link_;
    const TDateTime firstStart = keywordStart_;
    const bool firstPagingDone = pagingDone_;
    state.Outcomes.emplace_back();
    Outcome().KeyWord = state.RunKeyWord;
    Finally restore([&] {
        state.Outcomes.pop_back();
        count_ = count;
        link_ = link;
        keywordStart_ = firstStart;
        pagingDone_ = firstPagingDone;
        confirming_ = false;
    });
    confirming_ = true;
    changes_.StartConfirming(goods);
    ResetSummary(count_, link_, "");
    count_.KeyWord = state.RunKeyWord;
    state.RunGoodCount = 0;
    state.CurPage = 0;
    // The second search reads the same pages again: they are not pages served twice.
    parser_->StartKeyword();
    keywordStart_ = NowDateTime();
    LogInfo("searching \"" + state.RunKeyWord + "\" again to confirm a drop-out or fall");

    // The same paging as the first search, its home page aside; the pacing after the
    // first search's last page has already been waited.
    ReadKeywordPages();

    TSearchRunLog log = KeywordLog();
    // A search that did not read every page (or lost its sightings) can bear nothing out.
    if (!log.Complete()) changes_.ConfirmNothing();
    TConfirmation confirmation{state.RunKeyWord, goods,
                               changes_.AlarmingGoods(state.PageLimit, settings_.rankDropAlert)};
    log.ConfirmsRun = firstRun;
    // Only a first search borne out in every change is trusted as it stands; otherwise the
    // confirming search takes its place as the previous run and in the trend (it holds the
    // confirmed changes too).
    log.Confirmed = confirmation.Confirmed.size() == goods.size();
    if (const std::int64_t idx = StoreKeyword(log); idx != 0) shownRun_ = idx;
    if (confirmation.Confirmed.size() < goods.size()) {
        LogInfo("\"" + state.RunKeyWord +
                "\": " + std::to_string(goods.size() - confirmation.Confirmed.size()) +
                " change(s) not confirmed by the second search (未证实); not alerted");
    }
    if (!state.StopRequested) parts_.view.ShowConfirmation(confirmation);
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
    log.Blocked = outcome.Blocked;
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
    const auto falls = changes_.Falls(settings_.rankDropAlert);
    std::string text = ChangeAlertText(state.RunKeyWord, state.PageLimit, dropped, falls);
    if (text.empty()) return;
    // Why they moved, from the shelf of this run and the previous one, when it kept both.
    std::vector<TRankMove> moves = falls;
    moves.insert(moves.end(), dropped.begin(), dropped.end());
    SqliteDb* shelf = written_.ShelfFile();
    const std::string reasons =
        shelf == nullptr ? std::string()
                         : ReasonsLineOfRun(*shelf, *changes_.PreviousRun(), shownRun_, moves);
    if (!reasons.empty()) text += "\n" + reasons;
    parts_.view.ShowReminder(kChangeAlertTitle, text, 0, kReminderKind);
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

void SearchRun::PageFailed(const std::string& page) {
    const auto& state = parts_.state;
    auto& outcome = Outcome();
    outcome.PagesFailed.push_back(state.CurPage);
    std::string why = parts_.fetcher.PageFailure();
    std::string reason; // the window's words, when they say more than "读取失败"
    if (!why.empty()) {
        if (!parts_.fetcher.OffMarketHost().empty())
            reason = OffMarketText(parts_.fetcher.OffMarketHost());
    } else if (page.empty()) {
        why = "empty answer";
    } else {
        const PageCheck& check = parser_->LastCheck();
        why = check.detail.empty() ? "no page data in the page" : check.detail;
        switch (check.problem) {
        case PageProblem::OddPager:
        case PageProblem::OddShape:
            reason = kPageDataOddText;
            break;
        case PageProblem::WrongPage:
            reason = kWrongPageText;
            break;
        case PageProblem::Repeated:
            reason = RepeatedPageText(check.repeatedPage);
            break;
        case PageProblem::None:
        case PageProblem::NoPageData:
            break;
        }
    }
    if (!reason.empty()) outcome.PageReasons[state.CurPage] = reason;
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
            if (const PageGate gate = GateOfPage(page); gate != PageGate::None) {
                // Every further request of this session would meet the same gate, and a
                // session that keeps knocking gets held longer: the keyword ends here.
                Outcome().PagesFailed.push_back(state.CurPage);
                Outcome().Blocked = true;
                LogWarn("page " + std::to_string(state.CurPage) + " of \"" + state.RunKeyWord +
                        "\" not read: the marketplace asks to " +
                        (gate == PageGate::Login ? "sign in" : "pass a verification check"));
                break;
            }
            PageFailed(page);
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
    pagingDone_ = !morePages() || Outcome().Blocked;
}

} // namespace sorvex
