// The main window's start-up state, command-line switches, centring, placement and the
// two close questions.
#include "gui_test_base.h"

#include "core/support/product.h"
#include "gui/shell/main_form.h"
#include "gui/search/result_list_widget.h"
#include "gui/search/search_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace sorvex;
using namespace sorvex::test;

namespace {

// Collects tab captions in index order. With visibleOnly set, tabs hidden through isTabVisible are
// skipped, so a widget holding four tabs with one hidden gives three captions.
QStringList TabCaptions(const QTabWidget* tabs, bool visibleOnly) {
    QStringList out;
    for (int i = 0; i < tabs->count(); ++i) {
        if (!visibleOnly || tabs->isTabVisible(i)) out << tabs->tabText(i);
    }
    return out;
}

} // namespace

// Qt Test runs each private slot as a test function. A slot ending in _data supplies the rows for
// the test of the same name, which is then run once per row.
class TestMainForm : public QObject {
    Q_OBJECT
private slots:
    void startupState();
    void everyControlByName();
    void commandLine_data();
    void commandLine();
    void centredWithoutPlacement();
    void placementSurvivesRestart();
    void minimisedAtExitOpensShown();
    void closeWhenIdle();
    void closeWhileSearching();
};

// Each test makes a GuiTestDir before any TMainForm. The monitor tests later read the form's saved
// choices back from that directory's path.
void TestMainForm::startupState() {
    GuiTestDir dir;
    TMainForm form({});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // This is the size with no placement stored, since the GuiTestDir is new.
    QCOMPARE(form.size(), QSize(1009, 650));
    // Only the leading characters are compared, as many as ProductTitle has, so the title may
    // carry more text after the product name.
    QCOMPARE(
        form.windowTitle().left(static_cast<int>(QString::fromUtf8(ProductTitle.data()).size())),
        QString::fromUtf8(ProductTitle.data()));
    QCOMPARE(TabCaptions(form.pgc1, false),
             QStringList({"使用前必看", "第一步>>采集排名数据", "第二步>>分析历史排名", "历史提醒",
                          "使用帮助"}));
    // The tab in front at start is the search page, the second caption, not the foreword that
    // comes first.
    QCOMPARE(form.pgc1->currentWidget(), form.tsSearchSetting);

    TSearchPage* page = form.SearchPage();
    QCOMPARE(page->bsrbnStep1->tabText(page->bsrbnStep1->currentIndex()), QString("采集宝贝"));
    // The inner page in front is the result list; "DEBUG" is never offered.
    QCOMPARE(page->pgcResult->tabText(page->pgcResult->currentIndex()), QString("排名列表"));
    QVERIFY(page->lvListTop->isVisible());
    QCOMPARE(TabCaptions(page->pgcResult, true), QStringList({"排名列表", "概要信息", "搜索计划"}));
    // There are four tabs while only three captions are visible: the fourth tab exists but is
    // hidden.
    QCOMPARE(page->pgcResult->count(), 4);

    QCOMPARE(page->cbbMaxPage->currentText(), QString("最大值"));
    QCOMPARE(page->cbbSearchType->currentText(), QString("所有宝贝"));
    QCOMPARE(page->cbbResultBucket->currentText(), QString("随机"));
    // The bucket box is filled with its 22 entries even though it is hidden at start.
    QCOMPARE(page->cbbResultBucket->count(), 22);
    QVERIFY(!page->cbbResultBucket->isVisible());
    QVERIFY(!page->cbbSortType->isVisible());
    QVERIFY(page->btnLocalBucketID->isVisible());
    QVERIFY(page->btnStart->isEnabled());
    QVERIFY(!page->btnStop->isEnabled());
    QCOMPARE(page->bsSkinSpinEdit1->value(), 10);
    QVERIFY(!page->chkAutoSearch->isChecked());

    // Twelve result columns, the last two present and empty of rows.
    QCOMPARE(page->lvListTop->columnCount(), 13);
    // Columns 10 and 11 are the two time columns; they are checked by header text only.
    QCOMPARE(page->lvListTop->horizontalHeaderItem(10)->text(), QString("剩余时间"));
    QCOMPARE(page->lvListTop->horizontalHeaderItem(11)->text(), QString("下架时间"));

    // These are the run state's defaults. PageLimit 0 goes with cbbMaxPage showing 最大值, and the
    // bucket texts are set without any search having run.
    const TRunState& run = form.Context().Run;
    QCOMPARE(run.PageLimit, 0);
    QCOMPARE(run.TotalPage, 100);
    QCOMPARE(run.BucketIdText, std::string("3"));
    QCOMPARE(run.BucketCellText, std::string("79"));
    QVERIFY(!run.Searching);
    QVERIFY(!run.ShowAll);
    // Equal start and end times mark that no run has happened yet.
    QCOMPARE(run.RunStartTime, run.RunEndTime);

    // tmr1 runs from construction. The auto-search timer is configured at 300000 ms (five minutes)
    // but only started by -autorun (see commandLine).
    QVERIFY(form.tmr1->isActive());
    QVERIFY(!form.tmrAutoSearch->isActive());
    QCOMPARE(form.tmrAutoSearch->interval(), 300000);
    // The null check comes first so that a missing imgHint fails the test instead of being
    // dereferenced.
    QVERIFY(form.imgHint != nullptr && !form.imgHint->isVisible());
    QCOMPARE(form.imgHint->size(), QSize(60, 60));
}

