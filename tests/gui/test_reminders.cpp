// Reminder windows, their stack, their timer and the reminder history, on the offscreen
// screen (800 x 800, the work area is the whole screen).
#include "gui_test_base.h"

#include "core/platform/autostart.h"
#include "core/platform/program_dir.h"
#include "core/reminders/hint_history.h"
#include "core/support/gbk.h"
#include "core/support/product.h"
#include "gui/reminders/hint_form.h"
#include "gui/reminders/hint_list_page.h"
#include "gui/reminders/hint_manager.h"
#include "gui/search/result_list_widget.h"
#include "gui/search/search_controller.h"
#include "gui/search/search_page.h"
#include "gui/shell/main_form.h"
#include "support/fake_market.h"
#include "support/market_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace sorvex;
using namespace sorvex::test;

namespace {

// Returns every cell text of one top-level row, column by column.
QStringList Row(const QTreeWidget* list, int row) {
    QStringList cells;
    for (int c = 0; c < list->columnCount(); ++c)
        cells << list->topLevelItem(row)->text(c);
    return cells;
}

// Returns the windows' rectangles in stack order; index 0 is the lowest on screen (see
// stackPositions).
std::vector<QRect> Geometries(THintManager& manager) {
    std::vector<QRect> out;
    for (THintForm* form : manager.Stack())
        out.push_back(form->geometry());
    return out;
}

// Fills the seller and keyword edit texts and presses 保存关键字 as a seller would. startupNotices
// relies on the pair being kept for a later form in the same directory.
void AddPair(TMainForm& form, const QString& user, const QString& keyword) {
    TSearchPage* page = form.SearchPage();
    page->cbbWangWang->setEditText(user);
    page->cbbKeyWord->setEditText(keyword);
    QTest::mouseClick(page->btnAddKey, Qt::LeftButton);
}

} // namespace

// Most tests stop tmrCheckData first, so startup notices do not add windows or history rows to the
// counts being checked.
class TestReminders : public QObject {
    Q_OBJECT
private slots:
    void windowParts();
    void stackPositions();
    void mouseRuleOfTheTimer();
    void clickOnTheText_data();
    void clickOnTheText();
    void focusStaysWhereItWas();
    void exitClosesEveryReminder();
    void startupNotices_data();
    void startupNotices();
    void historyAfterAThreeKeywordRun();
};

void TestReminders::windowParts() {
    GuiTestDir dir;
    TMainForm form({});
    form.tmrCheckData->stop();
    // The text is 120 one-byte x characters followed by 100 two-byte GBK characters, 320 GBK bytes
    // in all, well past the cut.
    std::string longText(120, 'x');
    for (int i = 0; i < 100; ++i)
        longText += "排";
    form.ShowReminder("标题", longText, 0, 6);
    const auto stack = form.HintManager->Stack();
    QCOMPARE(stack.size(), std::size_t(1));
    THintForm* hint = stack[0];
    const Qt::WindowFlags flags = hint->windowFlags();
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    // The window type is Tool. Together with the flags above and WA_ShowWithoutActivating, this is
    // what keeps focus away (see focusStaysWhereItWas).
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(hint->testAttribute(Qt::WA_ShowWithoutActivating));
    QVERIFY(hint->isVisible());
    QCOMPARE(hint->windowTitle(), QString::fromUtf8(ProductTitle.data()));
    QCOMPARE(hint->Label2->text(), QString("标题"));
    QCOMPARE(hint->Image3->geometry(), QRect(4, 27, 60, 60));
    QVERIFY(!hint->Image3->pixmap().isNull());
    QVERIFY(hint->Label1->wordWrap());
    // Two spaces, then the text cut after its 255th GBK byte: 120 + 67 * 2 = 254 bytes.
    const QString body = hint->Label1->text();
    QVERIFY(body.startsWith("  x"));
    QCOMPARE(Utf8ToGbk(body.mid(2).toStdString()).size(), std::size_t(254));
    // Tag 0: no hand cursor.
    QCOMPARE(hint->Label1->cursor().shape(), Qt::ArrowCursor);
    // The history keeps the whole text.
    QCOMPARE(form.HintList()->lvHintHistory->topLevelItem(0)->text(1),
             QString::fromStdString(longText));
}

