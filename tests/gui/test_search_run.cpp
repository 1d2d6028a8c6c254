// Searches started from the search page against the fake marketplace: the list, the
// summary, the reminder, the status line, stopping, closing during a run, the automatic
// search and the bucket sync.
#include "gui_test_base.h"

#include "core/support/product.h"
#include "gui/history/history_page.h"
#include "gui/search/result_list_widget.h"
#include "gui/search/search_page.h"
#include "gui/search/summary_panel_widget.h"
#include "gui/shell/main_form.h"
#include "gui/widgets/click_label.h"
#include "support/fake_market.h"
#include "support/market_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace sorvex;
using namespace sorvex::test;

namespace {

// "piano": 100 entries over three pages of 44 (or the page count given); the seller "abc"
// at ranks 5, 17 and 60. Pages after the first arrive slowly, so that a click lands while
// one is being fetched.
FakeScenario PianoScenario(int totalPage = 0) {
    FakeScenario scenario;
    FakeKeyword& piano = scenario.AddKeyword("piano");
    piano.Fill(100, "peer", 1000);
    for (int rank : {5, 17, 60}) {
        FakeGood& own = piano.goods[static_cast<std::size_t>(rank - 1)];
        own.nick = "abc";
        own.sales = "35人付款";
    }
    piano.totalPage = totalPage;
    if (totalPage > 0) {
        FakeFault slow;
        slow.chunkBytes = 4096;
        slow.chunkDelayMs = 15;
        for (int p = 2; p <= totalPage; ++p)
            piano.pageFaults[p] = slow;
    }
    return scenario;
}

std::size_t SearchRequests(const FakeMarket& market) {
    return market.RequestsTo("/search").size();
}

void EnterPair(TSearchPage* page, const QString& user, const QString& keyword) {
    page->cbbWangWang->setEditText(user);
    page->cbbKeyWord->setEditText(keyword);
}

// The window on the "piano" marketplace with boxes answered and no start-up notices among
// the run's reminders; Show() shows it with the pair abc / piano in the boxes.
struct PianoWindow {
    PianoWindow(int totalPage, int intervalMs)
        : market(PianoScenario(totalPage)),
          ini((dir.WriteSettings(MarketSettings(market, PageInterval(intervalMs))), true)) {
        form.tmrCheckData->stop();
    }
    bool Show() {
        form.show();
        if (!QTest::qWaitForWindowExposed(&form)) return false;
        EnterPair(form.SearchPage(), "abc", "piano");
        return true;
    }

    GuiTestDir dir;
    FakeMarket market;
    bool ini; // written before the window reads it
    BoxAnswerer answers;
    TMainForm form{QStringList{}};
};

} // namespace

class TestSearchRun : public QObject {
    Q_OBJECT
private slots:
    void startFillsTheListAndSummary();
    void onlyAConfirmedDropOutIsReminded();
    void stopEndsTheRunAtOnce();
    void anIncompleteSearchSaysSoInRedAndInOneBox();
    void closeDuringARunAsksAndStops();
    void automaticSearchRunsAndGoesOn();
    void aBlockedAutomaticRunBacksOffAndSaysWhatToDo();
    void syncTakesTheBrowsersBucket();
    void recordCountClickWaitsForTheRun();
};

