// 历史提醒 keeps its rows across restarts (bounded), opens a long message whole, and
// reminders past a few at once fold into one window that opens it.
#include "gui_test_base.h"

#include "core/reminders/hint_fold.h"
#include "core/store/hint_log.h"
#include "core/store/rank_store.h"
#include "gui/reminders/hint_form.h"
#include "gui/reminders/hint_list_page.h"
#include "gui/reminders/hint_manager.h"
#include "gui/search/search_page.h"
#include "gui/shell/main_form.h"

#include <QLabel>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace sorvex;
using namespace sorvex::test;

class TestReminderHistory : public QObject {
    Q_OBJECT
private slots:
    void rowsSurviveARestart();
    void keptRowsAreBounded();
    void doubleClickShowsTheWholeMessage();
    void remindersPastAFewFold();
};

void TestReminderHistory::rowsSurviveARestart() {
    GuiTestDir dir;
    const std::string longText = std::string(300, 'x') + "↑3 排名";
    {
        TMainForm form({});
        form.tmrCheckData->stop();
        form.ShowReminder("搜索结果提醒", "一", 0, 6);
        form.ShowReminder("排名变化提醒", longText, 0, 6);
    }
    TMainForm form({});
    form.tmrCheckData->stop();
    QTreeWidget* list = form.HintList()->lvHintHistory;
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(list->topLevelItem(0)->text(0), QString("搜索结果提醒"));
    QCOMPARE(list->topLevelItem(0)->text(1), QString("一"));
    QCOMPARE(list->topLevelItem(1)->text(1), QString::fromStdString(longText));
    QVERIFY(!list->topLevelItem(1)->text(2).isEmpty());
    // The time column shows its whole text.
    const int timeText = list->fontMetrics().horizontalAdvance(list->topLevelItem(1)->text(2));
    QVERIFY(list->columnWidth(2) > timeText);
}

void TestReminderHistory::keptRowsAreBounded() {
    GuiTestDir dir;
    RankStore store(dir.path());
    QVERIFY(store.OpenRankStore());
    for (int i = 1; i <= 7; ++i)
        AppendHintLog(store.Recording(), {NowDateTime(), "t", std::to_string(i)}, 5);
    const auto kept = LoadHintLog(store.Recording());
    QCOMPARE(kept.size(), std::size_t(5));
    QCOMPARE(kept.front().Text, std::string("3")); // the oldest two went
    QCOMPARE(kept.back().Text, std::string("7"));
    // A file without the table (read by an earlier version's copy) loads nothing.
    store.Recording().Exec("drop table HintLog");
    QVERIFY(LoadHintLog(store.Recording()).empty());
    AppendHintLog(store.Recording(), {NowDateTime(), "t", "8"});
}

void TestReminderHistory::doubleClickShowsTheWholeMessage() {
    GuiTestDir dir;
    BoxAnswerer answers;
    TMainForm form({});
    form.tmrCheckData->stop();
    form.show();
    const std::string longText = std::string(400, 'y') + " 结尾";
    form.ShowReminder("排名变化提醒", longText, 0, 6);
    form.pgc1->setCurrentWidget(form.tsHintList);
    QTreeWidget* list = form.HintList()->lvHintHistory;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(WaitFor([&] { return list->isVisible(); }));
    const QRect cell = list->visualItemRect(list->topLevelItem(0));
    // The seller's click selects the row, the double-click opens it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(answers.Seen().size(), std::size_t(1));
    QCOMPARE(answers.Seen()[0].caption, QString("排名变化提醒"));
    QCOMPARE(answers.Seen()[0].text, QString::fromStdString(longText));
}

void TestReminderHistory::remindersPastAFewFold() {
    GuiTestDir dir;
    TMainForm form({});
    form.tmrCheckData->stop();
    form.show();
    form.pgc1->setCurrentWidget(form.tsSearchSetting);
    for (int i = 1; i <= 8; ++i)
        form.ShowReminder("搜索结果提醒", "关键字" + std::to_string(i), 0, 6);
    // Three windows and the fold for the other five; every one is in the history.
    const auto stack = form.HintManager->Stack();
    QCOMPARE(stack.size(), kMaxHintWindows + 1);
    THintForm* fold = form.HintManager->FoldWindow();
    QVERIFY(fold != nullptr);
    QCOMPARE(stack.back(), fold);
    QVERIFY(fold->Label1->text().contains("另有 5 条提醒"));
    QCOMPARE(form.HintList()->lvHintHistory->topLevelItemCount(), 8);
    // Its click opens 历史提醒 and closes it; the next reminder opens a window again.
    QPointer<THintForm> folded = fold;
    QTest::mouseClick(fold->Label1, Qt::LeftButton);
    QCOMPARE(form.pgc1->currentWidget(), form.tsHintList);
    QVERIFY(WaitFor([&] { return folded.isNull(); }));
    QVERIFY(form.HintManager->FoldWindow() == nullptr);
    form.HintManager->Stack()[0]->close();
    form.ShowReminder("搜索结果提醒", "关键字9", 0, 6);
    QCOMPARE(form.HintManager->Stack().size(), kMaxHintWindows);
    QVERIFY(form.HintManager->FoldWindow() == nullptr);
}

SORVEX_GUI_TEST_MAIN(TestReminderHistory)
#include "test_reminder_history.moc"
