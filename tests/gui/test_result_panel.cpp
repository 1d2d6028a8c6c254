// The result list's double-click and context menu, and the summary panel's links and
// "?" marks, on the real widgets.
#include "gui_test_base.h"

#include "core/support/product.h"
#include "gui/search/result_list_widget.h"
#include "gui/search/search_page.h"
#include "gui/search/summary_panel_widget.h"
#include "gui/shell/main_form.h"
#include "gui/widgets/click_label.h"
#include "support/market_settings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace sorvex;
using namespace sorvex::test;

namespace {

// Fills every column with fixed values except keyword, page, name and address, so each test sets
// only what it checks; GoodIdx 7, price 12.5, sale count "35", id "123" and user "abc" reappear
// verbatim in the cell texts compared in rowsShowEveryColumn.
TListRow Row(const std::string& keyword, int page, const std::string& name,
             const std::string& url) {
    TListRow row;
    row.KeyWord = keyword;
    row.PageIdx = page;
    row.GoodIdx = 7;
    row.GoodName = name;
    row.Price = 12.5;
    row.SaleCount = "35";
    row.GoodId = "123";
    row.GoodUrl = url;
    row.UserName = "abc";
    return row;
}

// Result pages and goods pages on two hosts, so that each link shows which it used.
const std::string kIni = MarketSettings("127.0.0.1:8081", "[Market]\nItemHost=127.0.0.1:8082\n");

} // namespace

// Each slot builds its own GuiTestDir and TMainForm as locals, so no form or list outlives its
// slot; opened addresses are read from UrlRecorder's opened list and boxes from BoxAnswerer.
class TestResultPanel : public QObject {
    Q_OBJECT
private slots:
    void rowsShowEveryColumn();
    void doubleClickOpensTheGoodsAddress();
    void menuFollowsTheSelectedRow();
    void menuOpensTheKeywordPage();
    void copyLinkPutsTheAddressOnTheClipboard();
    void onlyWebAddressesAreOpened();
    void keywordPageUsesTheRowsOwnPageSize();
    void ownRowsStandOutAmongPeers();
    void summaryLinksOpenTheGoodsPage();
    void helpMarksExplainTheLinks();
};

void TestResultPanel::rowsShowEveryColumn() {
    GuiTestDir dir;
    TMainForm form({});
    TResultList* list = form.SearchPage()->lvListTop;
    TListRow moved = Row("shoes", 2, "红鞋", "http://127.0.0.1:8082/item.htm?id=123");
    moved.RankChange = "↑3";
    list->AddListRow(moved);
    QCOMPARE(list->rowCount(), 1);
    QStringList cells;
    // Reads row 0 across all columns in order, so the comparison below fails if a column is added,
    // dropped or moved; columns 6, 10 and 11 get no value from Row and are expected empty, and
    // column 12 carries RankChange.
    for (int c = 0; c < list->columnCount(); ++c)
        cells << list->item(0, c)->text();
    QCOMPARE(cells, QStringList({"shoes", "2", "7", "红鞋", "12.5", "35", "", "123",
                                 "http://127.0.0.1:8082/item.htm?id=123", "abc", "", "", "↑3"}));
    QCOMPARE(list->horizontalHeaderItem(12)->text(), QString("排名变化"));
    // ClearList must remove the rows themselves, not only their text, since rowCount has to drop
    // to 0.
    list->ClearList();
    QCOMPARE(list->rowCount(), 0);
}

void TestResultPanel::doubleClickOpensTheGoodsAddress() {
    GuiTestDir dir;
    UrlRecorder urls;
    TMainForm form({});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TResultList* list = form.SearchPage()->lvListTop;
    list->AddListRow(Row("shoes", 1, "a", "http://127.0.0.1:8082/item.htm?id=1"));
    list->AddListRow(Row("shoes", 1, "b", "http://127.0.0.1:8082/item.htm?id=2"));
    // The handler is called directly with no row selected to show it returns without opening
    // anything; the double-click below goes through the viewport so the real mouse path is
    // exercised.
    list->MenuItem5Click(); // nothing selected: nothing opens
    QVERIFY(urls.opened.empty());
    const QRect cell = list->visualItemRect(list->item(1, 3));
    // The single click selects row 1 first, so the double-click on column 3 opens row 1's address
    // (id=2) and not row 0's.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(urls.opened, std::vector<QString>({"http://127.0.0.1:8082/item.htm?id=2"}));
}

