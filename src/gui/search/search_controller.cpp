/*
 * Drives the search page from the search session and answers the session as its view, its run host
 * and its scheduler timer. The constructor ties the auto-search tick box, the interval box and the
 * auto timer to the scheduler. Start must follow once the store and keyword lists exist: it builds
 * the session and the alert controller and connects the buttons and tmr1, and until then the
 * handlers return at once on a null session. Status messages go into a TStatusLine that each tmr1
 * tick turns into the status label, and a run's first recording failure is shown in one box when
 * the start call returns.
 */
#include "gui/search/search_controller.h"

#include "core/net/browser_cookies.h"
#include "core/net/fetcher.h"
#include "core/search/bucket_choice.h"
#include "core/search/bucket_sync.h"
#include "core/search/keyword_list.h"
#include "core/search/schedule_health.h"
#include "core/search/search_run.h"
#include "core/search/search_session.h"
#include "core/store/rank_store.h"
#include "gui/search/alert_controller.h"
#include "gui/search/result_list_widget.h"
#include "gui/search/search_page.h"
#include "gui/search/summary_panel_widget.h"
#include "gui/widgets/main_context.h"
#include "gui/widgets/message_box.h"
#include "gui/widgets/qt_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

namespace sorvex {
TSearchController::TSearchController(TMainContext& ctx, TSearchPage& page, QWidget& window,
                                     QTimer& tmr1, QTimer& tmrAutoSearch, QLabel& statusMsg,
                                     ReminderFn reminder)
    : QObject(&window), ctx_(ctx), page_(page), window_(window), tmr1_(tmr1),
      tmrAutoSearch_(tmrAutoSearch), statusMsg_(statusMsg), reminder_(std::move(reminder)),
      scheduler_(this) {
    // scheduler_ is built with this controller as its SchedulerTimer, so it starts, stops and
    // re-times tmrAutoSearch through SetTimerEnabled and SetTimerInterval.
    tmrAutoSearch_.setInterval(AutoSearchScheduler::kCreatedIntervalMs);
    connect(page_.chkAutoSearch, &QCheckBox::toggled, this,
            [this](bool ticked) { scheduler_.AutoSearchTicked(ticked); });
    connect(&tmrAutoSearch_, &QTimer::timeout, this, &TSearchController::tmrAutoSearchTimer);
    // A new interval goes to the scheduler first, so the next-search label is redrawn from the
    // scheduler's updated state.
    connect(page_.bsSkinSpinEdit1, &QSpinBox::valueChanged, this, [this](int minutes) {
        scheduler_.SetIntervalMinutes(minutes);
        ShowNextSearch();
    });
    // Code that holds only the context, such as the page's save button, posts to this status line
    // through it. The lambda captures this, so the context must not call it after the controller
    // is gone.
    ctx_.PostStatus = [this](const std::string& text, bool isError) { PostStatus(text, isError); };
}

TSearchController::~TSearchController() = default;

void TSearchController::Start() {
    // The store and keyword lists are dereferenced here, so both must exist. This controller fills
    // two of the parts and the scheduler a third.
    session_ = std::make_unique<SearchSession>(SearchSessionParts{
        ctx_.ProgramDir, ctx_.Config, ctx_.Run, *ctx_.Store, *ctx_.Keywords, page_.KeywordBoxes(),
        page_, *page_.lvListTop, *this, *this, scheduler_});
    // The alert controller takes the session's run, so it can only be made after the session.
    // Being declared after session_, it is destroyed first.
    alerts_ = std::make_unique<TAlertController>(
        ctx_, session_->Run(), *page_.btnAlertChannels, window_,
        [this](const std::string& text, bool isError) { PostStatus(text, isError); });
    connect(page_.btnStart, &QPushButton::clicked, this, &TSearchController::btnStartClick);
    connect(page_.btnStop, &QPushButton::clicked, this, &TSearchController::btnStopClick);
    connect(page_.btnLocalBucketID, &QPushButton::clicked, this,
            &TSearchController::btnLocalBucketIDClick);
    connect(&tmr1_, &QTimer::timeout, this, &TSearchController::tmr1Timer);
    // The schedule grid is filled when its tab is brought to the front, and again after each run
    // through ShowAutoSearchMinutes.
    connect(page_.pgcResult, &QTabWidget::currentChanged, this, [this](int index) {
        if (page_.pgcResult->widget(index) == page_.grdSchedule) ShowSchedule();
    });
    // tmr1 starts at the status line's interval, and each tick may set a new one.
    tmr1_.setInterval(status_.StatusInterval);
    tmr1_.start();
}

void TSearchController::RunWithErrorBox(const std::function<void()>& start) {
    // A box in the middle of the run would hold it (an unattended automatic run for good).
    const bool alreadyRunning = ctx_.Run.Searching;
    // A call that finds a run already going, such as a timer tick handled during pump, leaves the
    // kept error alone and shows no box; only the outer call clears it and reports it.
    if (!alreadyRunning) runError_.clear();
    RunGuarded(&window_, start);
    if (alreadyRunning || runError_.empty()) return;
    // The box shows only the first failure ShowRunError kept. The text is cleared before the box
    // opens, so a later run starts empty.
    const std::string message = "排名记录保存失败，本次搜索的排名没有保存：" + runError_;
    runError_.clear();
    ShowErrorBox(&window_, Q(message));
}

void TSearchController::btnStartClick() {
    if (!session_) return;
    RunWithErrorBox([this] {
        const SearchSession::Start started = session_->StartSearch();
        if (started == SearchSession::Start::LockFailed) {
            // A failed lock is reported in both the status line and a box, with the session's lock
            // error appended to the fixed text.
            const std::string text = kSearchLockFailedText + session_->LockError();
            PostStatus(text, true);
            ShowErrorBox(&window_, Q(text));
            return;
        }
        // Any result other than LockFailed or Busy needs nothing more here.
        if (started != SearchSession::Start::Busy) return;
        // Another search of this directory (a scheduled sorvex-cli search) is writing it.
        PostStatus(kSearchBusyText, true);
        ShowInfoBox(&window_, ProductCaption(), Q(kSearchBusyText));
    });
}

void TSearchController::btnStopClick() {
    if (session_) session_->StopSearch();
}

void TSearchController::tmrAutoSearchTimer() {
    if (!session_) return;
    RunWithErrorBox([this] {
        // Unattended: no box to wait for; the timer tries again after its interval.
        const SearchSession::Start started = session_->AutoSearchTick();
        // On the timer's path Busy is posted as a plain message and a lock failure as an error,
        // but neither opens a box.
        if (started == SearchSession::Start::Busy) PostStatus(kAutoSearchBusyText, false);
        if (started == SearchSession::Start::LockFailed)
            PostStatus(kAutoSearchLockFailedText + session_->LockError(), true);
    });
}

void TSearchController::tmr1Timer() {
    // The interval timer counts only while the machine is awake; after a sleep the wall
    // clock says the run is owed, and it runs once.
    if (scheduler_.TakeMissedRun()) tmrAutoSearchTimer();
    // The tick turns the status line and the run state into both labels and the next interval; the
    // label turns red only while an error message is shown.
    const TStatusTick tick = StatusTimerTick(status_, ctx_.Run, NowDateTime());
    page_.lblLastSearchTime->setText(Q(tick.LastSearchText));
    ShowNextSearch();
    statusMsg_.setText(Q(tick.StatusText));
    statusMsg_.setStyleSheet(tick.IsError ? QStringLiteral("color: red;")
                                          : QStringLiteral("color: black;"));
    // Re-setting the interval on every tick lets the status line choose how soon the next tick
    // comes.
    tmr1_.setInterval(tick.TimerInterval);
}

void TSearchController::PostStatus(const std::string& text, bool isError) {
    sorvex::PostStatus(status_, text, isError, NowDateTime());
}

void TSearchController::btnLocalBucketIDClick() {
    if (!session_) return;
    Fetcher& syncFetcher = session_->SyncFetcher();
    // The browser's cookies are read afresh for every sync, as for every run.
    syncFetcher.SharedCookies().Clear();
    // Without a cookie source the sync stops before the button is disabled, and nothing is
    // fetched.
    if (!session_->Browser().SourcePresent()) {
        PostStatus(kSyncNoCookiesText, true);
        return;
    }
    // The button stays disabled until FetchPage returns, so a second click cannot start another
    // sync in the meantime.
    page_.btnLocalBucketID->setEnabled(false);
    PostStatus(kSyncStartedText, false);
    const std::string source = syncFetcher.FetchPage(BucketSyncUrl(ctx_.Config.SearchHost));
    // The page has arrived (or never will): what a browser reports as a completed document.
    page_.btnLocalBucketID->setEnabled(true);
    // The raw page goes into the hidden debug box, even when it is empty.
    page_.embdwbTemp->setPlainText(QString::fromStdString(source));
    if (source.empty()) {
        // Nothing was learnt: the bucket stays what it was.
        const std::string& offMarket = syncFetcher.OffMarketHost();
        // An empty page names the off-market host when the fetcher recorded one; otherwise it
        // posts the plain no-answer text.
        PostStatus(offMarket.empty() ? std::string(kSyncNoAnswerText)
                                     : SyncOffMarketText(offMarket),
                   true);
        return;
    }
    // The bucket read from the page replaces RequestBucket in the shared run state.
    ctx_.Run.RequestBucket = BucketFromPageSource(source);
    const std::string unread = session_->Browser().ReadProblems();
    // Success is posted as a non-error even when some cookies could not be read; those problems
    // are appended to the message.
    PostStatus(unread.empty() ? std::string(kSyncDoneText)
                              : kSyncDoneText + std::string(kSyncUnreadCookiesText) + unread,
               false);
}

void TSearchController::ShowNextSearch() {
    QString text;
    if (tmrAutoSearch_.isActive()) {
        const auto due = scheduler_.NextDue();
        // The scheduler's due time is shown when it has one. Otherwise now is advanced by the
        // timer's remaining milliseconds as a fraction of a day (86,400,000 ms), so 600,000 ms
        // left adds about 0.00694. With the timer stopped the label is emptied.
        text = Q(NextSearchText(due ? *due
                                    : NowDateTime() + tmrAutoSearch_.remainingTime() / 86400000.0));
    }
    page_.lblNextSearch->setText(text);
}

void TSearchController::ShowSchedule() {
    // Without the session, the store or the keyword lists the grid keeps its old rows.
    if (!session_ || ctx_.Store == nullptr || ctx_.Keywords == nullptr) return;
    const auto rows = KeywordSchedules(ctx_.Store->Analysis(), ctx_.Keywords->AllKeyWords(),
                                       session_->Run().KeywordLines(), scheduler_.NextDue());
    QTableWidget& grid = *page_.grdSchedule;
    // setRowCount both grows and trims the grid, so rows from a longer earlier list go away. Each
    // cell gets a new item, which replaces the old one and is owned by the table.
    grid.setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const auto& row = rows[static_cast<std::size_t>(i)];
        grid.setItem(i, 0, new QTableWidgetItem(Q(row.KeyWord)));
        grid.setItem(i, 1, new QTableWidgetItem(Q(ScheduleTimeText(row.LastComplete, "从未完整"))));
        grid.setItem(i, 2, new QTableWidgetItem(Q(ScheduleTimeText(row.NextRun, "未安排"))));
    }
}