void TestSearchRun::startFillsTheListAndSummary() {
    PianoWindow w(0, 0);
    QVERIFY(w.Show());
    TSearchPage* page = w.form.SearchPage();

    QTest::mouseClick(page->btnStart, Qt::LeftButton); // returns when the run has ended
    QVERIFY(w.answers.Seen().empty());
    const TRunState& run = w.form.Context().Run;
    QVERIFY(!run.Searching);
    QCOMPARE(SearchRequests(w.market), std::size_t(3));
    QCOMPARE(w.market.RequestsTo("/").size(), std::size_t(1)); // the home-page visit

    // The list shows the seller's three entries, in rank order.
    TResultList* list = page->lvListTop;
    QCOMPARE(list->rowCount(), 3);
    QStringList ranks;
    for (int r = 0; r < 3; ++r)
        ranks << list->item(r, TResultList::ColGoodIdx)->text();
    QCOMPARE(ranks, QStringList({"5", "17", "60"}));
    QCOMPARE(list->item(2, TResultList::ColPageIdx)->text(), QString("2"));
    QCOMPARE(list->item(0, TResultList::ColKeyWord)->text(), QString("piano"));

    TSummaryPanel* summary = page->pnlSummary;
    QCOMPARE(summary->ValueLabel("KeyWord")->text(), QString("piano"));
    QCOMPARE(summary->ValueLabel("OwnCount")->text(), QString("3"));
    QCOMPARE(summary->ValueLabel("AllCount")->text(), QString("100"));
    QCOMPARE(summary->ValueLabel("CountPercent")->text(), QString("3%"));
    QCOMPARE(summary->ValueLabel("HighTop")->text(), QString("5"));
    QCOMPARE(summary->ValueLabel("LowTop")->text(), QString("60"));
    QCOMPARE(summary->ValueLabel("HighTop")->toolTip(), QString("1004"));
    QCOMPARE(summary->ValueLabel("HighTop")->cursor().shape(), Qt::PointingHandCursor);

    QCOMPARE(w.form.Reminders().size(), std::size_t(1));
    QCOMPARE(w.form.Reminders()[0].Title, std::string("搜索结果提醒"));
    QCOMPARE(
        w.form.Reminders()[0].Text,
        std::string("亲，搜索“piano”您有3款宝贝在前3页被展示，您可以添加其它的关键词试试！"));
    QCOMPARE(w.form.Reminders()[0].Kind, 6);

    // After the run: controls back, the next automatic run in ten minutes, idle status.
    QVERIFY(page->btnStart->isEnabled());
    QVERIFY(!page->btnStop->isEnabled());
    QVERIFY(page->cbbKeyWord->isEnabled());
    QVERIFY(!w.form.tmrAutoSearch->isActive());
    QCOMPARE(w.form.tmrAutoSearch->interval(), 600000);
    QCOMPARE(page->bsSkinSpinEdit1->value(), 10);
    QVERIFY(WaitFor([&] { return w.form.statusMsg->text().contains("完成"); }, 3000));
    QVERIFY2(w.form.statusMsg->text().contains("搜索[1,1]:piano("),
             qPrintable(w.form.statusMsg->text()));
    QVERIFY(page->lblLastSearchTime->text().size() == 17); // "HH:NN:SS-HH:NN:SS"
    // The pair was saved before the run.
    QCOMPARE(page->cbbWangWang->itemText(0), QString("abc"));
}

// The window searches a drop-out once more before it reminds of it: the goods at rank 17
// is missing from one look only, then from both.
void TestSearchRun::onlyAConfirmedDropOutIsReminded() {
    PianoWindow w(0, 0);
    QVERIFY(w.Show());
    TSearchPage* page = w.form.SearchPage();
    QTest::mouseClick(page->btnStart, Qt::LeftButton);
    const FakeScenario usual = PianoScenario();
    FakeScenario without17 = usual;
    without17.keywords[0].goods[16].nick = "peer";
    auto searchWith = [&](const FakeScenario& first, const FakeScenario& then) {
        FakeScenario scenario = then;
        scenario.keywords[0].passGoods[1] = first.keywords[0].goods;
        w.market.SetScenario(scenario);
        w.market.ClearRequests();
        EnterPair(page, "abc", "piano");
        QTest::mouseClick(page->btnStart, Qt::LeftButton);
    };
    auto titles = [&] {
        QStringList list;
        for (const auto& r : w.form.Reminders())
            list << QString::fromStdString(r.Title);
        return list;
    };

    searchWith(without17, usual);
    QCOMPARE(SearchRequests(w.market), std::size_t(6)); // three pages, twice
    QCOMPARE(titles(), QStringList({"搜索结果提醒", "搜索结果提醒"}));
    QCOMPARE(page->pnlSummary->lblDropped->text(),
             QStringLiteral("掉出：无（1项变化再次搜索未证实，未提醒）"));

    searchWith(without17, without17);
    QCOMPARE(titles(), QStringList({"搜索结果提醒", "搜索结果提醒", "搜索结果提醒", "排名变化提醒"}));
    QVERIFY2(page->pnlSummary->lblDropped->text().endsWith(QStringLiteral("（经再次搜索证实）")),
             qPrintable(page->pnlSummary->lblDropped->text()));
    QVERIFY(page->pnlSummary->lblDropped->text().contains(QStringLiteral("原第17名")));
}

