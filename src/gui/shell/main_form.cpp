#include "gui/shell/main_form.h"

#include "core/platform/placement_store.h"
#include "core/platform/settings_monitor.h"
#include "core/platform/program_dir.h"
#include "core/reminders/hint_history.h"
#include "core/store/hint_log.h"
#include "core/support/log.h"
#include "core/support/product.h"
#include "core/support/text.h"
#include "core/support/version.h"
#include "gui/history/history_page.h"
#include "gui/maker/ad_panels.h"
#include "gui/maker/ad_strip.h"
#include "gui/maker/help_page.h"
#include "gui/reminders/hint_list_page.h"
#include "gui/reminders/hint_manager.h"
#include "gui/search/result_list_widget.h"
#include "gui/search/search_controller.h"
#include "gui/search/search_page.h"
#include "gui/shell/main_tray.h"
#include "gui/shell/update_controller.h"
#include "gui/widgets/message_box.h"
#include "gui/widgets/qt_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>

#include <cstdlib>
#include <ctime>

namespace sorvex {
namespace {

constexpr int CheckDataMs = 3000; // start-up notices after the window exists
constexpr const char* TrayTickValue = "mniAutoStartSystem"; // kept by the placement store

// Placement values of the automatic search.
constexpr const char* kAutoSearchMinutesKey = "AutoSearchMinutes";
constexpr const char* kAutoSearchKey = "AutoSearch";

// The reminder icon: a 60 x 60 badge drawn once.
QPixmap ReminderIcon() {
    QPixmap pixmap(60, 60);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2f, 0x7c, 0xd0));
    p.drawEllipse(QRectF(2, 2, 56, 56));
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(30);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(0, 0, 60, 60), Qt::AlignCenter, QStringLiteral("排"));
    return pixmap;
}

} // namespace

TMainForm::TMainForm(const QStringList& arguments, QWidget* parent) : QMainWindow(parent) {
    setupUi(this);
    FinishWindow();
    FormCreate(arguments);
}

TMainForm::~TMainForm() { FormDestroy(); }

void TMainForm::FinishWindow() {
    // The reminder windows copy their picture from the hidden icon.
    imgHint->setPixmap(ReminderIcon());
    // A status bar's own widgets have no place in the form: the message takes the width
    // and the welcome stays on the right. A long message is cut at the window's edge
    // (its size policy ignores its width): it never widens the window (an hour of runs
    // with long keywords and their problems once grew it by 126 pixels).
    stat1->addWidget(statusMsg, 1);
    lblAdLink1->setText(QStringLiteral("欢迎使用《") + ProductCaption() + QStringLiteral("》"));
    stat1->addPermanentWidget(lblAdLink1);

    tmr1 = new QTimer(this);
    tmr1->setObjectName(QStringLiteral("tmr1"));
    tmrAutoSearch = new QTimer(this);
    tmrAutoSearch->setObjectName(QStringLiteral("tmrAutoSearch"));
    controller_ = new TSearchController(
        ctx_, *tsSearchSetting, *this, *tmr1, *tmrAutoSearch, *statusMsg,
        [this](const std::string& title, const std::string& text, int tag, int kind) {
            ShowReminder(title, text, tag, kind);
        });

    Tray = new TMainTray(*this, *tsSearchSetting->bsknchckrdbxAutoStartSystem, ProgramFilePath());
    tmrCheckData = new QTimer(this);
    tmrCheckData->setObjectName(QStringLiteral("tmrCheckData"));
    tmrCheckData->setSingleShot(true);
    tmrCheckData->setInterval(CheckDataMs);
    connect(tmrCheckData, &QTimer::timeout, this, &TMainForm::ShowStartupNotices);
}

