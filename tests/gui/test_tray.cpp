// The tray menu, the start-with-the-system command bound to its tick box, the start-hidden
// item and minimise-to-tray. Offscreen there is no tray; the case that needs one runs
// again under Xvfb with a tray host (tests/gui/with-tray-host).
#include "gui_test_base.h"

#include "core/platform/autostart.h"
#include "core/platform/placement_store.h"
#include "core/platform/program_dir.h"
#include "core/support/product.h"
#include "gui/search/search_page.h"
#include "gui/shell/main_form.h"
#include "gui/shell/main_tray.h"
#include "support/fake_market.h"
#include "support/market_settings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <filesystem>

using namespace sorvex;
using namespace sorvex::test;

namespace {

struct Ticks {
    bool command;
    bool item;
    bool box;
    bool stored; // the run entry exists
};

Ticks Read(TMainForm& form) {
    return Ticks{form.Tray->actAutoStartSystem->isChecked(),
                 form.Tray->mniAutoStartSystem->isChecked(),
                 form.SearchPage()->bsknchckrdbxAutoStartSystem->isChecked(),
                 std::filesystem::exists(AutoStartFilePath())};
}

bool Same(const Ticks& t, bool v) {
    return t.command == v && t.item == v && t.box == v && t.stored == v;
}

} // namespace

class TestTray : public QObject {
    Q_OBJECT
private slots:
    void menuOrder();
    void boundTicksBothWays();
    void startupReadingAndStoredItemTick();
    void refusedWriteKeepsTheTick();
    void startHiddenItem();
    void exitFromTheMenuDuringASearch();
    void exitFromTheTrayWhileHidden();
    void statusLineIsTheIconsHint();
    void minimiseWithoutTray();
    void minimiseWithTray();
};

void TestTray::menuOrder() {
    GuiTestDir dir;
    TMainForm form({});
    form.tmrCheckData->stop();
    QCOMPARE(form.Tray->TrayIcon->contextMenu(), form.Tray->pmTray);
    QStringList items;
    for (const QAction* a : form.Tray->pmTray->actions())
        items << (a->isSeparator() ? QString("-") : a->text());
    QCOMPARE(items, QStringList({"启动时隐藏主窗口", "开机自动启动", "-", "退出"}));
    QVERIFY(form.Tray->mniHideOnStart->isCheckable());
    QVERIFY(form.Tray->mniHideOnStart->isChecked()); // ticked at every start
    QVERIFY(form.Tray->mniAutoStartSystem->isCheckable());
    QVERIFY(!form.Tray->mniExit->isCheckable());
    QCOMPARE(form.Tray->actAutoStartSystem->text(), QString("开机自动启动"));
    QVERIFY(Same(Read(form), false)); // no entry stored: all unticked, nothing written
    QVERIFY(!std::filesystem::exists(StartHiddenFilePath()));
}

void TestTray::boundTicksBothWays() {
    GuiTestDir dir;
    TMainForm form({});
    form.tmrCheckData->stop();
    form.show();
    // The tray item ticks the command, the box and writes the entry.
    form.Tray->mniAutoStartSystem->trigger();
    QVERIFY(Same(Read(form), true));
    QCOMPARE(ReadRunEntry(), "\"" + ProgramFilePath() + "\" -autorun");
    // The box unticks all three and deletes the entry.
    QTest::mouseClick(form.SearchPage()->bsknchckrdbxAutoStartSystem, Qt::LeftButton);
    QVERIFY(Same(Read(form), false));
    // The box ticks, the tray item unticks.
    QTest::mouseClick(form.SearchPage()->bsknchckrdbxAutoStartSystem, Qt::LeftButton);
    QVERIFY(Same(Read(form), true));
    form.Tray->mniAutoStartSystem->trigger();
    QVERIFY(Same(Read(form), false));
}