bool TSearchController::AllKeyWordsTicked() const {
    return page_.chkSearchAll->isChecked();
}

std::string TSearchController::BucketBoxText() const {
    return page_.cbbResultBucket->currentText().toStdString();
}

void TSearchController::SetControlEnabled(RunControl control, bool enabled) {
    QWidget* widget = nullptr;
    switch (control) {
    case RunControl::Start:
        widget = page_.btnStart;
        break;
    case RunControl::Stop:
        widget = page_.btnStop;
        break;
    case RunControl::AllKeyWords:
        widget = page_.chkSearchAll;
        break;
    case RunControl::AllWangWang:
        widget = page_.chkAllWangWang;
        break;
    case RunControl::SavePair:
        widget = page_.btnAddKey;
        break;
    case RunControl::DeletePair:
        widget = page_.btnDelKey;
        break;
    case RunControl::DownloadGoods:
        // On the history page, when it has one.
        widget = window_.findChild<QWidget*>(QStringLiteral("btnDownloadGoods"));
        break;
    case RunControl::PageLimit:
        widget = page_.cbbMaxPage;
        break;
    case RunControl::KeyWord:
        widget = page_.cbbKeyWord;
        break;
    case RunControl::UserName:
        widget = page_.cbbWangWang;
        break;
    case RunControl::Category:
        widget = page_.cbbSearchCategory;
        break;
    case RunControl::SearchType:
        widget = page_.cbbSearchType;
        break;
    case RunControl::Location:
        widget = page_.cbbLoc;
        break;
    }
    // A control with no widget, such as the download button when the window has none, is skipped.
    if (widget != nullptr) widget->setEnabled(enabled);
}