void TestResultPanel::menuFollowsTheSelectedRow() {
    GuiTestDir dir;
    TMainForm form({});
    TResultList* list = form.SearchPage()->lvListTop;
    list->AddListRow(Row("shoes", 1, "红鞋", "http://127.0.0.1:8082/item.htm?id=1"));
    list->AddListRow(Row("shoes", 1, "no address", ""));
    QStringList items;
    for (QAction* a : list->bsSkinPopupMenuList->actions())
        items << a->text();
    QCOMPARE(items, QStringList({"查看商品详情", "查看关键字搜索页", "复制链接", "查看排名曲线"}));

    struct Case {
        int row; // -1: none selected
        bool shown;
        QString caption;
    };
    // Row -1 means the selection is only cleared. The third case expects the caption left by the
    // second, because hiding the item does not rewrite its text, so the order of these cases
    // matters.
    const Case cases[] = {
        {-1, false, "查看商品详情"},
        {0, true, "查看商品\"红鞋\"详情"},
        {1, false, "查看商品\"红鞋\"详情"}, // hidden; the caption stays as it was
    };
    for (const Case& c : cases) {
        list->clearSelection();
        if (c.row >= 0) list->selectRow(c.row);
        // Emitting aboutToShow runs the menu's update step without popping the menu up, which
        // would wait for user input.
        emit list->bsSkinPopupMenuList->aboutToShow();
        QCOMPARE(list->MenuItem5->isVisible(), c.shown);
        QCOMPARE(list->MenuItem12->isVisible(), c.shown);
        QCOMPARE(list->MenuItem5->text(), c.caption);
        // The copy-link item stays visible whether or not a row is selected.
        QVERIFY(list->MenuItem4->isVisible());
    }
}

void TestResultPanel::menuOpensTheKeywordPage() {
    GuiTestDir dir;
    // kIni puts result pages on port 8081 and goods pages on 8082, so the keyword page opened
    // below must use 8081.
    dir.WriteSettings(kIni);
    UrlRecorder urls;
    TMainForm form({});
    TSearchPage* page = form.SearchPage();
    page->cbbWangWang->setEditText("abc");
    page->cbbKeyWord->setEditText("shoes");
    // Adding the pair abc/shoes makes "shoes" a monitored keyword; "boots" is never added, which
    // is why row 1 opens nothing.
    QTest::mouseClick(page->btnAddKey, Qt::LeftButton);
    TResultList* list = page->lvListTop;
    list->AddListRow(Row("shoes", 3, "a", "http://127.0.0.1:8082/item.htm?id=1"));
    list->AddListRow(Row("boots", 3, "b", "http://127.0.0.1:8082/item.htm?id=2"));
    list->selectRow(0);
    list->MenuItem12->trigger();
    QCOMPARE(urls.opened.size(), std::size_t(1));
    const QString url = urls.opened[0];
    QVERIFY2(url.startsWith("http://127.0.0.1:8081/search?q=shoes&"), qPrintable(url));
    // Page 3 with 40 entries per page: s = (3 - 1) * 40 = 80 and n = 40.
    QVERIFY2(url.contains("&jumpto=3&") && url.contains("&s=80&n=40"), qPrintable(url));
    // A keyword that is not monitored has no page to open.
    list->selectRow(1);
    list->MenuItem12->trigger();
    // The count stays at 1, so nothing was opened for the unmonitored keyword.
    QCOMPARE(urls.opened.size(), std::size_t(1));
}

void TestResultPanel::copyLinkPutsTheAddressOnTheClipboard() {
    GuiTestDir dir;
    TMainForm form({});
    TResultList* list = form.SearchPage()->lvListTop;
    list->AddListRow(Row("shoes", 1, "a", "http://127.0.0.1:8082/item.htm?id=9"));
    // Seeding the clipboard lets the test tell "left unchanged" apart from "overwritten with an
    // empty text" when nothing is selected.
    QApplication::clipboard()->setText("before");
    list->MenuItem4->trigger(); // nothing selected
    QCOMPARE(QApplication::clipboard()->text(), QString("before"));
    list->selectRow(0);
    list->MenuItem4->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QString("http://127.0.0.1:8082/item.htm?id=9"));
}

