// The main window's place in the notification area: the tray icon with its menu, the
// start-hidden choice, the start-with-the-system command actAutoStartSystem bound to the
// search page's tick box, and minimise-to-tray. Where no tray exists the window
// minimises as usual and is never hidden.
#pragma once

#include <QObject>
#include <QString>

#include <string>

class QAction;
class QCheckBox;
class QMainWindow;
class QMenu;
class QSystemTrayIcon;

namespace sorvex {

class TMainTray : public QObject {
    Q_OBJECT
public:
    // window: the main window (parent of everything here); autoStartBox: the search page's
    // bsknchckrdbxAutoStartSystem; programPath: what the run entry starts.
    TMainTray(QMainWindow& window, QCheckBox& autoStartBox, std::string programPath);

    QSystemTrayIcon* TrayIcon = nullptr;
    QMenu* pmTray = nullptr;
    QAction* mniHideOnStart = nullptr;     // "启动时隐藏主窗口"
    QAction* mniAutoStartSystem = nullptr; // "开机自动启动", bound to actAutoStartSystem
    QAction* mniExit = nullptr;            // "退出"
    QAction* actAutoStartSystem = nullptr;

    // The start-up reading: ticks the command (and with it the box and the tray item) when
    // the stored run entry starts this program. Writes nothing.
    void ReadAutoStartSystem();
    // The placement store's value: only the tray item's own tick.
    void RestoreTrayItemTick(bool ticked);

    // The icon's hint: the status line.
    void SetHint(const QString& text);

    // Whether a minimise now goes to the tray (a tray exists and the icon is in it).
    bool CanHideInTray() const;
    // Brings the window back from the tray.
    void RestoreWindow();

    void actAutoStartSystemExecute();
    void mniHideOnStartClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows the command's tick on the tray item and the tick box.
    void ShowAutoStartTick(bool ticked);

    QMainWindow& window_;
    QCheckBox& autoStartBox_;
    std::string programPath_;
};

} // namespace sorvex