void TestSearchRun::stopEndsTheRunAtOnce() {
    GuiTestDir dir;
    FakeMarket market(PianoScenario(10));
    dir.WriteSettings(MarketSettings(market, PageInterval(200)));
    TMainForm form({});
    form.tmrCheckData->stop(); // no start-up notices among the run's reminders
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TSearchPage* page = form.SearchPage();
    EnterPair(page, "abc", "piano");
    bool stopped = false;
    bool disabledDuringRun = false;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, [&] {
        if (!stopped && SearchRequests(market) == 2) {
            disabledDuringRun = !page->btnStart->isEnabled() && page->btnStop->isEnabled() &&
                                !page->cbbWangWang->isEnabled();
            page->btnStop->click();
            stopped = true;
        }
    });
    watcher.start(5);
    page->btnStart->click();
    watcher.stop();
    QVERIFY(stopped);
    QVERIFY(disabledDuringRun);
    // Page 2's transfer was cut short and not parsed; no page 3, no summary, no reminder.
    QCOMPARE(SearchRequests(market), std::size_t(2));
    QCOMPARE(page->lvListTop->rowCount(), 2); // ranks 5 and 17; 60 was on page 2
    QVERIFY(form.Reminders().empty());
    QVERIFY(WaitFor([&] { return form.statusMsg->text().contains(")已停止,"); }, 3000));
    QCOMPARE(page->pnlSummary->ValueLabel("KeyWord")->text(), QString(""));
    QVERIFY(page->btnStart->isEnabled());
    QVERIFY(!page->btnStop->isEnabled());
    QVERIFY(page->chkSearchAll->isEnabled());
    QVERIFY(!form.Context().Run.Searching);
}

void TestSearchRun::anIncompleteSearchSaysSoInRedAndInOneBox() {
    GuiTestDir dir;
    FakeScenario scenario = PianoScenario();
    scenario.keywords.push_back(scenario.keywords[0]);
    scenario.keywords[1].keyword = "violin";
    FakeFault down;
    down.status = 500;
    scenario.keywords[0].pageFaults[3] = down;
    FakeMarket market(scenario);
    dir.WriteSettings(MarketSettings(market));
    BoxAnswerer answers;
    TMainForm form({});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TSearchPage* page = form.SearchPage();
    for (const char* keyword : {"piano", "violin"}) {
        EnterPair(page, "abc", keyword);
        page->btnAddKey->click();
    }
    page->chkSearchAll->setChecked(true); // both keywords of the IM name
    // The file refuses every sighting: both keywords fail to record.
    form.Context().Store->Recording().Exec(
        "create trigger refuse before insert on TopInfo "
        "begin select raise(abort, 'no room for sightings'); end");
    page->btnStart->click();

    // One error box for the run, after it, though both keywords failed.
    QCOMPARE(answers.Seen().size(), std::size_t(1));
    QCOMPARE(answers.Seen()[0].icon, QMessageBox::Critical);
    QVERIFY(answers.Seen()[0].text.contains("no room for sightings"));
    QCOMPARE(form.Context().Run.Outcomes.size(), std::size_t(2));
    // The summary of the last keyword carries its note; the reminders theirs.
    const QLabel* note = page->pnlSummary->findChild<QLabel*>("lblOutcomeNote");
    QVERIFY(note != nullptr && !note->isHidden());
    QCOMPARE(note->text(), QString("（排名记录保存失败，结果不完整）"));
    QCOMPARE(form.Reminders().size(), std::size_t(2));
    QVERIFY(QString::fromStdString(form.Reminders()[0].Text)
                .endsWith(
                    "您可以添加其它的关键词试试！（第3页读取失败，排名记录保存失败，结果不完整）"));
    QVERIFY(WaitFor([&] { return form.statusMsg->text().contains("未完成,"); }, 6000));
    QVERIFY2(form.statusMsg->text().contains("（piano：第3页读取失败，排名记录保存失败；violin："
                                             "排名记录保存失败）"),
             qPrintable(form.statusMsg->text()));
    QVERIFY(form.statusMsg->styleSheet().contains("red"));
}