// Controls are found through findChild by objectName. Renaming an objectName breaks this lookup
// even when the widget still exists.
void TestMainForm::everyControlByName() {
    GuiTestDir dir;
    TMainForm form({});
    struct Expect {
        const char* name;
        const char* caption; // nullptr: no caption to check
    };
    // A nullptr caption means the row only checks that the control exists.
    const Expect controls[] = {
        {"pnlAd", nullptr},
        {"pgc1", nullptr},
        {"stat1", nullptr},
        {"statusMsg", nullptr},
        {"lblAdLink1", nullptr},
        {"imgHint", nullptr},
        {"tsForeword", nullptr},
        {"tsSearchSetting", nullptr},
        {"tsTopList", nullptr},
        {"tsHintList", nullptr},
        {"tsHelp", nullptr},
        {"bsrbnStep1", nullptr},
        {"btnStart", nullptr},
        {"btnStop", "停止搜索"},
        {"btnAddKey", "保存关键字"},
        {"btnDelKey", "删除关键字"},
        {"cbbKeyWord", nullptr},
        {"cbbSearchType", nullptr},
        {"cbbLoc", nullptr},
        {"chkShowAll", "搜索时显示同行"},
        {"cbbMaxPage", nullptr},
        {"cbbWangWang", nullptr},
        {"chkSearchAll", "采集全部关键字"},
        {"chkAllWangWang", "采集全部旺旺"},
        {"cbbSearchCategory", nullptr},
        {"btnLocalBucketID", "同步浏览器结果"},
        {"cbbResultBucket", nullptr},
        {"lblResultBucket", "淘宝缓存池"},
        {"cbbSortType", nullptr},
        {"lblSortType", "排序方式"},
        {"lblTitle", nullptr},
        {"lvListTop", nullptr},
        {"embdwbTemp", nullptr},
        {"bsSkinSpinEdit1", nullptr},
        {"chkAutoSearch", "自动搜索"},
        {"lblLastSearchTime", nullptr},
        {"bsknchckrdbxAutoStartSystem", "开机自动启动"},
        {"lvHintHistory", nullptr},
        {"btnCheckUpdate", "检查更新"},
        {"embdwbHelp", nullptr},
    };
    for (const Expect& c : controls) {
        // findChild searches the form's whole child tree, so controls owned by the search page are
        // found too.
        QWidget* w = form.findChild<QWidget*>(QString::fromUtf8(c.name));
        // The message is the control's name, so a failure reports which one is missing.
        QVERIFY2(w != nullptr, c.name);
        if (c.caption == nullptr) continue;
        QString text;
        // The caption is read from a button (push button or check box) or from a QLabel. Any other
        // widget type leaves text empty, and the comparison then fails.
        if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
        if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
        QCOMPARE(text, QString::fromUtf8(c.caption));
    }
    TSearchPage* page = form.SearchPage();
    QStringList sorts;
    // The expected list below fixes the order in which the group's buttons were added.
    for (QAbstractButton* b : page->SortButtons->buttons())
        sorts << b->text();
    QCOMPARE(sorts, QStringList({"综合", "人气↓", "销量↓", "信用↓", "最新↓", "价格↑"}));
    // At start the group has a checked button, and its id is 0.
    QCOMPARE(page->SortButtons->checkedId(), 0);
    QStringList types;
    for (int i = 0; i < page->cbbSearchType->count(); ++i)
        types << page->cbbSearchType->itemText(i);
    QCOMPARE(types, QStringList({"所有宝贝", "天猫", "二手", "商城搜索"}));
    QStringList pages;
    for (int i = 0; i < page->cbbMaxPage->count(); ++i)
        pages << page->cbbMaxPage->itemText(i);
    // Entry 0, 最大值, is the one shown at start, matching PageLimit 0 in startupState.
    QCOMPARE(pages, QStringList({"最大值", "1", "2", "3", "4", "5", "6", "10", "15", "20", "30",
                                 "50", "80"}));
}