void TSearchController::ShowSummary(const TCountInfo& count, const TLinkInfo& link,
                                    const KeywordOutcome& outcome) {
    // The counts, links and outcome are stored in the shared context, which the page's ShowSummary
    // reads back, so they must be set before it is called.
    ctx_.CountInfo = count;
    ctx_.LinkInfo = link;
    ctx_.SummaryOutcome = outcome;
    page_.ShowSummary();
}

void TSearchController::ShowStopped(const KeywordOutcome&) {
    // The status line says the run stopped; the panel keeps the last finished keyword.
}

void TSearchController::ShowRunError(std::string_view message) {
    // Only the run's first failure is kept for the closing box; every failure still reaches the
    // status line.
    if (runError_.empty()) runError_ = std::string(message);
    PostStatus("排名记录保存失败：" + std::string(message), true);
}

void TSearchController::ShowReminder(std::string_view title, std::string_view text, int tag,
                                     int kind) {
    if (reminder_) reminder_(std::string(title), std::string(text), tag, kind);
}

void TSearchController::ShowDropped(bool compared, bool hadPreviousRun,
                                    const std::vector<TRankMove>& dropped) {
    // The note of the keyword's confirming search, if it had one, follows the line.
    page_.pnlSummary->ShowDropped(
        QString::fromStdString(DroppedText(compared, hadPreviousRun, dropped) + confirmNote_));
    // The note belongs to one keyword, so it is cleared once shown and the next keyword's line
    // does not carry it.
    confirmNote_.clear();
}