void TestReminders::stackPositions() {
    GuiTestDir dir;
    TMainForm form({});
    form.tmrCheckData->stop();
    THintManager& manager = *form.HintManager;
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(work, QRect(0, 0, 800, 800));
    for (const char* text : {"一", "二", "三"})
        form.ShowReminder("搜索结果提醒", text, 0, 6);
    // The first on the work area's bottom, 18 pixels from its right edge; the others above.
    const int left = 800 - 199 - 18;
    // The left edge is 800 - 199 - 18 = 583. The tops are 800 - 145 = 655, then 655 - 145 = 510,
    // then 510 - 145 = 365.
    QCOMPARE(Geometries(manager),
             (std::vector<QRect>{QRect(left, 655, 199, 145), QRect(left, 510, 199, 145),
                                 QRect(left, 365, 199, 145)}));
    // A click closes the lowest: the other two drop by 145 each.
    QPointer<THintForm> lowest = manager.Stack()[0];
    // The click goes to the text label, which closes the window.
    QTest::mouseClick(lowest->Label1, Qt::LeftButton);
    QVERIFY(WaitFor([&] { return lowest.isNull(); })); // it frees itself
    QCOMPARE(Geometries(manager),
             (std::vector<QRect>{QRect(left, 655, 199, 145), QRect(left, 510, 199, 145)}));
    QCOMPARE(manager.Stack()[0]->Label1->text(), QString("  二"));
    // Closing the topmost (as its frame or the keyboard would) moves nothing.
    manager.Stack()[1]->close();
    QCOMPARE(Geometries(manager), (std::vector<QRect>{QRect(left, 655, 199, 145)}));
    // A new one fills the place above.
    form.ShowReminder("搜索结果提醒", "四", 0, 6);
    // With one window left, the new one takes slot 1 at top 510.
    QCOMPARE(manager.Stack()[1]->geometry(), QRect(left, 510, 199, 145));
    // A window destroyed without closing leaves the stack all the same.
    delete manager.Stack()[0];
    // Deleting the window directly still removes it from Stack(), so the manager never keeps a
    // dangling pointer.
    QCOMPARE(Geometries(manager), (std::vector<QRect>{QRect(left, 655, 199, 145)}));
}

void TestReminders::mouseRuleOfTheTimer() {
    GuiTestDir dir;
    TMainForm form({});
    form.tmrCheckData->stop();
    THintManager& manager = *form.HintManager;
    QCOMPARE(manager.Stack().size(), std::size_t(0));
    form.ShowReminder("t", "default interval", 0, 6);
    // A default window's timer interval is 20000 ms (twenty seconds).
    QCOMPARE(manager.Stack()[0]->Timer1->interval(), 20000);
    manager.Stack()[0]->close();

    manager.SetHintInterval(50); // the tests' short twenty seconds
    form.ShowReminder("t", "a", 0, 6);
    QPointer<THintForm> hint = manager.Stack()[0];
    // The mouse rests on it: each tick grants another interval.
    QCursor::setPos(hint->geometry().center());
    QCOMPARE(QCursor::pos(), hint->geometry().center());
    QSignalSpy ticks(hint->Timer1, &QTimer::timeout);
    // Three ticks at 50 ms with the window still open prove that a tick with the mouse inside
    // extends the window instead of closing it.
    QTRY_VERIFY(ticks.count() >= 3);
    QVERIFY(!hint.isNull());
    QVERIFY(hint->isVisible());
    // On its edge is not inside: the next tick closes it.
    QCursor::setPos(hint->geometry().topLeft());
    // A longer wait of 3000 ms leaves room for the next tick to close the window.
    QVERIFY(WaitFor([&] { return hint.isNull(); }, 3000));
    QVERIFY(manager.Stack().empty());
}

void TestReminders::clickOnTheText_data() {
    QTest::addColumn<int>("tag");
    QTest::newRow("tag 0: no hand, no underline, a click only closes") << 0;
    QTest::newRow("clickable: hand, underline, the handler gets kind and tag") << 7;
}

