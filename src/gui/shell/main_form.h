// TMainForm: the main window. It owns everything that lives as long as the window (the
// run state, the store, the keyword lists, the timers) and runs the start-up and
// shut-down steps in their fixed order. Its layout is main_form.ui.
#pragma once

#include "core/platform/placement_store.h"
#include "core/search/search_run_view.h"
#include "gui/widgets/main_context.h"
#include "ui_main_form.h"

#include <QMainWindow>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

class QTimer;

namespace sorvex {

class TAdPanels;
class THintManager;
class TMainTray;
class TSearchController;
class TUpdateController;

// The ad strip (pnlAd), the pages of pgc1 (tsForeword, tsSearchSetting, tsTopList,
// tsHintList, tsHelp), the hidden reminder icon (imgHint) and the status bar (stat1 with
// statusMsg and lblAdLink1) come from the form.
class TMainForm : public QMainWindow, public Ui::MainForm {
    Q_OBJECT
public:
    // arguments: the command line without the program name.
    explicit TMainForm(const QStringList& arguments, QWidget* parent = nullptr);
    ~TMainForm() override;

    TMainContext& Context() { return ctx_; }
    TSearchPage* SearchPage() const { return tsSearchSetting; }
    TUpdateController* Updater() const { return updater_; }
    TAdPanels* Panels() const { return panels_; }

    void ShowReminder(const std::string& title, const std::string& text, int tag, int kind);
    // Every reminder asked for since start-up, in order (the history list shows the same).
    const std::vector<TReminder>& Reminders() const { return reminders_; }

    QTimer* tmr1 = nullptr;
    QTimer* tmrAutoSearch = nullptr;

    // Reminders: the stack of reminder windows (gone once the exit is confirmed), the
    // history page, and the one-shot timer of the start-up notices.
    std::unique_ptr<THintManager> HintManager;
    THintListPage* HintList() const { return tsHintList; }
    QTimer* tmrCheckData = nullptr;
    void ShowStartupNotices();
    // The tray icon and menu, and the start-with-the-system command.
    TMainTray* Tray = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate(const QStringList& arguments);
    void FormShow();
    bool FormCloseQuery();
    void FormDestroy();

    // What the form cannot hold: the icon's picture, the status bar's labels in their places,
    // the timers, the search controller and the tray.
    void FinishWindow();
    void ReadCommandLine(const QStringList& arguments);
    void CentreOnScreen();
    void RestorePlacement();
    void RestoreAutoSearch();
    // Writes the monitoring choices to sorvex.ini; autoSearchChosen_ stands for the tick.
    void SaveMonitor();
    void StorePlacement();

    TMainContext ctx_;
    TSearchController* controller_ = nullptr;
    TUpdateController* updater_ = nullptr;
    TAdPanels* panels_ = nullptr;
    std::vector<TReminder> reminders_;
    bool shownOnce_ = false;
    // 自动搜索 as the seller last set it: the tick "-AUTORUN" puts in the box is not theirs.
    bool autoSearchChosen_ = false;
    TFormPlacement startPlacement_; // the placement store as the program started
    QString startupError_; // shown once the window is up
};

} // namespace sorvex