void TestSearchRun::closeDuringARunAsksAndStops() {
    PianoWindow w(10, 200);
    QVERIFY(w.Show());
    TSearchPage* page = w.form.SearchPage();
    int step = 0;
    bool closedOnCancel = true;
    bool closedOnOk = false;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, [&] {
        const std::size_t cur = SearchRequests(w.market);
        if (step == 0 && cur == 2) {
            w.answers.Queue(QMessageBox::Cancel);
            closedOnCancel = w.form.close();
            step = 1;
        } else if (step == 1 && cur == 3) {
            w.answers.Queue(QMessageBox::Ok);
            closedOnOk = w.form.close();
            step = 2;
        }
    });
    watcher.start(5);
    page->btnStart->click();
    watcher.stop();
    QCOMPARE(step, 2);
    QVERIFY(!closedOnCancel); // Cancel left the search running
    QVERIFY(closedOnOk);
    QCOMPARE(w.answers.Seen().size(), std::size_t(2));
    QCOMPARE(w.answers.Seen()[0].text, QString::fromStdString(ExitWhileSearchingQuestion()));
    QCOMPARE(w.answers.Seen()[1].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    // OK stopped the run after the page being fetched.
    QCOMPARE(SearchRequests(w.market), std::size_t(3));
    QVERIFY(w.form.Reminders().empty());
    QVERIFY(!w.form.Context().Run.Searching);
    QVERIFY(!w.form.isVisible());
}

void TestSearchRun::automaticSearchRunsAndGoesOn() {
    GuiTestDir dir;
    FakeMarket market(PianoScenario());
    dir.WriteSettings(MarketSettings(market));
    TMainForm form({});
    form.tmrCheckData->stop(); // no start-up notices among the run's reminders
    TSearchPage* page = form.SearchPage();
    EnterPair(page, "abc", "piano");
    page->chkAutoSearch->setChecked(true);
    QVERIFY(form.tmrAutoSearch->isActive());
    QCOMPARE(form.tmrAutoSearch->interval(), 300000);
    // Wind the clock forward: the next tick starts a run like the start button.
    form.tmrAutoSearch->setInterval(20);
    QVERIFY(WaitFor([&] { return form.Reminders().size() == 1; }, 10000));
    QCOMPARE(SearchRequests(market), std::size_t(3));
    // Still ticked: on again, ten minutes from now.
    QCOMPARE(form.tmrAutoSearch->interval(), 600000);
    QVERIFY(form.tmrAutoSearch->isActive());
    page->chkAutoSearch->setChecked(false);
    QVERIFY(!form.tmrAutoSearch->isActive());
}

void TestSearchRun::aBlockedAutomaticRunBacksOffAndSaysWhatToDo() {
    GuiTestDir dir;
    FakeScenario scenario = PianoScenario();
    scenario.routes["/search"].gate = "verify";
    FakeMarket market(scenario);
    dir.WriteSettings(MarketSettings(market));
    TMainForm form({});
    form.tmrCheckData->stop(); // no start-up notices among the run's reminders
    TSearchPage* page = form.SearchPage();
    EnterPair(page, "abc", "piano");
    page->bsSkinSpinEdit1->setValue(10);
    page->chkAutoSearch->setChecked(true);
    form.tmrAutoSearch->setInterval(20);
    QVERIFY(WaitFor([&] { return form.Reminders().size() == 1; }, 10000));
    QCOMPARE(SearchRequests(market), std::size_t(1)); // the gate, and nothing more
    QCOMPARE(form.Reminders()[0].Title, std::string("需要登录或验证"));
    QVERIFY(form.Reminders()[0].Text.find("同步浏览器结果") != std::string::npos);
    // Twice the box's ten minutes, and the box still says ten.
    QCOMPARE(form.tmrAutoSearch->interval(), 1200000);
    QVERIFY(form.tmrAutoSearch->isActive());
    QCOMPARE(page->bsSkinSpinEdit1->value(), 10);
    QVERIFY(WaitFor([&] { return form.statusMsg->text().contains("需要登录或验证,"); }, 3000));
    QVERIFY(form.statusMsg->styleSheet().contains("red"));
    // The schedule: never complete, next when the backed-off timer fires.
    page->pgcResult->setCurrentWidget(page->grdSchedule);
    QTableWidget* grid = page->grdSchedule;
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(grid->item(0, 0)->text(), QString("piano"));
    QCOMPARE(grid->item(0, 1)->text(), QString("从未完整"));
    QCOMPARE(grid->item(0, 2)->text().mid(11),
             page->lblNextSearch->text().mid(QString("下次搜索 ").size()));
}