void TestTray::startupReadingAndStoredItemTick() {
    GuiTestDir dir;
    // An entry naming the program in other letter case counts.
    std::string upper = ProgramFilePath();
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    QVERIFY(!WriteRunEntry(upper).has_value());
    const std::string stored = ReadWholeFile(AutoStartFilePath());
    {
        TMainForm form({});
        form.tmrCheckData->stop();
        QVERIFY(Same(Read(form), true));
        form.show();
        // The item is unticked alone (as the placement store may do), then saved on exit.
        form.Tray->RestoreTrayItemTick(false);
    }
    QCOMPARE(LoadPlacement(dir.path()).Values.at("mniAutoStartSystem"), std::string("0"));
    TMainForm again({});
    again.tmrCheckData->stop();
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    // Put back after the start-up reading: only the tray item, nothing written.
    const Ticks t = Read(again);
    QVERIFY(t.command && t.box && t.stored && !t.item);
    QCOMPARE(ReadWholeFile(AutoStartFilePath()), stored);
    // The next use sets all three alike.
    again.Tray->mniAutoStartSystem->trigger();
    QVERIFY(Same(Read(again), false));
}

void TestTray::refusedWriteKeepsTheTick() {
    GuiTestDir dir;
    std::filesystem::create_directories(dir.path() + "config");
    dir.dir().WriteFile("config/autostart", "a file where the folder belongs");
    BoxAnswerer answers;
    TMainForm form({});
    form.tmrCheckData->stop();
    form.show();
    QTest::mouseClick(form.SearchPage()->bsknchckrdbxAutoStartSystem, Qt::LeftButton);
    QCOMPARE(answers.Seen().size(), std::size_t(1));
    QCOMPARE(answers.Seen()[0].icon, QMessageBox::Critical);
    QCOMPARE(answers.Seen()[0].caption, QString::fromUtf8(ProductTitle.data()));
    QVERIFY(answers.Seen()[0].text.contains("autostart"));
    const Ticks t = Read(form);
    QVERIFY(t.command && t.item && t.box && !t.stored);
}

void TestTray::startHiddenItem() {
    GuiTestDir dir;
    TMainForm form({});
    form.tmrCheckData->stop();
    form.Tray->mniHideOnStart->trigger(); // unticked: the key is removed (none was there)
    QVERIFY(!form.Tray->mniHideOnStart->isChecked());
    QCOMPARE(ReadStartHidden(), std::nullopt);
    form.Tray->mniHideOnStart->trigger();
    QCOMPARE(ReadStartHidden(), std::optional<std::string>("1"));
    form.Tray->mniHideOnStart->trigger();
    QCOMPARE(ReadStartHidden(), std::nullopt);
    QVERIFY(!std::filesystem::exists(StartHiddenFilePath()));
}

void TestTray::exitFromTheMenuDuringASearch() {
    GuiTestDir dir;
    FakeScenario scenario;
    FakeKeyword& piano = scenario.AddKeyword("piano");
    piano.Fill(100, "peer", 1000);
    piano.totalPage = 10;
    FakeMarket market(scenario);
    dir.WriteSettings(MarketSettings(market, PageInterval(200)));
    BoxAnswerer answers;
    TMainForm form({});
    form.tmrCheckData->stop();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.SearchPage()->cbbWangWang->setEditText("abc");
    form.SearchPage()->cbbKeyWord->setEditText("piano");
    int step = 0;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, [&] {
        const std::size_t pages = market.RequestsTo("/search").size();
        if (step == 0 && pages == 2) {
            step = 1;
            answers.Queue(QMessageBox::Cancel);
            form.Tray->mniExit->trigger();
        } else if (step == 1 && pages == 3) {
            step = 2;
            answers.Queue(QMessageBox::Ok);
            form.Tray->mniExit->trigger();
        }
    });
    watcher.start(5);
    form.SearchPage()->btnStart->click(); // returns when the run has stopped
    watcher.stop();
    QCOMPARE(step, 2);
    QCOMPARE(answers.Seen().size(), std::size_t(2));
    for (const SeenBox& box : answers.Seen()) {
        QCOMPARE(box.text, QString::fromStdString(ExitWhileSearchingQuestion()));
        QCOMPARE(box.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    }
    QCOMPARE(market.RequestsTo("/search").size(), std::size_t(3)); // Cancel searched on
    QVERIFY(!form.isVisible());
    QVERIFY(form.Reminders().empty()); // a stopped run shows none
}