void TMainForm::FormCreate(const QStringList& arguments) {
    // The advertisement choices draw from the C generator; seeded once, before any is made.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // The program directory first: the settings and the store live there.
    ctx_.ProgramDir = ProgramDir();
    ctx_.Config = LoadSettings(ctx_.ProgramDir);
    // The trace of unattended searches, in the program directory.
    StartLog({.program = "sorvex"});
    SetLogDirectory(ctx_.ProgramDir);
    // Version and title.
    const QString title = Q(ProductTitle) + Q(TitleSlogan) + Q(TitleEdition) +
                          QStringLiteral("V") + Q(ProgramVersion());
    QApplication::setApplicationName(title);
    setWindowTitle(title);
    // Title label of the result panel (the built-in ad picture is already in front).
    QString titleText = QStringLiteral("    ") + title + QStringLiteral("    ");
    if (!ctx_.Config.SiteUrl.empty()) {
        titleText += QStringLiteral("官方网站：") + QString::fromStdString(ctx_.Config.SiteUrl);
    }
    tsSearchSetting->lblTitle->setText(titleText);
    // What the seller monitors, as they left it: 采集全部关键字, 采集全部旺旺, the interval
    // box and "自动搜索" (before the command line, whose "-AUTORUN" starts with the created
    // interval).
    RestoreAutoSearch();
    // The command line, after the automatic search was restored, so "-AUTORUN" wins.
    ReadCommandLine(arguments);
    // Saved at every change from here on (the restored values and the tick of "-AUTORUN"
    // are set above): a reboot ends the program without closing its window.
    for (QCheckBox* box : {tsSearchSetting->chkSearchAll, tsSearchSetting->chkAllWangWang})
        connect(box, &QCheckBox::toggled, this, [this] { SaveMonitor(); });
    connect(tsSearchSetting->chkAutoSearch, &QCheckBox::toggled, this, [this](bool ticked) {
        autoSearchChosen_ = ticked;
        SaveMonitor();
    });
    connect(tsSearchSetting->bsSkinSpinEdit1, &QSpinBox::valueChanged, this,
            [this] { SaveMonitor(); });
    // Centre on the whole screen.
    CentreOnScreen();
    // Qt paints double-buffered already; choose the pages shown first.
    pgc1->setCurrentWidget(tsSearchSetting);
    tsSearchSetting->bsrbnStep1->setCurrentIndex(0);
    // The store and the empty keyword lists, before the page binds to them.
    ctx_.Store = std::make_unique<RankStore>(ctx_.ProgramDir);
    ctx_.Keywords = std::make_unique<KeywordList>(*ctx_.Store, tsSearchSetting->KeywordBoxes(),
                                                  ctx_.Run);
    tsSearchSetting->Bind(ctx_);
    // The run state the first search starts from.
    TRunState& run = ctx_.Run;
    run.TotalPage = 100;
    run.RunStartTime = NowDateTime();
    run.RunEndTime = run.RunStartTime;
    run.RequestBucket.clear();
    run.BucketIdText = "3";
    run.BucketCellText = "79";
    run.SortIndex = 0;
    // Open (create, upgrade) the ranking store; its failures stay quiet here (the log
    // keeps them).
    if (!ctx_.Store->OpenRankStore()) {
        LogError("database error: " + ctx_.Store->OpenError() + " (" + ctx_.Store->FilePath() +
                 ")");
    }
    // The reminders kept from earlier starts.
    for (const THintLogEntry& entry : LoadHintLog(ctx_.Store->Recording()))
        HintList()->AddHintHistoryAt(entry.Title, entry.Text, entry.When);
    // Result-list columns.
    tsSearchSetting->lvListTop->BuildColumns();
    // Keyword lists and boxes. Without a working store this fails; the user learns why
    // once the window is up.
    try {
        ctx_.Keywords->LoadKeywordList();
    } catch (const std::exception& e) {
        startupError_ = ErrorText(e);
    }
    // The pair in the boxes, as the history page's default IM name reads it next.
    run.RunKeyWord = Trim(tsSearchSetting->cbbKeyWord->currentText().toStdString());
    run.RunUserName = Trim(tsSearchSetting->cbbWangWang->currentText().toStdString());
    // History filter and grid layout. Its IM-name box follows the search page's until
    // the seller types in it.
    tsTopList->Bind(ctx_, *tsSearchSetting);
    connect(tsSearchSetting->cbbWangWang, &QComboBox::currentTextChanged, tsTopList,
            &THistoryPage::FollowSearchUserName);
    tsSearchSetting->lvListTop->ShowTrend = [this](const std::string& userName,
                                                   const std::string& keyWord,
                                                   const std::string& goodId) {
        pgc1->setCurrentWidget(tsTopList);
        tsTopList->ShowTrendOf(userName, keyWord, goodId, tsSearchSetting->SearchTypeIndex());
    };
    // Counters.
    run.LastRunMs = 0;
    run.PageSize = 0;
    run.RunKeyWordNo = 0;
    run.RunKeyWordCount = 0;
    // The start-with-the-system tick from the stored run entry.
    Tray->ReadAutoStartSystem();
    // The summary starts at zero.
    ResetSummary(ctx_.CountInfo, ctx_.LinkInfo, std::string());
    tsSearchSetting->ShowSummary();
    // The search run, its status line and timers, now that the store and lists exist.
    controller_->Start();
    // The update check, now and from "检查更新".
    updater_ = new TUpdateController(ctx_, *this, this);
    connect(tsHelp->btnCheckUpdate, &QPushButton::clicked, updater_,
            &TUpdateController::btnCheckUpdateClick);
    updater_->StartUpdate();
    // The maker's panels: the status-bar ad list and its timer, the help tab.
    panels_ = new TAdPanels(ctx_, *pnlAd, *lblAdLink1, *tsHelp, this);
    panels_->InitBottomAds();
    connect(pgc1, &QTabWidget::currentChanged, panels_, [this] {
        if (pgc1->currentWidget() == tsHelp) panels_->tsHelpShow();
    });
    // The tray icon's hint follows the status line (after the controller's tick wrote it).
    connect(tmr1, &QTimer::timeout, this, [this] { Tray->SetHint(statusMsg->text()); });
    // The reminder windows' manager.
    HintManager = std::make_unique<THintManager>();
    HintManager->OnShowHistory = [this] {
        Tray->RestoreWindow();
        pgc1->setCurrentWidget(tsHintList);
    };
    // The start-up notices, once.
    tmrCheckData->start();
}