void TestSearchRun::syncTakesTheBrowsersBucket() {
    GuiTestDir dir;
    FakeScenario scenario = PianoScenario();
    scenario.bucketId = "12";
    FakeMarket market(scenario);
    dir.WriteSettings(MarketSettings(market));
    // The browser's exported cookies: the sync asks as the browser would.
    dir.dir().WriteFile("cookies.txt", "127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\tb1\n");
    TMainForm form({});
    form.tmrCheckData->stop(); // no start-up notices among the run's reminders
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TSearchPage* page = form.SearchPage();
    QCOMPARE(form.Context().Run.RequestBucket, std::string());
    page->btnLocalBucketID->click();
    QVERIFY(page->btnLocalBucketID->isEnabled());
    QCOMPARE(form.Context().Run.RequestBucket, std::string("12"));
    const auto sync = market.RequestsTo("/search");
    QCOMPARE(sync.size(), std::size_t(1));
    QCOMPARE(sync[0].Param("spm"), std::string("1.1000386.220544.2.f3XdYC"));
    // Both posted messages reach the status line, the last one stays for three seconds.
    QVERIFY(
        WaitFor([&] { return form.statusMsg->text().endsWith("取浏览器所在结果集完成!"); }, 3000));
    QVERIFY(form.statusMsg->text().startsWith("["));
}

void TestSearchRun::recordCountClickWaitsForTheRun() {
    PianoWindow w(10, 200);
    QVERIFY(w.Show());
    TSearchPage* page = w.form.SearchPage();
    w.form.pgc1->setCurrentWidget(w.form.tsTopList); // the seller watches the history meanwhile
    TClickLabel* recordCount = w.form.tsTopList->bsknlblRecordCount;
    bool clicked = false;
    bool refusalShown = false;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, [&] {
        if (!clicked && SearchRequests(w.market) == 2) {
            clicked = true; // page 2 is on its way: the keyword's transaction is open
            QTest::mouseClick(recordCount, Qt::LeftButton);
        }
        refusalShown = refusalShown ||
                       w.form.statusMsg->text().contains(THistoryPage::kRecordCountDuringRunText);
    });
    watcher.start(5);
    page->btnStart->click();
    watcher.stop();
    QVERIFY(clicked);
    // Neither a box that holds the run nor a broken keyword: every page read, every sighting kept.
    QVERIFY2(w.answers.Seen().empty(),
             w.answers.Seen().empty() ? "" : qPrintable(w.answers.Seen()[0].text));
    QVERIFY(refusalShown);
    QCOMPARE(SearchRequests(w.market), std::size_t(10));
    QCOMPARE(w.form.Reminders().size(), std::size_t(1));
    {
        auto st = w.form.Context().Store->Recording().Prepare("select count(*) from TopInfo");
        QVERIFY(st.Step());
        QCOMPARE(st.ColumnInt64(0), 3);
    }
    // Once the run is over the click does its work again.
    QTest::mouseClick(recordCount, Qt::LeftButton);
    QTest::mouseClick(recordCount, Qt::LeftButton);
    QVERIFY2(w.answers.Seen().empty(),
             w.answers.Seen().empty() ? "" : qPrintable(w.answers.Seen()[0].text));
    const auto columns = w.form.Context().Store->Recording().ColumnNames("GoodInfo");
    QVERIFY(std::find(columns.begin(), columns.end(), "count") != columns.end());
}

SORVEX_GUI_TEST_MAIN(TestSearchRun)
#include "test_search_run.moc"