void TSearchController::ShowConfirmation(const TConfirmation& confirmation) {
    // The note is kept, not shown here; ShowDropped appends it to the keyword's dropped line.
    confirmNote_ = ConfirmationNote(confirmation);
}

void TSearchController::ShowAutoSearchMinutes(int minutes) {
    // The spin box clamps the value to its 1 to 1500 range. It emits valueChanged only when the
    // value differs, which passes the minutes back to the scheduler and redraws the next-search
    // label.
    page_.bsSkinSpinEdit1->setValue(minutes);
    // Told at the end of every run: the schedule has changed.
    ShowSchedule();
}

void TSearchController::pump() {
    // Lets the window handle input, including the stop button and timer ticks, while the run works
    // on this thread.
    QCoreApplication::processEvents();
}

bool TSearchController::StopRequested() const {
    // A stop request counts only during a search, so a flag left over while idle reads as no
    // request.
    return ctx_.Run.Searching && ctx_.Run.StopRequested;
}

void TSearchController::SetTimerEnabled(bool enabled) {
    if (enabled) {
        tmrAutoSearch_.start();
    } else {
        tmrAutoSearch_.stop();
    }
    // Both timer changes redraw the next-search label, so it follows the timer's new state at
    // once.
    ShowNextSearch();
}

void TSearchController::SetTimerInterval(int ms) {
    tmrAutoSearch_.setInterval(ms);
    ShowNextSearch();
}

} // namespace sorvex