void TMainForm::ReadCommandLine(const QStringList& arguments) {
    if (arguments.isEmpty()) return; // only the first argument counts
    const QString first = arguments.first().toUpper();
    if (first == QStringLiteral("-SHOWALL")) {
        ctx_.Run.ShowAll = true;
    } else if (first == QStringLiteral("-AUTORUN")) {
        controller_->StartAutoRun();
        // The box shows what runs: automatic searching is on.
        tsSearchSetting->chkAutoSearch->setChecked(true);
    }
}

void TMainForm::CentreOnScreen() {
    const QScreen* screen = this->screen() != nullptr ? this->screen()
                                                      : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect whole = screen->geometry();
    const QSize outer = frameGeometry().size();
    // Integer halves, the remainder dropped toward zero.
    move(whole.x() + (whole.width() - outer.width()) / 2,
         whole.y() + (whole.height() - outer.height()) / 2);
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        RestorePlacement();
        if (!startupError_.isEmpty()) {
            QTimer::singleShot(0, this, [this] { ShowErrorBox(this, startupError_); });
        }
    }
    FormShow();
}

void TMainForm::FormShow() {
    // The ad page and list load once the window is up, every time it is shown.
    if (panels_ != nullptr) {
        QTimer::singleShot(0, panels_, [this] { panels_->LoadAdPanels(); });
    }
}

