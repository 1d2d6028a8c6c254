// The search page does what the seller asked and nothing they refused: an empty IM name,
// the interval box, the status line before any run, the boxes' list-closing rules, the
// history's IM name, and the bucket sync with the browser.
#include "gui_test_base.h"

#include "gui/history/history_page.h"
#include "gui/search/search_page.h"
#include "gui/shell/main_form.h"
#include "gui/widgets/history_combo_box.h"
#include "support/fake_market.h"
#include "support/market_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTime>
#include <QTimer>

using namespace sorvex;
using namespace sorvex::test;

namespace {

FakeScenario PianoScenario() {
    FakeScenario scenario;
    FakeKeyword& piano = scenario.AddKeyword("piano");
    piano.Fill(60, "peer", 1000);
    piano.goods[4].nick = "abc";
    return scenario;
}

void WriteCookies(const GuiTestDir& dir, const std::string& value) {
    dir.dir().WriteFile("cookies.txt", "127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\t" + value + "\n");
}

} // namespace

class TestSellerChoices : public QObject {
    Q_OBJECT
private slots:
    void anEmptyBoxIsRefusedAndNothingIsSearched();
    void intervalBoxSetsTheNextRunAndIsKept();
    void noRunResultBeforeTheFirstRun();
    void everyListClosingRunsTheBoxRule();
    void historyNameFollowsTheSearchPageUntilTyped();
    void syncNamesTheBrowserAndReportsFailures();
    void syncReadsTheCookieFileEveryTime();
};

// Two cases, each leaving one box empty: the IM name first, then the keyword. Either way, pressing
// start must show exactly one box with the refusal text and change nothing else.
void TestSellerChoices::anEmptyBoxIsRefusedAndNothingIsSearched() {
    const struct {
        const char* user;
        const char* keyword;
    } cases[] = {{"", "piano"}, {"abc", ""}};
    // Each case gets a fresh directory, market and form, so requests or reminders from the first
    // case cannot count against the second.
    for (const auto& c : cases) {
        GuiTestDir dir;
        FakeMarket market(PianoScenario());
        dir.WriteSettings(MarketSettings(market));
        // Message boxes shown while this object lives are listed by Seen(), which is how the test
        // knows a box appeared.
        BoxAnswerer answers;
        TMainForm form({});
        TSearchPage* page = form.SearchPage();
        page->cbbWangWang->setEditText(c.user);
        page->cbbKeyWord->setEditText(c.keyword);
        page->btnStart->click();
        QCOMPARE(answers.Seen().size(), std::size_t(1));
        QCOMPARE(answers.Seen()[0].text, QString("亲，要搜索的关键字和旺旺名不能为空！"));
        // After the message nothing is requested, and the window is as before.
        QVERIFY(market.Requests().empty());
        QVERIFY(form.Reminders().empty());
        QVERIFY(!form.Context().Run.Searching);
        QVERIFY(!form.Context().Run.RunDone);
        QVERIFY(page->btnStart->isEnabled());
        QVERIFY(!page->btnStop->isEnabled());
    }
}