void TestResultPanel::onlyWebAddressesAreOpened() {
    GuiTestDir dir;
    dir.WriteSettings(kIni);
    UrlRecorder urls;
    TMainForm form({});
    TResultList* list = form.SearchPage()->lvListTop;
    const struct {
        const char* detailUrl;
        const char* opened; // "" = nothing opens
    } cases[] = {
        {"http://127.0.0.1:8082/item.htm?id=1", "http://127.0.0.1:8082/item.htm?id=1"},
        {"//detail.test/item.htm?id=2", "http://detail.test/item.htm?id=2"},
        {"/item.htm?id=3", "http://127.0.0.1:8082/item.htm?id=3"},
        {"file:///etc/passwd", ""},
        {"/etc/passwd", "http://127.0.0.1:8082/etc/passwd"},
        {"\\\\server\\share\\run.exe", ""},
        {"C:\\Windows\\notepad.exe", ""},
    };
    // Full http addresses open as they are, scheme-relative ones gain "http:", path-only ones are
    // joined to ItemHost from kIni (so "/etc/passwd" becomes a goods-host address), while file,
    // UNC and drive paths open nothing.
    for (const auto& c : cases) {
        list->ClearList();
        list->AddListRow(Row("shoes", 1, "a", c.detailUrl));
        list->selectRow(0);
        // Cleared per case so an address left from the previous case cannot satisfy this one.
        urls.opened.clear();
        list->MenuItem5Click();
        // An empty expected string marks the cases that must open nothing.
        if (*c.opened == '\0') {
            QVERIFY2(urls.opened.empty(), c.detailUrl);
        } else {
            QCOMPARE(urls.opened, std::vector<QString>({c.opened}));
        }
    }
}

void TestResultPanel::keywordPageUsesTheRowsOwnPageSize() {
    GuiTestDir dir;
    dir.WriteSettings(kIni);
    UrlRecorder urls;
    TMainForm form({});
    TSearchPage* page = form.SearchPage();
    page->cbbWangWang->setEditText("abc");
    page->cbbKeyWord->setEditText("shoes");
    QTest::mouseClick(page->btnAddKey, Qt::LeftButton);
    // Run.PageSize is set to 20, unlike the row's 44, so the link shows which of the two it was
    // built from.
    form.Context().Run.PageSize = 20; // the keyword searched last had pages of 20
    TResultList* list = page->lvListTop;
    TListRow row = Row("shoes", 2, "a", "http://127.0.0.1:8082/item.htm?id=1");
    row.PageSize = 44;
    list->AddListRow(row);
    list->selectRow(0);
    list->MenuItem12->trigger();
    QCOMPARE(urls.opened.size(), std::size_t(1));
    // Page 2 with 44 per page: s = (2 - 1) * 44 = 44 and n = 44, with n followed directly by the
    // fragment.
    QVERIFY2(urls.opened[0].contains("&jumpto=2&") && urls.opened[0].contains("&s=44&n=44#"),
             qPrintable(urls.opened[0]));
    QCOMPARE(form.Context().Run.PageSize, 20); // the run's own state is left alone
}

void TestResultPanel::ownRowsStandOutAmongPeers() {
    GuiTestDir dir;
    TMainForm form({});
    TResultList* list = form.SearchPage()->lvListTop;
    TListRow peer = Row("shoes", 1, "peer", "http://127.0.0.1:8082/item.htm?id=1");
    TListRow own = Row("shoes", 1, "own", "http://127.0.0.1:8082/item.htm?id=2");
    own.OwnAmongPeers = true;
    list->AddListRow(peer);
    list->AddListRow(own);
    // Every column is checked, so the bold font and the kOwnRowBackground colour must cover the
    // whole own row, while the peer row keeps no brush at all.
    for (int c = 0; c < list->columnCount(); ++c) {
        QVERIFY(!list->item(0, c)->font().bold());
        QCOMPARE(list->item(0, c)->background().style(), Qt::NoBrush);
        QVERIFY(list->item(1, c)->font().bold());
        QCOMPARE(list->item(1, c)->background().color(), TResultList::kOwnRowBackground);
    }
}