// The table's rows together fix the switch rules. Only the first argument is looked at. It is
// compared without regard to case. It must match a switch exactly.
void TestMainForm::commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("autoSearch");
    QTest::addColumn<bool>("showAll");
    QTest::newRow("none") << QStringList() << false << false;
    QTest::newRow("upper") << QStringList({"-AUTORUN"}) << true << false;
    QTest::newRow("lower, as the autostart entry writes it")
        << QStringList({"-autorun"}) << true << false;
    QTest::newRow("mixed case") << QStringList({"-AuToRuN"}) << true << false;
    // "-autorun" as the second argument does nothing because the first argument, "x", is not a
    // switch.
    QTest::newRow("second argument is ignored") << QStringList({"x", "-autorun"}) << false << false;
    // -showall in first place wins, and the -autorun after it is ignored.
    QTest::newRow("only the first switch counts")
        << QStringList({"-showall", "-autorun"}) << false << true;
    QTest::newRow("showall") << QStringList({"-SHOWALL"}) << false << true;
    // Matching is on the whole argument, so a longer word starting with the switch does not count.
    QTest::newRow("prefix is not the switch") << QStringList({"-autorunx"}) << false << false;
}

// Each row builds a fresh form with its arguments. It is never shown, because the timer, the run
// state and the tick box are already set when the constructor returns.
void TestMainForm::commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, autoSearch);
    QFETCH(bool, showAll);
    GuiTestDir dir;
    TMainForm form(arguments);
    QCOMPARE(form.tmrAutoSearch->isActive(), autoSearch);
    // The interval is 300000 ms in every row, whether or not the timer runs.
    QCOMPARE(form.tmrAutoSearch->interval(), 300000);
    QCOMPARE(form.Context().Run.ShowAll, showAll);
    // The tick box shows what runs.
    QCOMPARE(form.SearchPage()->chkAutoSearch->isChecked(), autoSearch);
}

void TestMainForm::centredWithoutPlacement() {
    GuiTestDir dir;
    TMainForm form({});
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Whole-screen halves dropped toward zero: the offscreen screen is narrower than the
    // window, so left is negative and (800 - 1009) / 2 must give -104, not -105.
    QCOMPARE(screen.size(), QSize(800, 800));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Vertically the window fits: (800 - 650) / 2 = 75. Integer division in C++ truncates toward
    // zero, which gives -104 for the left edge.
    QCOMPARE(form.pos(), QPoint(-104, 75));
}

// The first form is moved, resized and given focus in its own scope, then closed. A second form in
// the same directory must come back with that position, size and focused control.
void TestMainForm::placementSurvivesRestart() {
    GuiTestDir dir;
    // Every question box is answered Yes, so the exit question lets close() succeed.
    BoxAnswerer answers(QMessageBox::Yes);
    {
        TMainForm form({});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.move(33, 44);
        form.resize(1100, 700);
        form.SearchPage()->cbbWangWang->setFocus();
        // The move reaches the window system asynchronously. Closing before pos() shows it could
        // leave the old position as the one restored.
        QVERIFY(WaitFor([&] { return form.pos() == QPoint(33, 44); }));
        QVERIFY(form.close());
    }
    TMainForm again({});
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QCOMPARE(again.pos(), QPoint(33, 44));
    QCOMPARE(again.size(), QSize(1100, 700));
    // Focus is set after the window shows, so the test waits for a focus widget before comparing
    // its objectName.
    QVERIFY(WaitFor([&] { return again.focusWidget() != nullptr; }));
    QCOMPARE(again.focusWidget()->objectName(), QString("cbbWangWang"));
}

