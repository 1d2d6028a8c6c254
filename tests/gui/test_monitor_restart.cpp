// What the seller monitors survives a restart: a start with the system ("-autorun")
// resumes 采集全部关键字, 采集全部旺旺, the interval and automatic searching, and the window
// shows what will run.
#include "gui_test_base.h"

#include "core/platform/settings.h"
#include "core/platform/settings_monitor.h"
#include "gui/search/search_page.h"
#include "gui/shell/main_form.h"

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

using namespace sorvex;
using namespace sorvex::test;

// These tests check what the monitor choices become across forms built one after another in the
// same GuiTestDir.
class TestMonitorRestart : public QObject {
    Q_OBJECT
private slots:
    void choicesSurviveARebootWithAutorun();
    void autorunTickIsNotTheSellers();
    void unreadableValuesKeepDefaults_data();
    void unreadableValuesKeepDefaults();
};

// The first form changes four controls. Their values are read back from the directory while that
// form is still alive. A second form started with -autorun must show all four.
void TestMonitorRestart::choicesSurviveARebootWithAutorun() {
    GuiTestDir dir;
    {
        TMainForm form({});
        TSearchPage* page = form.SearchPage();
        // click() goes through the same signal path as the seller's mouse, so the change handlers
        // store each choice.
        page->chkSearchAll->click();
        page->chkAllWangWang->click();
        page->bsSkinSpinEdit1->setValue(30);
        page->chkAutoSearch->click();
        // In the file at once: a reboot never closes the window.
        const auto stored = LoadMonitorChoices(dir.path());
        QVERIFY(stored.has_value());
        // The stored record holds exactly the values set above, including the 30-minute interval.
        QCOMPARE(*stored, (TMonitorChoices{true, true, true, 30}));
    }
    TMainForm form({"-autorun"});
    TSearchPage* page = form.SearchPage();
    QVERIFY(page->chkSearchAll->isChecked());
    QVERIFY(page->chkAllWangWang->isChecked());
    QCOMPARE(page->bsSkinSpinEdit1->value(), 30);
    QVERIFY(page->chkAutoSearch->isChecked());
    // The first run waits five minutes for the network; the window says when it comes.
    QVERIFY(form.tmrAutoSearch->isActive());
    QCOMPARE(form.tmrAutoSearch->interval(), 300000);
    // The label is filled after construction, so the test waits for its "下次搜索 " prefix instead of
    // reading it at once.
    QVERIFY(WaitFor([&] { return page->lblNextSearch->text().startsWith("下次搜索 "); }));
}

// -autorun ticks 自动搜索 only for that session. Saving another choice during such a session must not
// store the tick as the seller's own.
void TestMonitorRestart::autorunTickIsNotTheSellers() {
    GuiTestDir dir;
    {
        TMainForm form({});
        form.SearchPage()->chkSearchAll->click();
    }
    {
        TMainForm form({"-autorun"});
        QVERIFY(form.SearchPage()->chkAutoSearch->isChecked());
        QVERIFY(form.SearchPage()->chkSearchAll->isChecked());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // This click saves the monitor choices while 自动搜索 appears ticked only because of -autorun.
        form.SearchPage()->chkAllWangWang->click();
    }
    // The seller never ticked 自动搜索: a start of their own leaves it off.
    TMainForm form({});
    QVERIFY(!form.SearchPage()->chkAutoSearch->isChecked());
    QVERIFY(form.SearchPage()->chkAllWangWang->isChecked());
    QVERIFY(!form.tmrAutoSearch->isActive());
}

// Each row gives a settings text to write. stored says whether LoadMonitorChoices finds anything.
// all is the expected 采集全部关键字 tick, and minutes the expected interval, where 10 is the default.
void TestMonitorRestart::unreadableValuesKeepDefaults_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("all");
    QTest::addColumn<int>("minutes");
    QTest::newRow("no section: nothing stored") << "[Market]\nSearchHost=x\n"
                                                << false << false << 10;
    QTest::newRow("words are not flags")
        << "[Monitor]\nSearchAllKeywords=yes\nIntervalMinutes=abc\n"
        << true << false << 10;
    // Out-of-range intervals are clamped to the spin box's range rather than dropped: 99999
    // becomes 1500 and -5 becomes 1.
    QTest::newRow("interval above the box's range is its largest")
        << "[Monitor]\nSearchAllKeywords=1\nIntervalMinutes=99999\n"
        << true << true << 1500;
    QTest::newRow("interval below the box's range is its smallest")
        << "[Monitor]\nIntervalMinutes=-5\n"
        << true << false << 1;
}

void TestMonitorRestart::unreadableValuesKeepDefaults() {
    QFETCH(QString, section);
    QFETCH(bool, stored);
    QFETCH(bool, all);
    QFETCH(int, minutes);
    GuiTestDir dir;
    dir.WriteSettings(section.toStdString());
    const auto choices = LoadMonitorChoices(dir.path());
    QCOMPARE(choices.has_value(), stored);
    TMainForm form({});
    QCOMPARE(form.SearchPage()->chkSearchAll->isChecked(), all);
    QCOMPARE(form.SearchPage()->bsSkinSpinEdit1->value(), minutes);
    // Saving keeps the rest of the file.
    form.SearchPage()->chkAllWangWang->click();
    if (section.contains("SearchHost")) {
        QCOMPARE(LoadSettings(dir.path()).SearchHost, std::string("x"));
    }
    // Even in the row with no [Monitor] section, the click above has written one, so this load has
    // a value.
    QVERIFY(LoadMonitorChoices(dir.path())->SearchAllUserNames);
}

SORVEX_GUI_TEST_MAIN(TestMonitorRestart)
#include "test_monitor_restart.moc"
