// The search run: the start and stop buttons and the walk over keywords and result pages.
// It runs synchronously on the window's thread and keeps the window alive through the
// host's pump(); the window program and sorvex-cli drive the very same object.
#pragma once

#include "core/history/keyword_observer.h"
#include "core/history/keyword_store.h"
#include "core/history/rank_changes.h"
#include "core/history/run_log.h"
#include "core/parse/page_parser.h"
#include "core/parse/page_parser_host.h"
#include "core/parse/search_summary.h"
#include "core/parse/shelf_entries.h"
#include "core/platform/settings.h"
#include "core/run/run_state.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorvex {

class AutoSearchScheduler;
class Fetcher;
class KeywordList;
class KeywordView;
class RankStore;
class SearchRunView;

struct SearchRunSettings {
    std::string searchHost = "s.taobao.com";        // host[:port] of the result pages
    std::string homeUrl = "http://www.taobao.com/"; // visited before each keyword
    int pageIntervalMs = 1500; // from the start of one page's fetch to the next one's
    // An own goods falling at least this many places (or dropping out) after a complete
    // search raises a change alert; 0 turns the alert off.
    int rankDropAlert = kDefaultRankDropAlert;
    // A drop-out or such a fall is searched once more (that keyword's pages, after the
    // pacing) and stands only if that search sees it too. The session passes
    // [Alerts] Confirm; off here so that a bare run searches each keyword once.
    bool confirmChanges = false;
    // [Shelf]: every entry of every page read is kept with the search's run-log row (false:
    // nothing of the shelf is written or pruned); sightings older than shelfDays are pruned
    // a small step after each keyword search (0: never).
    bool keepShelf = true;
    int shelfDays = kDefaultShelfDays;
};

// Everything a run works with; all owned by the main window (or the CLI command).
struct SearchRunParts {
    TRunState& state;
    RankStore& store;
    KeywordList& keywords;
    KeywordView& keywordView;
    const SearchOptionsView& options;
    ResultListView& list;
    SearchRunView& view;
    Fetcher& fetcher;
    EntryRecorder& recorder;
    RunHost& host;
    AutoSearchScheduler& scheduler;
};

inline constexpr const char* kReminderTitle = "搜索结果提醒";
inline constexpr int kReminderKind = 6;
inline constexpr const char* kBlockedTitle = "需要登录或验证";

class SearchRun final : private PageParserHost, private EntryRecorder {
public:
    // Keywords are written to keywordStore, or to the ranking file of parts.store when null.
    SearchRun(SearchRunParts parts, SearchRunSettings settings,
              KeywordStore* keywordStore = nullptr);
    ~SearchRun() override;
    SearchRun(const SearchRun&) = delete;
    SearchRun& operator=(const SearchRun&) = delete;

    // The start button (also the automatic-search timer's tick). Refused, silently, while
    // a run is going. Database errors leave as DbError once the controls are back.
    void Start();
    // The stop button: the page being fetched completes, then the run ends.
    void RequestStop();
    // The automatic-search timer's tick: a run like a click, unless one is going.
    void AutoSearchTick();
    // Enables the run's controls (and disables the stop button), or the other way round.
    void SetRunControls(bool enabled);
    // The walk over the keyword list; false when a run was already going.
    bool RunSearch();

    const TCountInfo& CountInfo() const { return count_; }
    const TLinkInfo& LinkInfo() const { return link_; }
    // What each keyword of the current (or last) run saw, in order.
    const std::vector<KeywordOutcome>& Outcomes() const { return parts_.state.Outcomes; }
    // The keyword lines a run started now would search, as the boxes stand.
    std::vector<std::string> KeywordLines() const;
    // Told after each keyword that reached its summary; none when null.
    void SetKeywordObserver(KeywordObserver* observer) { observer_ = observer; }

    // The reminder text after a keyword of this many pages searched.
    static std::string ReminderText(const std::string& keyword, std::uint32_t ownCount,
                                    std::int32_t pages);

private:
    // The current keyword's pages read or failed; the page limit when none.
    std::int32_t PagesSearched();
    // PageParserHost
    void pump() override;
    TRunState& RunState() override { return parts_.state; }
    const SearchOptionsView& SearchOptions() const override { return parts_.options; }
    ResultListView& ResultList() override { return markedList_; }
    bool StopRequested() const override { return parts_.state.StopRequested; }

    // EntryRecorder: the run's recorder while the keyword's transaction holds; after a
    // recording failure nothing more is stored for the keyword (the transaction is gone,
    // and a later insert would land outside it, one statement at a time). Own entries
    // are noted for the rank changes either way.
    void RecordEntry(const TGoodInfo& info) override;
    // A recording failure: the keyword's transaction rolled back, the outcome marked, the
    // view told.
    void RecordingFailed(const std::string& message);
    KeywordOutcome& Outcome() { return parts_.state.Outcomes.back(); }

    // Gives own rows their previous rank and change text on their way to the list.
    class MarkedList final : public ResultListView {
    public:
        explicit MarkedList(SearchRun& run) : run_(run) {}
        void AddListRow(const TListRow& row) override;
        void ClearList() override;

    private:
        SearchRun& run_;
    };

    // One keyword's steps; false when the run must end.
    bool SearchKeyword(const std::string& line);
    void PageLoop();
    // A page the loop counts as failed: its number and reason in the outcome, its line in
    // the log.
    void PageFailed(const std::string& page);
    void NextUrl();
    // The keyword's run-log row as it stands now.
    TSearchRunLog KeywordLog();
    // Writes the row and the shelf's entries and commits the keyword's transaction; a
    // keyword rolled back logs its row in a transaction of its own. Then a step of the
    // shelf's pruning. The row's Idx, 0 when the sightings are lost.
    std::int64_t StoreKeyword(TSearchRunLog log);
    // One small step of pruning the shelf to its days; a failure is only logged.
    void PruneShelfStep();
    // After a complete search of the keyword (logged as firstRun) that saw a drop-out or a
    // fall worth an alert: the confirming search, a run of its own in the log, which
    // stores what it sees but leaves the list and the summary to the first.
    // Opens the keyword's transaction and reads its pages; a failed recording ends only
    // the keyword's sightings.
    void ReadKeywordPages();
    void ConfirmChanges(std::int64_t firstRun);
    // The rank changes after a keyword that was not stopped: the dropped goods and, after
    // a complete search, the change alert.
    void ShowRankChanges(bool complete);

    SearchRunParts parts_;
    SearchRunSettings settings_;
    TCountInfo count_;
    TLinkInfo link_;
    MarkedList markedList_{*this};
    RankChanges changes_;
    // The run whose ranks changes_ holds now: the keyword's row, or its confirming search's.
    std::int64_t shownRun_ = 0;
    TDateTime keywordStart_ = 0;
    bool pagingDone_ = false; // the keyword's paging reached its last page
    bool confirming_ = false; // a confirming search is paging: the list hears nothing
    std::unique_ptr<PageParser> parser_;
    // The ranking file's store when the run was given none.
    std::unique_ptr<KeywordStore> ownStore_;
    // Holds the keyword's transaction while its sightings are still being stored.
    KeywordStore& written_;
    KeywordObserver* observer_ = nullptr;
    ShelfEntries shelf_; // the entries of the keyword search being paged
};

} // namespace sorvex
