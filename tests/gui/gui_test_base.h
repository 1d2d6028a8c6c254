// Shared pieces of the window tests: a temporary program directory (SORVEX_DIR and the
// lock directory point into it), and an answerer that replies to message boxes the way
// a user would, recording what each box said.
#pragma once

#include "support/temp_dir.h"

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace sorvex::test {

// One program directory per test case. Sets SORVEX_DIR, SORVEX_LOCK_DIR and XDG_CONFIG_HOME
// (its "config" folder) while alive.
class GuiTestDir {
public:
    GuiTestDir();
    ~GuiTestDir();
    GuiTestDir(const GuiTestDir&) = delete;
    GuiTestDir& operator=(const GuiTestDir&) = delete;

    const std::string& path() const { return dir_.path(); }
    const TempDir& dir() const { return dir_; }
    // Writes sorvex.ini with the given body.
    void WriteSettings(const std::string& ini) const { dir_.WriteFile("sorvex.ini", ini); }

private:
    TempDir dir_;
};

// What a message box showed.
struct SeenBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QStringList buttonTexts; // as shown, in the order of the standard buttons
};

// Watches for modal message boxes and presses the queued answers (the default answer when
// the queue is empty). Other modal windows go to OnOtherModal when it is set.
class BoxAnswerer : public QObject {
    Q_OBJECT
public:
    explicit BoxAnswerer(QMessageBox::StandardButton defaultAnswer = QMessageBox::Ok);

    void Queue(QMessageBox::StandardButton answer) { answers_.push_back(answer); }
    const std::vector<SeenBox>& Seen() const { return seen_; }
    void ClearSeen() { seen_.clear(); }
    std::function<void(QWidget*)> OnOtherModal;

private:
    void Poll();
    QTimer timer_;
    QMessageBox::StandardButton default_;
    std::deque<QMessageBox::StandardButton> answers_;
    std::vector<SeenBox> seen_;
};

// Catches every http, https and file address the program hands to the desktop's opener.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    UrlRecorder();
    ~UrlRecorder() override;
    std::vector<QString> opened;
public slots:
    void open(const QUrl& url);
};

// Runs a Qt Test class with the program's skin applied, as the program shows itself.
int RunGuiTest(int argc, char** argv, QObject* test);

// Processes events until pred() holds or timeoutMs passed; returns pred().
bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 5000);

// Delivers what the event loop already holds (posted events, zero-delay timers, layout
// requests, window-system events) and what those queue in turn, a few rounds deep; no
// time passes for timers with a delay. For checks that a step set nothing else going.
void RunQueuedEvents();

} // namespace sorvex::test

#define SORVEX_GUI_TEST_MAIN(TestClass)                                                            \
    int main(int argc, char** argv) {                                                              \
        TestClass test;                                                                            \
        return sorvex::test::RunGuiTest(argc, argv, &test);                                        \
    }