// The spin box is in minutes and the timer interval in milliseconds. For example, 25 becomes 25 *
// 60000 = 1,500,000, and the label shows the clock time 25 minutes ahead.
void TestSellerChoices::intervalBoxSetsTheNextRunAndIsKept() {
    GuiTestDir dir;
    FakeMarket market(PianoScenario());
    dir.WriteSettings(MarketSettings(market));
    {
        TMainForm form({});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TSearchPage* page = form.SearchPage();
        page->cbbWangWang->setEditText("abc");
        page->cbbKeyWord->setEditText("piano");
        // Before auto search is ticked, the next-run label stays blank.
        QCOMPARE(page->lblNextSearch->text(), QString());
        page->bsSkinSpinEdit1->setValue(25);
        // The current time is read before and after the tick, so the expected HH:mm holds even if
        // a minute boundary falls between them.
        const QTime before = QTime::currentTime();
        page->chkAutoSearch->setChecked(true);
        QVERIFY(form.tmrAutoSearch->isActive());
        QCOMPARE(form.tmrAutoSearch->interval(), 25 * 60000);
        const QString shown = page->lblNextSearch->text();
        const QTime after = QTime::currentTime();
        // Twenty-five minutes from the tick (the clock may pass a minute meanwhile).
        QVERIFY2(shown == "下次搜索 " + before.addSecs(25 * 60).toString("HH:mm") ||
                     shown == "下次搜索 " + after.addSecs(25 * 60).toString("HH:mm"),
                 qPrintable(shown));
        // After a run the box keeps the seller's value and sets the wait again.
        page->btnStart->click();
        // The single run from the button leaves one reminder.
        QCOMPARE(form.Reminders().size(), std::size_t(1));
        QCOMPARE(page->bsSkinSpinEdit1->value(), 25);
        QCOMPARE(form.tmrAutoSearch->interval(), 25 * 60000);
        QVERIFY(form.tmrAutoSearch->isActive());
        QVERIFY(page->lblNextSearch->text().startsWith("下次搜索 "));
        // A new value counts from now.
        page->bsSkinSpinEdit1->setValue(3);
        // With an interval of 3 minutes, more than 2 minutes remaining means the wait started
        // within the last minute, not at the earlier 25-minute start.
        QCOMPARE(form.tmrAutoSearch->interval(), 3 * 60000);
        QVERIFY(form.tmrAutoSearch->remainingTime() > 2 * 60000);
        // The last value set is 7, so the restart must show 7 and an interval of 7 * 60000 =
        // 420,000.
        page->bsSkinSpinEdit1->setValue(7);
    }
    // Both are there after a restart.
    TMainForm again({});
    QCOMPARE(again.SearchPage()->bsSkinSpinEdit1->value(), 7);
    QVERIFY(again.SearchPage()->chkAutoSearch->isChecked());
    QVERIFY(again.tmrAutoSearch->isActive());
    QCOMPARE(again.tmrAutoSearch->interval(), 7 * 60000);
    // Unticking stops the timer and blanks the label again.
    again.SearchPage()->chkAutoSearch->setChecked(false);
    QVERIFY(!again.tmrAutoSearch->isActive());
    QCOMPARE(again.SearchPage()->lblNextSearch->text(), QString());
}

