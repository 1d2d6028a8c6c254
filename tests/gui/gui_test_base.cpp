#include "gui_test_base.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QTest>

#include "gui/shell/app_skin.h"
#include "gui/shell/qt_translations.h"

namespace sorvex::test {

GuiTestDir::GuiTestDir() {
    qputenv("SORVEX_DIR", QByteArray::fromStdString(dir_.path()));
    qputenv("SORVEX_LOCK_DIR", QByteArray::fromStdString(dir_.path()));
    // The run entry and the start-hidden value go to the test's own XDG config folder.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir_.path() + "config"));
}

GuiTestDir::~GuiTestDir() {
    qunsetenv("SORVEX_DIR");
    qunsetenv("SORVEX_LOCK_DIR");
    qunsetenv("XDG_CONFIG_HOME");
}

BoxAnswerer::BoxAnswerer(QMessageBox::StandardButton defaultAnswer) : default_(defaultAnswer) {
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, &BoxAnswerer::Poll);
    timer_.start();
}

void BoxAnswerer::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box == nullptr) {
        if (OnOtherModal) OnOtherModal(modal);
        return;
    }
    QStringList texts;
    for (int flag = QMessageBox::FirstButton; flag <= QMessageBox::LastButton; flag <<= 1) {
        const auto standard = static_cast<QMessageBox::StandardButton>(flag);
        if (QAbstractButton* b = box->button(standard)) texts << b->text();
    }
    seen_.push_back(
        SeenBox{box->windowTitle(), box->text(), box->icon(), box->standardButtons(), texts});
    QMessageBox::StandardButton answer = default_;
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    }
    if (QAbstractButton* button = box->button(answer)) {
        button->click();
    } else {
        box->reject();
    }
}

UrlRecorder::UrlRecorder() {
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
}

UrlRecorder::~UrlRecorder() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void UrlRecorder::open(const QUrl& url) {
    opened.push_back(url.toString(QUrl::FullyEncoded));
}

int RunGuiTest(int argc, char** argv, QObject* test) {
    QApplication app(argc, argv);
    ApplySkin(app);
    LoadQtTranslations(app);
    return QTest::qExec(test, argc, argv);
}

void RunQueuedEvents() {
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

bool WaitFor(const std::function<bool()>& pred, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!pred()) {
        if (clock.elapsed() > timeoutMs) return pred();
        QTest::qWait(10);
    }
    return true;
}

} // namespace sorvex::test