void TestResultPanel::summaryLinksOpenTheGoodsPage() {
    GuiTestDir dir;
    dir.WriteSettings(kIni);
    UrlRecorder urls;
    TMainForm form({});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TSearchPage* page = form.SearchPage();
    // Index 1 of pgcResult brings the summary panel into view, so the mouse clicks below reach its
    // labels.
    page->pgcResult->setCurrentIndex(1);
    TSummaryPanel* panel = page->pnlSummary;
    // At start-up every value is 0 and nothing is a link.
    QCOMPARE(panel->ValueLabel("HighTop")->text(), QString("0"));
    QCOMPARE(panel->ValueLabel("CountPercent")->text(), QString("0%"));
    QCOMPARE(panel->ValueLabel("HighTop")->cursor().shape(), Qt::ArrowCursor);

    // ShowSummary draws from the form's context, so the test writes CountInfo and LinkInfo
    // directly and then redraws.
    TCountInfo& count = form.Context().CountInfo;
    TLinkInfo& link = form.Context().LinkInfo;
    count.KeyWord = "shoes";
    count.HighTop = 5;
    // A link id becomes the label's tooltip and the address item.htm?id=555 on the goods host;
    // LowTop gets no link, so it keeps the arrow cursor and ignores clicks.
    link.HighTop = "555";
    count.LowTop = 40;
    // Shown as "6.82%" in the check below.
    count.CountPercent = 6.82;
    count.LowPrice = 8;
    link.LowPrice = "888";
    page->ShowSummary();
    QCOMPARE(panel->ValueLabel("KeyWord")->text(), QString("shoes"));
    QCOMPARE(panel->ValueLabel("CountPercent")->text(), QString("6.82%"));
    QCOMPARE(panel->ValueLabel("HighTop")->text(), QString("5"));
    QCOMPARE(panel->ValueLabel("HighTop")->toolTip(), QString("555"));
    QCOMPARE(panel->ValueLabel("HighTop")->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(panel->ValueLabel("LowTop")->cursor().shape(), Qt::ArrowCursor);

    QTest::mouseClick(panel->ValueLabel("LowTop"), Qt::LeftButton); // no link: nothing
    QVERIFY(urls.opened.empty());
    QTest::mouseClick(panel->ValueLabel("HighTop"), Qt::LeftButton);
    QTest::mouseClick(panel->ValueLabel("LowPrice"), Qt::LeftButton);
    QCOMPARE(urls.opened, std::vector<QString>({"http://127.0.0.1:8082/item.htm?id=555",
                                                "http://127.0.0.1:8082/item.htm?id=888"}));

    // The next summary without links makes the labels plain again.
    link = TLinkInfo{};
    // A default LinkInfo must also take back the pointing cursor and the click action, so the
    // count of opened addresses stays at 2.
    page->ShowSummary();
    QCOMPARE(panel->ValueLabel("HighTop")->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(panel->ValueLabel("HighTop"), Qt::LeftButton);
    QCOMPARE(urls.opened.size(), std::size_t(2));
}

void TestResultPanel::helpMarksExplainTheLinks() {
    GuiTestDir dir;
    BoxAnswerer answers;
    TMainForm form({});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.SearchPage()->pgcResult->setCurrentIndex(1);
    // Each of the five marks is looked up by object name and clicked once; BoxAnswerer records one
    // information box per click.
    for (const char* name : {"btn1", "btn2", "btn3", "btn6", "btn7"}) {
        auto* mark = form.findChild<TClickLabel*>(name);
        QVERIFY2(mark != nullptr, name);
        QTest::mouseClick(mark, Qt::LeftButton);
    }
    QCOMPARE(answers.Seen().size(), std::size_t(5));
    for (const SeenBox& box : answers.Seen()) {
        QCOMPARE(box.text, QString("点击数字可查看宝贝详情"));
        // The caption is the product title followed by a colon.
        QCOMPARE(box.caption, QString::fromUtf8(ProductTitle.data()) + ":");
        QCOMPARE(box.icon, QMessageBox::Information);
    }
}

SORVEX_GUI_TEST_MAIN(TestResultPanel)
#include "test_result_panel.moc"