void TestTray::exitFromTheTrayWhileHidden() {
    GuiTestDir dir;
    BoxAnswerer answers(QMessageBox::Yes);
    {
        TMainForm form({});
        form.tmrCheckData->stop();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.SearchPage()->chkAutoSearch->click();
        QVERIFY(form.tmrAutoSearch->isActive());
        // Hidden as minimise-to-tray leaves it; 退出 from the tray menu, then 是.
        form.hide();
        QTimer::singleShot(0, form.Tray->mniExit, &QAction::trigger);
        // The program's own main loop: 退出 must end it (the guard only keeps a failure
        // from hanging the test).
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(30000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(answers.Seen().size(), std::size_t(1));
        QCOMPARE(answers.Seen()[0].text, QString::fromStdString(ExitWhenIdleQuestion()));
        QVERIFY(!form.tmrAutoSearch->isActive());
        QVERIFY(!form.tmr1->isActive());
    }
    // The placement is kept as after a close of the shown window.
    QVERIFY(LoadPlacement(dir.path()).Saved);
}

void TestTray::statusLineIsTheIconsHint() {
    GuiTestDir dir;
    TMainForm form({});
    form.tmrCheckData->stop();
    QVERIFY(WaitFor([&] { return !form.statusMsg->text().isEmpty(); }, 3000));
    QVERIFY(
        WaitFor([&] { return form.Tray->TrayIcon->toolTip() == form.statusMsg->text(); }, 3000));
    // The tray's picture is the program's own in its windows as well.
    QVERIFY(!form.Tray->TrayIcon->icon().isNull());
    QCOMPARE(form.windowIcon().pixmap(16).toImage(),
             form.Tray->TrayIcon->icon().pixmap(16).toImage());
}

void TestTray::minimiseWithoutTray() {
    if (QSystemTrayIcon::isSystemTrayAvailable()) QSKIP("a tray exists here");
    GuiTestDir dir;
    TMainForm form({});
    form.tmrCheckData->stop();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(!form.Tray->CanHideInTray());
    form.showMinimized();
    RunQueuedEvents(); // where a tray exists, the window hides now
    // An ordinary minimise: never hidden beyond reach.
    QVERIFY(form.isMinimized());
    QVERIFY(form.isVisible());
}

void TestTray::minimiseWithTray() {
    // Under the tray host the tray may still be coming up, and a missing tray is a
    // failure, not a skip.
    const bool expected = !qEnvironmentVariableIsEmpty("SORVEX_EXPECT_TRAY");
    if (!(expected ? WaitFor(QSystemTrayIcon::isSystemTrayAvailable, 30000)
                   : QSystemTrayIcon::isSystemTrayAvailable())) {
        QVERIFY2(!expected, "the tray host has no tray");
        QSKIP("no tray here (runs under a tray host)");
    }
    GuiTestDir dir;
    TMainForm form({});
    form.tmrCheckData->stop();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(WaitFor([&] { return form.Tray->CanHideInTray(); }));
    form.showMinimized();
    QVERIFY(WaitFor([&] { return !form.isVisible(); }));
    // A click on the icon brings it back.
    emit form.Tray->TrayIcon->activated(QSystemTrayIcon::Trigger);
    QVERIFY(WaitFor([&] { return form.isVisible() && !form.isMinimized(); }));
}

SORVEX_GUI_TEST_MAIN(TestTray)
#include "test_tray.moc"