// The status line must first end with the not-yet-searched text and lack the done text; after one
// run it must contain the done text.
void TestSellerChoices::noRunResultBeforeTheFirstRun() {
    GuiTestDir dir;
    FakeMarket market(PianoScenario());
    dir.WriteSettings(MarketSettings(market));
    TMainForm form({});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The status line fills after the window is shown, so the test waits for it (with a limit of
    // 3000) before reading it.
    QVERIFY(WaitFor([&] { return !form.statusMsg->text().isEmpty(); }, 3000));
    QVERIFY2(form.statusMsg->text().endsWith("]尚未搜索"), qPrintable(form.statusMsg->text()));
    QVERIFY(!form.statusMsg->text().contains("完成"));
    TSearchPage* page = form.SearchPage();
    page->cbbWangWang->setEditText("abc");
    page->cbbKeyWord->setEditText("piano");
    page->btnStart->click();
    QVERIFY(WaitFor([&] { return form.statusMsg->text().contains("完成"); }, 3000));
}

// Each list's rule runs when the popup closes, even if no item was picked. QTRY_COMPARE retries
// because the rule only takes effect after the closing settles.
void TestSellerChoices::everyListClosingRunsTheBoxRule() {
    GuiTestDir dir;
    FakeMarket market(PianoScenario());
    dir.WriteSettings(MarketSettings(market));
    TMainForm form({});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TSearchPage* page = form.SearchPage();
    TRunState& run = form.Context().Run;
    // Open and close each list without choosing anything: its rule runs all the same, once
    // the closing has settled.
    auto openAndClose = [](QComboBox* box) {
        box->showPopup();
        box->hidePopup();
    };
    // With "15" selected and PageLimit zeroed, only the close rule can set PageLimit to 15.
    page->cbbMaxPage->setCurrentIndex(page->cbbMaxPage->findText("15"));
    run.PageLimit = 0;
    openAndClose(page->cbbMaxPage);
    QTRY_COMPARE(run.PageLimit, 15);

    // With SortIndex set to 4, closing cbbSearchType brings it back to 0, the box's current
    // choice.
    run.SortIndex = 4;
    openAndClose(page->cbbSearchType);
    QTRY_COMPARE(run.SortIndex, 0);

    // A saved pair: closing the keyword box sets the page limit from it.
    page->cbbWangWang->setEditText("abc");
    page->cbbKeyWord->setEditText("piano");
    // btnAddKey saves the abc/piano pair with a limit of 3. Then the box goes to index 0 and
    // PageLimit to 0, so only the keyword box's rule can restore 3, both in the run state and in
    // the box text.
    page->cbbMaxPage->setCurrentIndex(page->cbbMaxPage->findText("3"));
    page->btnAddKey->click();
    page->cbbMaxPage->setCurrentIndex(0);
    run.PageLimit = 0;
    openAndClose(page->cbbKeyWord);
    QTRY_COMPARE(run.PageLimit, 3);
    QCOMPARE(page->cbbMaxPage->currentText(), QString("3"));

    // Closing the IM-name box refills the keyword box for the name in it.
    page->cbbKeyWord->clear();
    openAndClose(page->cbbWangWang);
    QTRY_COMPARE(page->cbbKeyWord->count(), 1);
    QCOMPARE(page->cbbKeyWord->itemText(0), QString("piano"));
}

void TestSellerChoices::historyNameFollowsTheSearchPageUntilTyped() {
    GuiTestDir dir;
    TMainForm form({});
    TSearchPage* page = form.SearchPage();
    // tsTopList is the history page; its cbbCountName copies the search page's IM name with spaces
    // trimmed, so " other " becomes "other".
    THistoryPage* history = form.tsTopList;
    page->cbbWangWang->setEditText("真名店铺");
    QCOMPARE(history->cbbCountName->currentText(), QString("真名店铺"));
    page->cbbWangWang->setEditText(" other ");
    QCOMPARE(history->cbbCountName->currentText(), QString("other"));
    // The seller types in the history box: from now on it is theirs.
    history->cbbCountName->lineEdit()->setText("mine");
    emit history->cbbCountName->lineEdit()->textEdited("mine");
    page->cbbWangWang->setEditText("third");
    QCOMPARE(history->cbbCountName->currentText(), QString("mine"));
}

// Three cases share one market whose bucket is "12". The run's bucket starts at "7" and only the
// successful sync replaces it; both failures keep "7" and colour the status line red.
void TestSellerChoices::syncNamesTheBrowserAndReportsFailures() {
    FakeScenario scenario = PianoScenario();
    scenario.bucketId = "12";
    FakeMarket market(scenario);
    struct Case {
        const char* name;
        bool cookies;
        bool answering;
        const char* message;
        bool isError;
        const char* bucket;
    } cases[] = {
        {"no cookie file", false, true,
         "取浏览器结果集失败：找不到浏览器的cookie(浏览器配置或cookie文件，见配置说明)!", true,
         "7"},
        {"page not answering", true, false, "取浏览器结果集失败：页面没有应答!", true, "7"},
        {"synced", true, true, "取浏览器所在结果集完成!", false, "12"},
    };
    for (const Case& c : cases) {
        GuiTestDir dir;
        // Nothing listens at the closed address.
        dir.WriteSettings(c.answering ? MarketSettings(market) : MarketSettings(kClosedMarket));
        if (c.cookies) WriteCookies(dir, "s1");
        TMainForm form({});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TSearchPage* page = form.SearchPage();
        QCOMPARE(page->btnLocalBucketID->text(), QString("同步浏览器结果"));
        form.Context().Run.RequestBucket = "7";
        page->btnLocalBucketID->click();
        // Both checks come straight after the click: the button is enabled again and the bucket is
        // already final. Only the status message is waited for.
        QVERIFY(page->btnLocalBucketID->isEnabled());
        QCOMPARE(form.Context().Run.RequestBucket, std::string(c.bucket));
        QVERIFY2(WaitFor([&] { return form.statusMsg->text().endsWith(c.message); }, 3000),
                 qPrintable(QString(c.name) + ": " + form.statusMsg->text()));
        QCOMPARE(form.statusMsg->styleSheet().contains("red"), c.isError);
        // No case's status message may contain "IE".
        QVERIFY(!form.statusMsg->text().contains("IE"));
    }
}

// The form is never shown; the button works anyway. Between the two clicks the cookie file is
// rewritten, and the two /search requests must carry "session=first" and then "session=second", so
// the file is read again on every sync.
void TestSellerChoices::syncReadsTheCookieFileEveryTime() {
    GuiTestDir dir;
    FakeMarket market(PianoScenario());
    dir.WriteSettings(MarketSettings(market));
    WriteCookies(dir, "first");
    TMainForm form({});
    TSearchPage* page = form.SearchPage();
    page->btnLocalBucketID->click();
    WriteCookies(dir, "second"); // the seller exported the browser's cookies again
    page->btnLocalBucketID->click();
    const auto syncs = market.RequestsTo("/search");
    QCOMPARE(syncs.size(), std::size_t(2));
    QCOMPARE(syncs[0].Header("Cookie"), std::string("session=first"));
    QCOMPARE(syncs[1].Header("Cookie"), std::string("session=second"));
}

SORVEX_GUI_TEST_MAIN(TestSellerChoices)
#include "test_seller_choices.moc"