// A standalone THintManager is used, without a form or GuiTestDir. The handler records the kind
// and tag it receives.
void TestReminders::clickOnTheText() {
    QFETCH(int, tag);
    THintManager manager;
    std::vector<std::pair<int, int>> clicks;
    THintInfo info;
    info.Kind = 3;
    info.Title = "t";
    info.Text = "text";
    info.Tag = tag;
    info.OnHintClick = [&](std::uint8_t kind, std::int32_t t) { clicks.emplace_back(kind, t); };
    manager.PopupHint(info);
    // The label still shows "text" below, so PopupHint copied the info rather than keeping a
    // reference.
    info.Text = "reused at once"; // the manager kept its own copy
    QPointer<THintForm> hint = manager.Stack().at(0);
    // The body is always shown after two leading spaces.
    QCOMPARE(hint->Label1->text(), QString("  text"));
    const Qt::CursorShape shape = tag != 0 ? Qt::PointingHandCursor : Qt::ArrowCursor;
    QCOMPARE(hint->Label1->cursor().shape(), shape);
    QCOMPARE(hint->Image3->cursor().shape(), shape);
    // Enter and Leave are sent directly. Hovering underlines the text only for a nonzero tag, and
    // leaving always removes the underline.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(hint->Label1, &enter);
    QCOMPARE(hint->Label1->font().underline(), tag != 0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(hint->Label1, &leave);
    QVERIFY(!hint->Label1->font().underline());

    // A click on the icon closes the window as a text click does. With a nonzero tag it also calls
    // the handler once with kind 3 and the tag.
    QTest::mouseClick(hint->Image3, Qt::LeftButton); // the icon acts as the text
    QVERIFY(WaitFor([&] { return hint.isNull(); }));
    QVERIFY(manager.Stack().empty());
    if (tag != 0) {
        QCOMPARE(clicks, (std::vector<std::pair<int, int>>{{3, 7}}));
    } else {
        QVERIFY(clicks.empty());
    }
}

// Reminders must appear without taking activation, so the main form stays active and the keyword
// box keeps focus.
void TestReminders::focusStaysWhereItWas() {
    GuiTestDir dir;
    TMainForm form({});
    form.tmrCheckData->stop();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.SearchPage()->cbbKeyWord->setFocus();
    QVERIFY(WaitFor([&] { return form.SearchPage()->cbbKeyWord->hasFocus(); }));
    form.ShowReminder("t", "a", 0, 6);
    form.ShowReminder("t", "b", 0, 6);
    for (THintForm* hint : form.HintManager->Stack())
        QVERIFY(QTest::qWaitForWindowExposed(hint));
    // Queued events run first, so any activation a reminder posted would already have taken
    // effect.
    RunQueuedEvents();
    QCOMPARE(QApplication::activeWindow(), &form);
    QVERIFY(form.SearchPage()->cbbKeyWord->hasFocus());
}

void TestReminders::exitClosesEveryReminder() {
    GuiTestDir dir;
    BoxAnswerer answers(QMessageBox::Yes);
    TMainForm form({});
    form.tmrCheckData->stop();
    form.show();
    form.ShowReminder("t", "a", 0, 6);
    form.ShowReminder("t", "b", 0, 6);
    std::vector<QPointer<THintForm>> open;
    for (THintForm* hint : form.HintManager->Stack())
        open.emplace_back(hint);
    QVERIFY(form.close());
    // After a confirmed close, HintManager no longer points to a manager, and the open windows are
    // deleted afterwards.
    QVERIFY(!form.HintManager);
    QVERIFY(WaitFor([&] { return open[0].isNull() && open[1].isNull(); }));
    // Reminders asked for after the confirmed exit only reach the history.
    form.ShowReminder("t", "c", 0, 6);
    // The history now has three rows: the two earlier reminders plus the one shown after exit.
    QCOMPARE(form.HintList()->lvHintHistory->topLevelItemCount(), 3);
}

void TestReminders::startupNotices_data() {
    QTest::addColumn<bool>("keywords");
    QTest::addColumn<bool>("autoStart");
    QTest::addColumn<int>("notices");
    QTest::newRow("no keywords: one notice and stop") << false << false << 1;
    QTest::newRow("keywords, start with the system off") << true << false << 2;
    QTest::newRow("keywords, start with the system on") << true << true << 1;
}

// An earlier form saves a keyword pair in the same directory when needed. The start-with-system
// entry is written when needed, and the check requires WriteRunEntry to return no value.
void TestReminders::startupNotices() {
    QFETCH(bool, keywords);
    QFETCH(bool, autoStart);
    QFETCH(int, notices);
    GuiTestDir dir;
    if (keywords) {
        TMainForm first({});
        first.tmrCheckData->stop();
        AddPair(first, "abc", "piano");
    }
    if (autoStart) QVERIFY(!WriteRunEntry(ProgramFilePath()).has_value());

    TMainForm form({});
    // The notices wait for a single-shot 3000 ms timer; the interval is then cut to 10 ms so the
    // test need not wait.
    QCOMPARE(form.tmrCheckData->interval(), 3000);
    QVERIFY(form.tmrCheckData->isSingleShot());
    QVERIFY(form.tmrCheckData->isActive());
    QCOMPARE(form.HintList()->lvHintHistory->topLevelItemCount(), 0); // none shown before
    form.tmrCheckData->setInterval(10);
    QVERIFY(WaitFor([&] { return !form.tmrCheckData->isActive(); }));
    // The expected texts come from StartupNoticeTexts, and their count must match the row's.
    const std::vector<std::string> texts = StartupNoticeTexts(keywords, autoStart);
    QCOMPARE(static_cast<int>(texts.size()), notices);
    QTreeWidget* list = form.HintList()->lvHintHistory;
    QTRY_COMPARE(list->topLevelItemCount(), notices);
    // After queued events run, the count is unchanged, because the single-shot timer does not fire
    // again.
    RunQueuedEvents(); // and no more come
    QCOMPARE(list->topLevelItemCount(), notices);
    QCOMPARE(form.HintManager->Stack().size(), std::size_t(notices));
    for (int i = 0; i < notices; ++i) {
        QCOMPARE(list->topLevelItem(i)->text(0), QString::fromUtf8(StartupNoticeTitle.data()));
        QCOMPARE(list->topLevelItem(i)->text(1), QString::fromStdString(texts[i]));
        QCOMPARE(form.Reminders()[i].Kind, 1);
        QCOMPARE(form.Reminders()[i].Tag, 0);
    }
}

// Three keywords are served by FakeMarket. In each result list the third item's nick is the
// seller's "abc", so each keyword yields one reminder about one item.
void TestReminders::historyAfterAThreeKeywordRun() {
    GuiTestDir dir;
    FakeScenario scenario;
    for (const char* keyword : {"piano", "violin", "drum"}) {
        FakeKeyword& k = scenario.AddKeyword(keyword);
        k.Fill(10, "peer", 100);
        k.goods[2].nick = "abc";
    }
    FakeMarket market(scenario);
    dir.WriteSettings(MarketSettings(market));
    // UrlRecorder collects any URLs opened; it must stay empty after the double-click below.
    UrlRecorder urls;
    TMainForm form({});
    form.tmrCheckData->stop();
    form.show();
    for (const char* keyword : {"piano", "violin", "drum"})
        AddPair(form, "abc", keyword);
    form.SearchPage()->chkSearchAll->setChecked(true);
    QTest::mouseClick(form.SearchPage()->btnStart, Qt::LeftButton); // returns after the run

    QTreeWidget* list = form.HintList()->lvHintHistory;
    QCOMPARE(list->topLevelItemCount(), 3);
    // Time fields must have no leading zero: "9:5:7" matches, while "09:05:07" fails because "0"
    // is taken as the whole field and ":" is then expected where "9" stands.
    const QRegularExpression time(R"(^\d{4}-\d\d-\d\d ([1-9]?\d):([1-9]?\d):([1-9]?\d)$)");
    for (int r = 0; r < 3; ++r) {
        const QStringList row = Row(list, r);
        QCOMPARE(row[0], QString("搜索结果提醒"));
        QVERIFY2(time.match(row[2]).hasMatch(), qPrintable(row[2]));
        QCOMPARE(row[3], QString("已读"));
    }
    // Rows follow the run's order, so piano is first and drum third.
    QVERIFY(Row(list, 0)[1].contains("“piano”您有1款宝贝"));
    QVERIFY(Row(list, 2)[1].contains("“drum”"));
    QCOMPARE(form.HintManager->Stack().size(), std::size_t(3));

    // A double-click on a history row shows its message whole, and opens nothing.
    BoxAnswerer answers;
    form.pgc1->setCurrentWidget(form.tsHintList);
    QVERIFY(WaitFor([&] { return list->isVisible(); }));
    const QRect cell = list->visualItemRect(list->topLevelItem(1));
    // A result row is selected first, so the double-click is shown to open nothing even though
    // there is a selection it could act on.
    form.SearchPage()->lvListTop->selectRow(0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(answers.Seen().size(), std::size_t(1));
    QCOMPARE(answers.Seen()[0].text, Row(list, 1)[1]);
    QVERIFY(urls.opened.empty());
}

SORVEX_GUI_TEST_MAIN(TestReminders)
#include "test_reminders.moc"
