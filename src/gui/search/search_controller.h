// Connects the search page to the search session of core: the start and stop buttons, the
// status timer tmr1, the automatic-search timer tmrAutoSearch and the bucket sync button.
// It is the run's window: it shows what the run reports and pumps events for it.
#pragma once

#include "core/search/auto_search_scheduler.h"
#include "core/search/search_run_view.h"
#include "core/search/status_line.h"
#include "core/support/run_host.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QTimer;
class QWidget;

namespace sorvex {

class SearchSession;
class TAlertController;
class TSearchPage;
struct TMainContext;

class TSearchController final : public QObject,
                                public SearchRunView,
                                public RunHost,
                                public SchedulerTimer {
    Q_OBJECT
public:
    using ReminderFn =
        std::function<void(const std::string& title, const std::string& text, int tag, int kind)>;

    // window: the main window (its controls are found by name); the timers and the status
    // label are the main window's.
    TSearchController(TMainContext& ctx, TSearchPage& page, QWidget& window, QTimer& tmr1,
                      QTimer& tmrAutoSearch, QLabel& statusMsg, ReminderFn reminder);
    ~TSearchController() override;

    // "-AUTORUN": the automatic search starts with the timer's created interval.
    void StartAutoRun() { scheduler_.StartAutoRun(); }
    // Builds the search session once the store and the keyword lists exist, and starts tmr1.
    void Start();

    void btnStartClick();
    void btnStopClick();
    void tmrAutoSearchTimer();
    void tmr1Timer();
    void btnLocalBucketIDClick();

    // Posts a status-line message, shown at the next tick of tmr1 for three seconds.
    void PostStatus(const std::string& text, bool isError);

    // SearchRunView
    bool AllKeyWordsTicked() const override;
    std::string BucketBoxText() const override;
    void SetControlEnabled(RunControl control, bool enabled) override;
    void ShowSummary(const TCountInfo& count, const TLinkInfo& link,
                     const KeywordOutcome& outcome) override;
    void ShowStopped(const KeywordOutcome& outcome) override;
    void ShowRunError(std::string_view message) override;
    void ShowReminder(std::string_view title, std::string_view text, int tag, int kind) override;
    void ShowAutoSearchMinutes(int minutes) override;
    void ShowDropped(bool compared, bool hadPreviousRun,
                     const std::vector<TRankMove>& dropped) override;
    void ShowConfirmation(const TConfirmation& confirmation) override;

    // RunHost
    void pump() override;
    bool StopRequested() const override;

    // SchedulerTimer
    void SetTimerEnabled(bool enabled) override;
    void SetTimerInterval(int ms) override;

private:
    // Runs the search (start button or timer); a recording failure of the run is shown
    // in one error box once the run is over, however many keywords it hit.
    void RunWithErrorBox(const std::function<void()>& start);
    // "下次搜索 HH:MM" beside the interval box while the automatic search is on.
    void ShowNextSearch();
    // Fills the "搜索计划" tab from the run log and the timer.
    void ShowSchedule();

    TMainContext& ctx_;
    TSearchPage& page_;
    QWidget& window_;
    QTimer& tmr1_;
    QTimer& tmrAutoSearch_;
    QLabel& statusMsg_;
    ReminderFn reminder_;
    TStatusLine status_;
    AutoSearchScheduler scheduler_;
    std::unique_ptr<SearchSession> session_;
    std::unique_ptr<TAlertController> alerts_; // observes the session's run: goes before it
    std::string runError_; // the run's first recording failure
    std::string confirmNote_; // the current keyword's confirmation, for its dropped line
};

} // namespace sorvex