void TMainForm::RestorePlacement() {
    const TFormPlacement& p = startPlacement_;
    if (!p.Saved) return;
    setGeometry(p.Left, p.Top, p.Width, p.Height);
    // A window minimised (or hidden in the tray) when the program ended opens shown all
    // the same: whoever starts the program means to see it.
    if (p.WindowState == TFormPlacement::Maximized) {
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    if (!p.ActiveControl.empty()) {
        if (auto* w = findChild<QWidget*>(QString::fromStdString(p.ActiveControl))) w->setFocus();
    }
    // Only the tray item's own tick: not the command, the box or the stored run entry.
    if (const auto tick = p.Values.find(TrayTickValue); tick != p.Values.end())
        Tray->RestoreTrayItemTick(tick->second == "1");
}

void TMainForm::RestoreAutoSearch() {
    // Read once at start-up; the first show puts back the rest of it.
    startPlacement_ = LoadPlacement(ctx_.ProgramDir);
    std::optional<TMonitorChoices> stored = LoadMonitorChoices(ctx_.ProgramDir);
    if (!stored) {
        // Earlier versions kept the interval and the tick with the placement.
        const TFormPlacement& p = startPlacement_;
        stored.emplace();
        if (const auto minutes = p.Values.find(kAutoSearchMinutesKey); minutes != p.Values.end())
            stored->IntervalMinutes = ToIntDef(minutes->second, stored->IntervalMinutes);
        if (const auto ticked = p.Values.find(kAutoSearchKey); ticked != p.Values.end())
            stored->AutoSearch = ticked->second == "1";
    }
    tsSearchSetting->chkSearchAll->setChecked(stored->SearchAllKeywords);
    tsSearchSetting->chkAllWangWang->setChecked(stored->SearchAllUserNames);
    tsSearchSetting->bsSkinSpinEdit1->setValue(stored->IntervalMinutes);
    tsSearchSetting->chkAutoSearch->setChecked(stored->AutoSearch);
    autoSearchChosen_ = stored->AutoSearch;
}

void TMainForm::SaveMonitor() {
    TMonitorChoices choices;
    choices.SearchAllKeywords = tsSearchSetting->chkSearchAll->isChecked();
    choices.SearchAllUserNames = tsSearchSetting->chkAllWangWang->isChecked();
    choices.AutoSearch = autoSearchChosen_;
    choices.IntervalMinutes = tsSearchSetting->bsSkinSpinEdit1->value();
    if (!SaveMonitorChoices(ctx_.ProgramDir, choices))
        LogError("cannot save the monitoring choices to sorvex.ini in " + ctx_.ProgramDir);
}

void TMainForm::StorePlacement() {
    if (!shownOnce_) return; // never shown: nothing worth keeping
    TFormPlacement p = LoadPlacement(ctx_.ProgramDir); // keeps values others stored
    // Minimised, the state kept is the one it comes back to (maximised or normal).
    p.WindowState = isMaximized() ? TFormPlacement::Maximized : TFormPlacement::Normal;
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    p.Left = normal.x();
    p.Top = normal.y();
    p.Width = normal.width();
    p.Height = normal.height();
    const QWidget* focus = focusWidget();
    p.ActiveControl = focus != nullptr ? focus->objectName().toStdString() : std::string();
    p.Values[TrayTickValue] = Tray->mniAutoStartSystem->isChecked() ? "1" : "0";
    p.Values[kAutoSearchMinutesKey] = std::to_string(tsSearchSetting->bsSkinSpinEdit1->value());
    p.Values[kAutoSearchKey] = autoSearchChosen_ ? "1" : "0";
    SavePlacement(ctx_.ProgramDir, p);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (FormCloseQuery()) {
        event->accept();
        // Nothing searches on after the yes; the rest ends with the window (FormDestroy).
        tmrAutoSearch->stop();
        tmr1->stop();
        // Qt ends the program when the last shown window closes; hidden in the tray the
        // window was not shown, so the program ends here (once the main loop runs; a run
        // going stops first).
        QCoreApplication::quit();
    } else {
        event->ignore();
    }
}

bool TMainForm::FormCloseQuery() {
    const bool yes = ctx_.Run.Searching
                         ? AskOkCancel(this, QString::fromStdString(ExitWhileSearchingQuestion()))
                         : AskYesNo(this, QString::fromStdString(ExitWhenIdleQuestion()));
    if (!yes) return false;
    ctx_.Run.StopRequested = true;
    HintManager.reset(); // closes every reminder
    return true;
}

void TMainForm::FormDestroy() {
    StorePlacement();
    tmr1->stop();
    tmrAutoSearch->stop();
    tsSearchSetting->lvListTop->ClearList();
    if (ctx_.Store) ctx_.Store->CloseAnalysis();
    ctx_.Keywords.reset();
    ctx_.Store.reset(); // the recording connection last
    StopLog();
}

void TMainForm::ShowReminder(const std::string& title, const std::string& text, int tag,
                             int kind) {
    reminders_.push_back(TReminder{title, text, tag, kind});
    const TDateTime now = NowDateTime();
    HintList()->AddHintHistoryAt(title, text, now);
    if (ctx_.Store) AppendHintLog(ctx_.Store->Recording(), {now, title, text});
    if (!HintManager) return; // the exit is confirmed: no more windows
    const QPixmap picture = imgHint->pixmap();
    THintInfo info;
    info.Kind = static_cast<std::uint8_t>(kind);
    info.Caption = std::string(ProductTitle);
    info.Title = title;
    info.Text = text;
    info.Picture = &picture;
    info.Tag = tag;
    info.Transparent = false;
    info.OnHintClick = [](std::uint8_t, std::int32_t) {}; // main-window reminders only close
    HintManager->PopupHint(info);
}

void TMainForm::ShowStartupNotices() {
    tmrCheckData->stop();
    const bool haveKeywords = ctx_.Keywords && !ctx_.Keywords->AllKeyWords().empty();
    const bool autoStart = tsSearchSetting->bsknchckrdbxAutoStartSystem->isChecked();
    for (const std::string& text : StartupNoticeTexts(haveKeywords, autoStart))
        ShowReminder(std::string(StartupNoticeTitle), text, 0, 1);
}

} // namespace sorvex
