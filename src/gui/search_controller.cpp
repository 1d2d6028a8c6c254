/*
 * Connects the search page's controls and timers to the search run in core and carries the run's
 * output back to the widgets. The constructor wires the automatic-search check box, spin box and
 * timer to the scheduler, and routes the context's status posts here. Start must then be called
 * once: it creates the browser cookies, the fetchers, the recorder, the SearchRun and the alert
 * controller, and only then connects the start, stop and bucket-sync buttons and starts the status
 * timer. While a run works, SearchRun calls back through the view methods below, and pump keeps
 * the window responsive.
 */
#include "gui/search_controller.h"

#include "core/parse/rank_recorder.h"
#include "core/search/browser_cookies.h"
#include "core/search/bucket_choice.h"
#include "core/search/bucket_sync.h"
#include "core/search/fetcher.h"
#include "core/search/search_run.h"
#include "gui/alert_controller.h"
#include "gui/main_context.h"
#include "gui/message_box.h"
#include "gui/result_list.h"
#include "gui/search_page.h"
#include "gui/summary_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace sorvex {
namespace {

QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

TSearchController::TSearchController(TMainContext& ctx, TSearchPage& page, QWidget& window,
                                     QTimer& tmr1, QTimer& tmrAutoSearch, QLabel& statusMsg,
                                     ReminderFn reminder)
    : QObject(&window), ctx_(ctx), page_(page), window_(window), tmr1_(tmr1),
      tmrAutoSearch_(tmrAutoSearch), statusMsg_(statusMsg), reminder_(std::move(reminder)),
      scheduler_(this) {
    // The automatic timer begins with the scheduler's creation interval; later changes arrive
    // through SetTimerInterval.
    tmrAutoSearch_.setInterval(AutoSearchScheduler::kCreatedIntervalMs);
    connect(page_.chkAutoSearch, &QCheckBox::toggled, this,
            [this](bool ticked) { scheduler_.chkAutoSearchClick(ticked); });
    connect(&tmrAutoSearch_, &QTimer::timeout, this, &TSearchController::tmrAutoSearchTimer);
    // A new spin-box value goes to the scheduler, and the next-search label is redrawn at once
    // instead of waiting for the next status tick.
    connect(page_.bsSkinSpinEdit1, &QSpinBox::valueChanged, this, [this](int minutes) {
        scheduler_.SetIntervalMinutes(minutes);
        ShowNextSearch();
    });
    // Code that posts through the context now reaches this controller's status state; the lambda
    // captures this, so the controller has to outlive those callers.
    ctx_.PostStatus = [this](const std::string& text, bool isError) { PostStatus(text, isError); };
}

TSearchController::~TSearchController() = default;

// Must run once after construction: until then run_ is null, the buttons are not connected and
// tmr1 does not tick. The order matters: the cookies come before the fetchers that hold a
// reference to them, and the fetcher and recorder come before the SearchRun that is handed them.
void TSearchController::Start() {
    const Settings& config = ctx_.Config;
    browser_ = MakeSystemBrowserCookies(config);
    fetcher_ = std::make_unique<Fetcher>(*this, *browser_, FetcherOptions::FromSettings(config));
    // A second fetcher with the same settings serves only the bucket sync, so the sync never uses
    // the run's fetcher.
    syncFetcher_ =
        std::make_unique<Fetcher>(*this, *browser_, FetcherOptions::FromSettings(config));
    recorder_ = std::make_unique<RankRecorder>(*ctx_.Store, ctx_.Run, page_);
    run_ = std::make_unique<SearchRun>(
        SearchRunParts{ctx_.Run, *ctx_.Store, *ctx_.Keywords, page_.KeywordBoxes(), page_,
                       *page_.lvListTop, *this, *fetcher_, *recorder_, *this, scheduler_},
        SearchRunSettings{config.SearchHost, config.HomeUrl, config.PageIntervalMs,
                          config.RankDrop});
    alerts_ = std::make_unique<TAlertController>(
        ctx_, *run_, *page_.btnAlertChannels, window_,
        [this](const std::string& text, bool isError) { PostStatus(text, isError); });
    connect(page_.btnStart, &QPushButton::clicked, this, &TSearchController::btnStartClick);
    connect(page_.btnStop, &QPushButton::clicked, this, &TSearchController::btnStopClick);
    connect(page_.btnLocalBucketID, &QPushButton::clicked, this,
            &TSearchController::btnLocalBucketIDClick);
    connect(&tmr1_, &QTimer::timeout, this, &TSearchController::tmr1Timer);
    // The status timer starts at the status state's interval; each tick then sets the next one.
    tmr1_.setInterval(status_.StatusInterval);
    tmr1_.start();
}

// runError_ is cleared only for a fresh run. A call that arrives while a run is already going,
// through pump, keeps it and shows no box, so the outer call reports the first error once the
// whole run has returned.
void TSearchController::RunWithErrorBox(const std::function<void()>& start) {
    // A box in the middle of the run would hold it (an unattended automatic run for good).
    const bool alreadyRunning = ctx_.Run.Searching;
    if (!alreadyRunning) runError_.clear();
    RunGuarded(&window_, start);
    if (alreadyRunning || runError_.empty()) return;
    const std::string message = "排名记录保存失败，本次搜索的排名没有保存：" + runError_;
    runError_.clear();
    ShowErrorBox(&window_, Q(message));
}

void TSearchController::btnStartClick() {
    if (run_) RunWithErrorBox([this] { run_->btnStartClick(); });
}

void TSearchController::btnStopClick() {
    if (run_) run_->btnStopClick();
}

void TSearchController::tmrAutoSearchTimer() {
    if (run_) RunWithErrorBox([this] { run_->tmrAutoSearchTimer(); });
}

void TSearchController::tmr1Timer() {
    // StatusTimerTick works out the last-search text, the status text, its error flag and the next
    // tick's interval from the status state and the run state.
    const TStatusTick tick = StatusTimerTick(status_, ctx_.Run, NowDateTime());
    page_.lblLastSearchTime->setText(Q(tick.LastSearchText));
    ShowNextSearch();
    statusMsg_.setText(Q(tick.StatusText));
    statusMsg_.setStyleSheet(tick.IsError ? QStringLiteral("color: red;")
                                          : QStringLiteral("color: black;"));
    tmr1_.setInterval(tick.TimerInterval);
}

void TSearchController::PostStatus(const std::string& text, bool isError) {
    sorvex::PostStatus(status_, text, isError, NowDateTime());
}

// The fetch is synchronous, so the button stays disabled until FetchPage returns.
void TSearchController::btnLocalBucketIDClick() {
    if (!syncFetcher_) return;
    // The browser's cookies are read afresh for every sync, as for every run.
    syncFetcher_->SharedCookies().Clear();
    if (!browser_->SourcePresent()) {
        PostStatus(kSyncNoCookiesText, true);
        return;
    }
    page_.btnLocalBucketID->setEnabled(false);
    PostStatus(kSyncStartedText, false);
    const std::string source = syncFetcher_->FetchPage(BucketSyncUrl(ctx_.Config.SearchHost));
    // The page has arrived (or never will): what a browser reports as a completed document.
    page_.btnLocalBucketID->setEnabled(true);
    // The raw source is kept in the hidden debug text box, even when it is empty.
    page_.embdwbTemp->setPlainText(QString::fromStdString(source));
    if (source.empty()) {
        // Nothing was learnt: the bucket stays what it was.
        PostStatus(kSyncNoAnswerText, true);
        return;
    }
    // Only a non-empty page sets the request bucket, to whatever BucketFromPageSource reads from
    // it.
    ctx_.Run.RequestBucket = BucketFromPageSource(source);
    PostStatus(kSyncDoneText, false);
}

void TSearchController::ShowNextSearch() {
    QString text;
    if (tmrAutoSearch_.isActive()) {
        // remainingTime is in milliseconds while NowDateTime counts days, hence the division by
        // 86,400,000: with 10 minutes left, 600,000 ms adds about 0.00694 days. An inactive timer
        // leaves the text empty, which clears the label.
        const double days = tmrAutoSearch_.remainingTime() / 86400000.0;
        text = Q(NextSearchText(NowDateTime() + days));
    }
    page_.lblNextSearch->setText(text);
}

bool TSearchController::chkSearchAll() const {
    return page_.chkSearchAll->isChecked();
}

std::string TSearchController::BucketBoxText() const {
    return page_.cbbResultBucket->currentText().toStdString();
}

// Maps each run control to its widget; a control whose widget cannot be found stays null and is
// skipped.
void TSearchController::SetControlEnabled(RunControl control, bool enabled) {
    QWidget* widget = nullptr;
    switch (control) {
    case RunControl::btnStart:
        widget = page_.btnStart;
        break;
    case RunControl::btnStop:
        widget = page_.btnStop;
        break;
    case RunControl::chkSearchAll:
        widget = page_.chkSearchAll;
        break;
    case RunControl::chkAllWangWang:
        widget = page_.chkAllWangWang;
        break;
    case RunControl::btnAddKey:
        widget = page_.btnAddKey;
        break;
    case RunControl::btnDelKey:
        widget = page_.btnDelKey;
        break;
    case RunControl::btnDownloadGoods:
        // On the history page, when it has one.
        widget = window_.findChild<QWidget*>(QStringLiteral("btnDownloadGoods"));
        break;
    case RunControl::cbbMaxPage:
        widget = page_.cbbMaxPage;
        break;
    case RunControl::cbbKeyWord:
        widget = page_.cbbKeyWord;
        break;
    case RunControl::cbbWangWang:
        widget = page_.cbbWangWang;
        break;
    case RunControl::cbbSearchCategory:
        widget = page_.cbbSearchCategory;
        break;
    case RunControl::cbbSearchType:
        widget = page_.cbbSearchType;
        break;
    case RunControl::cbbLoc:
        widget = page_.cbbLoc;
        break;
    }
    if (widget != nullptr) widget->setEnabled(enabled);
}

// The figures are stored in the shared context first, because the page's ShowSummary reads them
// from there.
void TSearchController::ShowSummary(const TCountInfo& count, const TLinkInfo& link,
                                    const KeywordOutcome& outcome) {
    ctx_.CountInfo = count;
    ctx_.LinkInfo = link;
    ctx_.SummaryOutcome = outcome;
    page_.ShowSummary();
}

void TSearchController::ShowStopped(const KeywordOutcome&) {
    // The status line says the run stopped; the panel keeps the last finished keyword.
}

void TSearchController::ShowRunError(std::string_view message) {
    // Only the first error of a run is kept for the box, while every error still reaches the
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
    page_.pnlSummary->ShowDropped(
        QString::fromStdString(DroppedText(compared, hadPreviousRun, dropped)));
}

void TSearchController::ShowAutoSearchMinutes(int minutes) {
    page_.bsSkinSpinEdit1->setValue(minutes);
}

// Lets the event loop handle pending events, such as a Stop click or timer ticks, while a run
// works synchronously.
void TSearchController::pump() {
    QCoreApplication::processEvents();
}

// A stop request counts only while a search is running.
bool TSearchController::StopRequested() const {
    return ctx_.Run.Searching && ctx_.Run.StopRequested;
}

// Both branches refresh the next-search label, which empties it once the timer stops.
void TSearchController::SetTimerEnabled(bool enabled) {
    if (enabled) {
        tmrAutoSearch_.start();
    } else {
        tmrAutoSearch_.stop();
    }
    ShowNextSearch();
}

void TSearchController::SetTimerInterval(int ms) {
    tmrAutoSearch_.setInterval(ms);
    ShowNextSearch();
}

} // namespace sorvex