// The test runs twice, once from a normal window and once from a maximised one, and each time
// closes while minimised.
void TestMainForm::minimisedAtExitOpensShown() {
    GuiTestDir dir;
    BoxAnswerer answers(QMessageBox::Yes);
    // Left minimised (or hidden in the tray, which minimises first) when the seller quit.
    for (const bool maximised : {false, true}) {
        {
            TMainForm form({});
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            form.move(33, 44);
            QVERIFY(WaitFor([&] { return form.pos() == QPoint(33, 44); }));
            // The minimised flag is added with OR, so in the second round the maximised flag stays
            // under it.
            if (maximised) form.setWindowState(Qt::WindowMaximized);
            form.setWindowState(form.windowState() | Qt::WindowMinimized);
            QVERIFY(WaitFor([&] { return form.isMinimized(); }));
            QVERIFY(form.close());
        }
        // The next start shows the window, as it was before it was minimised.
        TMainForm again({});
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        // The restarted window is never minimised but keeps the maximised flag. The position is
        // checked only in the normal round, since a maximised window's position is the screen's.
        QVERIFY(!again.isMinimized());
        QCOMPARE(again.isMaximized(), maximised);
        if (!maximised) QCOMPARE(again.pos(), QPoint(33, 44));
        // The state is cleared before this close so that no maximised state is left behind for the
        // loop's next round.
        again.setWindowState(Qt::WindowNoState);
        QVERIFY(again.close());
    }
}

// Answering No leaves the window open and asks for no stop. Answering Yes closes it and sets
// StopRequested.
void TestMainForm::closeWhenIdle() {
    GuiTestDir dir;
    BoxAnswerer answers;
    TMainForm form({});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // Queue supplies the answer for the next box shown.
    answers.Queue(QMessageBox::No);
    QVERIFY(!form.close());
    QVERIFY(form.isVisible());
    QVERIFY(!form.Context().Run.StopRequested);
    // Seen records every box shown, so one entry means the question was asked exactly once for
    // this close.
    QCOMPARE(answers.Seen().size(), std::size_t(1));
    const SeenBox& asked = answers.Seen().front();
    QCOMPARE(asked.caption, QString::fromUtf8(ProductTitle.data()));
    QCOMPARE(asked.text, QString::fromStdString(ExitWhenIdleQuestion()));
    QCOMPARE(asked.icon, QMessageBox::Information);
    QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::No);

    answers.Queue(QMessageBox::Yes);
    QVERIFY(form.close());
    QVERIFY(!form.isVisible());
    QVERIFY(form.Context().Run.StopRequested);
}

// While Searching is set, closing asks a different question with Ok and Cancel buttons. Only Ok
// closes the form and requests a stop.
void TestMainForm::closeWhileSearching() {
    GuiTestDir dir;
    BoxAnswerer answers;
    TMainForm form({});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.Context().Run.Searching = true; // as during a run; the run itself is tested elsewhere

    answers.Queue(QMessageBox::Cancel);
    QVERIFY(!form.close());
    QVERIFY(!form.Context().Run.StopRequested);
    answers.Queue(QMessageBox::Ok);
    QVERIFY(form.close());
    QVERIFY(form.Context().Run.StopRequested);
    // Two boxes were seen, one per close; the first is checked in detail.
    QCOMPARE(answers.Seen().size(), std::size_t(2));
    QCOMPARE(answers.Seen()[0].text, QString::fromStdString(ExitWhileSearchingQuestion()));
    QCOMPARE(answers.Seen()[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(answers.Seen()[0].icon, QMessageBox::Information);
    // The flag is cleared before the form goes out of scope, so it is torn down in the idle state.
    form.Context().Run.Searching = false;
}

SORVEX_GUI_TEST_MAIN(TestMainForm)
#include "test_main_form.moc"
