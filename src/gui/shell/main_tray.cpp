#include "gui/shell/main_tray.h"

#include "core/platform/autostart.h"
#include "gui/widgets/message_box.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QSignalBlocker>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindowStateChangeEvent>

namespace sorvex {
namespace {

// The tray icon: the reminder badge's colours, small.
QIcon TrayIconPicture(const QMainWindow& window) {
    if (auto* hint = window.findChild<QLabel*>(QStringLiteral("imgHint"))) {
        const QPixmap badge = hint->pixmap();
        if (!badge.isNull()) return QIcon(badge);
    }
    return window.windowIcon();
}

} // namespace

TMainTray::TMainTray(QMainWindow& window, QCheckBox& autoStartBox, std::string programPath)
    : QObject(&window), window_(window), autoStartBox_(autoStartBox),
      programPath_(std::move(programPath)) {
    setObjectName(QStringLiteral("TrayShell"));
    actAutoStartSystem = new QAction(QStringLiteral("开机自动启动"), &window);
    actAutoStartSystem->setObjectName(QStringLiteral("actAutoStartSystem"));
    actAutoStartSystem->setCheckable(true);
    connect(actAutoStartSystem, &QAction::toggled, this, &TMainTray::ShowAutoStartTick);
    connect(actAutoStartSystem, &QAction::triggered, this, &TMainTray::actAutoStartSystemExecute);

    pmTray = new QMenu(&window);
    pmTray->setObjectName(QStringLiteral("pmTray"));
    mniHideOnStart = pmTray->addAction(QStringLiteral("启动时隐藏主窗口"));
    mniHideOnStart->setObjectName(QStringLiteral("mniHideOnStart"));
    mniHideOnStart->setCheckable(true);
    mniHideOnStart->setChecked(true); // ticked whenever the program starts
    connect(mniHideOnStart, &QAction::triggered, this, &TMainTray::mniHideOnStartClick);
    mniAutoStartSystem = pmTray->addAction(actAutoStartSystem->text());
    mniAutoStartSystem->setObjectName(QStringLiteral("mniAutoStartSystem"));
    mniAutoStartSystem->setCheckable(true);
    // The item runs the command; the command's tick then shows on the item again.
    connect(mniAutoStartSystem, &QAction::triggered, actAutoStartSystem, &QAction::trigger);
    pmTray->addSeparator();
    mniExit = pmTray->addAction(QStringLiteral("退出"));
    mniExit->setObjectName(QStringLiteral("mniExit"));
    // Closing asks the exit question of the main window.
    connect(mniExit, &QAction::triggered, &window, [this] { window_.close(); });

    // The box is bound to the command the same way.
    connect(&autoStartBox_, &QCheckBox::clicked, this, [this] {
        {
            const QSignalBlocker still(autoStartBox_); // the command sets it
            autoStartBox_.setChecked(actAutoStartSystem->isChecked());
        }
        actAutoStartSystem->trigger();
    });

    const QIcon picture = TrayIconPicture(window);
    // The same picture stands for the program in the window's frame, the task bar and
    // every box and reminder it opens.
    if (QApplication::windowIcon().isNull()) QApplication::setWindowIcon(picture);
    TrayIcon = new QSystemTrayIcon(picture, &window);
    TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
    TrayIcon->setContextMenu(pmTray);
    TrayIcon->setToolTip(window.windowTitle());
    connect(TrayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // A left click or a double click brings the window back.
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    RestoreWindow();
            });
    TrayIcon->show(); // stays invisible where there is no tray
    window.installEventFilter(this);
}

void TMainTray::ShowAutoStartTick(bool ticked) {
    mniAutoStartSystem->setChecked(ticked);
    const QSignalBlocker quiet(autoStartBox_);
    autoStartBox_.setChecked(ticked);
}

void TMainTray::ReadAutoStartSystem() {
    const bool ticked = ReadAutoStartState(programPath_);
    actAutoStartSystem->setChecked(ticked);
    ShowAutoStartTick(ticked); // also when the tick did not change
}

void TMainTray::RestoreTrayItemTick(bool ticked) {
    mniAutoStartSystem->setChecked(ticked);
}

void TMainTray::actAutoStartSystemExecute() {
    const bool ticked = actAutoStartSystem->isChecked();
    const std::optional<std::string> error =
        ticked ? WriteRunEntry(programPath_) : DeleteRunEntry();
    // A refused write is shown; the tick keeps its new state.
    if (error) ShowErrorBox(&window_, QString::fromStdString(*error));
}

void TMainTray::mniHideOnStartClick() {
    if (const auto error = WriteStartHidden(mniHideOnStart->isChecked()))
        ShowErrorBox(&window_, QString::fromStdString(*error));
}

void TMainTray::SetHint(const QString& text) {
    if (TrayIcon->toolTip() != text) TrayIcon->setToolTip(text);
}

bool TMainTray::CanHideInTray() const {
    return QSystemTrayIcon::isSystemTrayAvailable() && TrayIcon->isVisible();
}

void TMainTray::RestoreWindow() {
    window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
    window_.show();
    window_.raise();
    window_.activateWindow();
}

bool TMainTray::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::WindowStateChange &&
        window_.isMinimized() && CanHideInTray()) {
        // Hidden once the state change is done; without a tray it stays a normal minimise.
        QTimer::singleShot(0, &window_, [this] {
            if (window_.isMinimized() && CanHideInTray()) window_.hide();
        });
    }
    return QObject::eventFilter(watched, event);
}

} // namespace sorvex
