// The history page: start-up filter, date buttons, grid colours, sorting, goods pages,
// the grid menu, the never-shown mode, the wheel rule, deletion and the CSV export.
#include "gui_test_base.h"
#include "history_wait.h"

#include "core/history/history_query.h"
#include "core/parse/search_options_view.h"
#include "core/store/rank_store.h"
#include "core/store/sqlite_db.h"
#include "core/support/product.h"
#include "gui/widgets/click_label.h"
#include "gui/widgets/history_combo_box.h"
#include "gui/history/history_grid.h"
#include "gui/history/history_grid_model.h"
#include "gui/history/history_page.h"
#include "gui/widgets/main_context.h"
#include "gui/shell/main_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <memory>

using namespace sorvex;
using namespace sorvex::test;

namespace {

// Defaults for one TopInfo row, so each test names only the fields it varies with designated
// initializers. The default UserName "abc" equals the RunUserName that PageFixture sets, which the
// start-up name filter selects.
struct Sighting {
    std::string KeyWord = "连衣裙";
    std::string GoodId = "100";
    int PageIdx = 1;
    int GoodIdx = 1;
    double Price = 10;
    std::string UserName = "abc";
};

// Receives the addresses the page opens instead of a browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Registers this object's "open" slot, by name, as the handler for the http scheme, so an http
    // address the page opens through QDesktopServices lands in urls instead of a browser. The
    // destructor removes the handler so no later test calls a destroyed catcher.
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }
    QStringList urls;
public slots:
    // FullyEncoded keeps the query string exactly as built, so a test can compare whole address
    // strings.
    void open(const QUrl& url) { urls << url.toString(QUrl::FullyEncoded); }
};

// A page bound to a store of its own, as the main window binds it.
struct PageFixture {
    // The store is opened and the context filled before Bind, since the page is bound to ctx.
    // PostStatus records every status text with its error flag. The fixed 1000x600 size gives the
    // grid a known area for the pixel and scrolling tests.
    PageFixture() {
        ctx.ProgramDir = dir.path();
        ctx.Config.ItemHost = "item.example:8080";
        ctx.Store = std::make_unique<RankStore>(dir.path());
        ctx.Store->OpenRankStore();
        ctx.Run.RunUserName = "abc";
        ctx.PostStatus = [this](const std::string& text, bool isError) {
            posted.push_back({text, isError});
        };
        page.resize(1000, 600);
        page.Bind(ctx, options);
    }
    // Writes a row straight into TopInfo, stamped with the current time and SearchType 0. Nothing
    // refreshes the page, so tests call QueryHistory and wait with HistoryLoaded before reading
    // the grid.
    void Add(const Sighting& s) {
        auto st = ctx.Store->Recording().Prepare(
            "insert into TopInfo(GoodId, GoodIdx, PageIdx, KeyWord, UserName, price, DateTime, "
            "SearchType) values(?, ?, ?, ?, ?, ?, ?, 0)");
        st.Bind(1, s.GoodId).Bind(2, s.GoodIdx).Bind(3, s.PageIdx).Bind(4, s.KeyWord);
        st.Bind(5, s.UserName).Bind(6, s.Price).BindDateTime(7, NowDateTime());
        st.Run();
    }
    // Reads the grid model, so the count reflects only the last finished load.
    int Rows() const { return page.GridModel->rowCount(); }
    QString Cell(int row, const char* field) const {
        return page.GridModel->FieldText(row, QString::fromUtf8(field));
    }
    // Moves the grid's current index, which the grid popup preparation reads to fill its items.
    void Select(int row, int column = 0) {
        page.dbgrdCount->setCurrentIndex(page.GridModel->index(row, column));
    }

    GuiTestDir dir;
    TMainContext ctx;
    PlainSearchOptions options;
    THistoryPage page;
    // Every posted status in order, as text and an isError flag.
    std::vector<std::pair<std::string, bool>> posted;
};

QDate D(int y, int m, int d) { return QDate(y, m, d); }

} // namespace

// QtTest runs each private slot as a test. Most of them build their own PageFixture, which has its
// own directory and store, so no rows carry over between tests.
class TestHistoryPage : public QObject {
    Q_OBJECT
private slots:
    void startupFilterState();
    void fewRowsAfterManyGetANewRowHeader();
    void mainWindowPlacesThePage();
    void dateButtonsAndTheStartRule();
    void rowColoursAndSelection();
    void titleClicksSortInMemory();
    void doubleClickOpensTheGoodsPage();
    void gridMenuPreparation();
    void neverShownLayoutSwitch();
    void wheelRule();
    void deleteAsksAndRefuses();
    void deleteKeepsTheWindowDrawnAndHoldsInput();
    void exportWritesTheGridAsCsv();
    void queryMessages();
    void userNameMarkExplainsTheBox();
};

void TestHistoryPage::startupFilterState() {
    PageFixture f;
    const THistoryFilterBoxes boxes = f.page.FilterBoxes();
    QCOMPARE(f.page.cbbCountSearchType->currentText(), QString("所有宝贝"));
    // The filter boxes report index 1 for the "所有宝贝" search type shown in the combo box.
    QCOMPARE(boxes.SearchTypeIndex, 1);
    // The start-up range runs from seven days ago to tomorrow.
    QCOMPARE(f.page.bsSkinDateEditStart->date(), QDate::currentDate().addDays(-7));
    QCOMPARE(f.page.bsSkinDateEditEnd->date(), QDate::currentDate().addDays(1));
    QCOMPARE(f.page.cbbCountName->currentText(), QString("abc"));
    // The name box holds two items: "全部" first, then the run's user name, which is selected.
    QCOMPARE(f.page.cbbCountName->count(), 2);
    QCOMPARE(f.page.cbbCountName->itemText(0), QString("全部"));
    for (QComboBox* box : {static_cast<QComboBox*>(f.page.cbbCountKey),
                           static_cast<QComboBox*>(f.page.cbbGoodName),
                           static_cast<QComboBox*>(f.page.cbbPageId),
                           static_cast<QComboBox*>(f.page.cbbCountCategory)}) {
        QCOMPARE(box->currentText(), QString("全部"));
    }
    // Index 12 of the page box is "80", and the last position and bucket items are checked below.
    QCOMPARE(f.page.cbbPageId->itemText(12), QString("80"));
    QCOMPARE(f.page.cbbGoodIdx->itemText(f.page.cbbGoodIdx->count() - 1), QString("44"));
    QCOMPARE(f.page.cbbBucketCell->itemText(f.page.cbbBucketCell->count() - 1), QString("76"));
    QCOMPARE(f.page.bsrbnHistory->tabText(0), QString("基本分析"));
    QCOMPARE(f.page.bsrbnHistory->tabText(1), QString("店铺宝贝分析"));
    QCOMPARE(f.page.pgcCount->tabText(0), QString("列表显示"));
    // The chart tab is offered: rank over time lives there.
    QCOMPARE(f.page.pgcCount->tabText(1), QString("曲线图显示"));
    QVERIFY(f.page.pgcCount->isTabVisible(1));
    QCOMPARE(f.page.GridModel->columnCount(), 27);
    QCOMPARE(f.page.dbgrdCount->columnWidth(3), 200);
    QCOMPARE(f.page.dbgrdCount->toolTip(), QString("双击直接跳转到淘宝查看宝贝详情"));
    // The tag property tells the date buttons apart: 1 for today, 10 for the next day and 11 for
    // the previous day.
    QCOMPARE(f.page.btnToday->property("tag").toInt(), 1);
    QCOMPARE(f.page.btnNextDay->property("tag").toInt(), 10);
    QCOMPARE(f.page.btnPreviousDay->property("tag").toInt(), 11);
}

// The page is checked inside a real main window. The test directory holds no rows, so both
// counters end at "0".
void TestHistoryPage::mainWindowPlacesThePage() {
    GuiTestDir dir;
    TMainForm form({});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.pgc1->tabText(form.pgc1->indexOf(form.tsTopList)), QString("第二步>>分析历史排名"));
    QCOMPARE(form.tsTopList->objectName(), QString("tsTopList"));
    // Showing the tab runs the history query of the start-up filter.
    form.pgc1->setCurrentWidget(form.tsTopList);
    // WaitFor polls until the query that ran when the tab was shown has set the goods count.
    QVERIFY(WaitFor([&] { return form.tsTopList->lblGoodCount->text() == "0"; }));
    QCOMPARE(form.tsTopList->bsknlblRecordCount->text(), QString("0"));
}

void TestHistoryPage::dateButtonsAndTheStartRule() {
    PageFixture f;
    auto& start = *f.page.bsSkinDateEditStart;
    auto& end = *f.page.bsSkinDateEditEnd;
    end.setDate(D(2014, 11, 18));
    start.setDate(D(2014, 11, 10));
    // The next-day button shifts both ends by one day, and the previous-day button shifts them
    // back.
    f.page.btnNextDay->click();
    QCOMPARE(start.date(), D(2014, 11, 11));
    QCOMPARE(end.date(), D(2014, 11, 19));
    f.page.btnPreviousDay->click();
    QCOMPARE(start.date(), D(2014, 11, 10));
    QCOMPARE(end.date(), D(2014, 11, 18));
    // The start set after the end jumps to the day before the end.
    start.setDate(D(2014, 11, 25));
    QCOMPARE(start.date(), D(2014, 11, 17));
    // "今天" sets the start under the rule against the end on the screen, then the end.
    end.setDate(D(2014, 11, 5));
    start.setDate(D(2014, 11, 1));
    // The end is still 5 Nov when the start is set to today, so the rule moves the start to 4 Nov.
    // The end then becomes tomorrow. On the second click the end is already tomorrow, so today
    // stands as the start.
    f.page.btnToday->click();
    QCOMPARE(start.date(), D(2014, 11, 4));
    QCOMPARE(end.date(), QDate::currentDate().addDays(1));
    f.page.btnToday->click();
    QCOMPARE(start.date(), QDate::currentDate());
    // The last-year button moves only the start, back one year from today.
    f.page.btnLastYear->click();
    QCOMPARE(start.date(), QDate::currentDate().addYears(-1));
    // The yesterday button sets the start to yesterday and the end to today.
    f.page.btnYesterday->click();
    QCOMPARE(start.date(), QDate::currentDate().addDays(-1));
    QCOMPARE(end.date(), QDate::currentDate());
}

void TestHistoryPage::rowColoursAndSelection() {
    PageFixture f;
    for (const char* id : {"1", "2", "3"}) f.Add({.GoodId = id});
    f.page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    f.page.QueryHistory();
    QVERIFY(HistoryLoaded(f.page));
    QCOMPARE(f.Rows(), 3);
    // Grabs the viewport and samples a pixel 3 px inside a cell's bottom-right corner, away from
    // any text.
    auto pixelOf = [&](int row, int column) {
        const QRect cell = f.page.dbgrdCount->visualRect(f.page.GridModel->index(row, column));
        const QImage image = f.page.dbgrdCount->viewport()->grab().toImage();
        return image.pixelColor(cell.right() - 3, cell.bottom() - 3);
    };
    // Column 8 (发货地) is empty, so the sampled pixel is the fill.
    f.page.dbgrdCount->clearSelection();
    // Clears both the selection and the current index so that no cell is drawn as highlighted.
    f.page.dbgrdCount->setCurrentIndex(QModelIndex());
    // Rows alternate between white and grey 234, starting with white on row 0.
    QCOMPARE(pixelOf(0, 8), QColor(255, 255, 255));
    QCOMPARE(pixelOf(1, 8), QColor(234, 234, 234));
    QCOMPARE(pixelOf(2, 8), QColor(255, 255, 255));
    // Only the selected cell takes the palette's ToolTipBase colour. Its neighbour in column 9
    // keeps the row's grey.
    f.page.dbgrdCount->selectionModel()->select(f.page.GridModel->index(1, 8),
                                                QItemSelectionModel::ClearAndSelect);
    QCOMPARE(pixelOf(1, 8), QApplication::palette().color(QPalette::ToolTipBase));
    QCOMPARE(pixelOf(1, 9), QColor(234, 234, 234));
}

void TestHistoryPage::titleClicksSortInMemory() {
    PageFixture f;
    f.Add({.GoodId = "a", .GoodIdx = 3, .Price = 20});
    f.Add({.GoodId = "b", .GoodIdx = 1, .Price = 99.5});
    f.Add({.GoodId = "c", .GoodIdx = 2, .Price = 5});
    f.page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    f.page.QueryHistory();
    QVERIFY(HistoryLoaded(f.page));
    auto ids = [&] {
        QStringList out;
        for (int r = 0; r < f.Rows(); ++r) out << f.Cell(r, "goodid");
        return out;
    };
    QCOMPARE(ids(), QStringList({"c", "b", "a"})); // newest first
    QHeaderView* header = f.page.dbgrdCount->horizontalHeader();
    // Clicks the middle of a header section through the header's viewport, as a user would, so the
    // page's own title-click handling runs.
    auto clickTitle = [&](int column) {
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    auto title = [&](int column) {
        return f.page.GridModel->headerData(column, Qt::Horizontal).toString();
    };
    auto bold = [&](int column) {
        return f.page.GridModel->headerData(column, Qt::Horizontal, Qt::FontRole)
            .value<QFont>()
            .bold();
    };
    // The first click sorts descending by price, 99.5, 20 then 5, which gives b, a, c.
    clickTitle(5); // 价格
    QCOMPARE(ids(), QStringList({"b", "a", "c"}));
    QCOMPARE(title(5), QString("▼价格"));
    QVERIFY(bold(5));
    // The next click, on another column, sorts ascending by position 1, 2, 3, which gives b, c, a.
    // Only the sorted column carries an arrow and a bold title.
    clickTitle(2); // 排名
    QCOMPARE(ids(), QStringList({"b", "c", "a"}));
    QCOMPARE(title(2), QString("▲排名"));
    QVERIFY(bold(2));
    QCOMPARE(title(5), QString("价格"));
    QVERIFY(!bold(5));
    // A new query forgets the sort: the next click sorts descending again.
    f.page.QueryHistory();
    QVERIFY(HistoryLoaded(f.page));
    QCOMPARE(title(2), QString("排名"));
    clickTitle(2);
    // After the new query the first click is descending again: positions 3, 2, 1 give a, c, b.
    QCOMPARE(ids(), QStringList({"a", "c", "b"}));
}

void TestHistoryPage::doubleClickOpensTheGoodsPage() {
    PageFixture f;
    UrlCatcher catcher;
    f.Add({.GoodId = "123"});
    f.page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    f.page.QueryHistory();
    QVERIFY(HistoryLoaded(f.page));
    const QRect cell = f.page.dbgrdCount->visualRect(f.page.GridModel->index(0, 3));
    // A single click first selects the cell, then the double click opens the address built from
    // ItemHost and the row's goods id.
    QTest::mouseClick(f.page.dbgrdCount->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(f.page.dbgrdCount->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(catcher.urls, QStringList({"http://item.example:8080/item.htm?id=123&from=sorvex"}));
    // The N7 menu item opens the current row's goods page as well, which gives a second address.
    f.page.N7->trigger();
    QCOMPARE(catcher.urls.size(), 2);
}

void TestHistoryPage::gridMenuPreparation() {
    PageFixture f;
    // Rows show newest first, so row 0 is goods 123 with a keyword and row 1 is goods 555 with an
    // empty keyword.
    f.Add({.KeyWord = "", .GoodId = "555"});
    f.Add({.KeyWord = "连衣裙", .GoodId = "123"});
    f.page.QueryHistory();
    QVERIFY(HistoryLoaded(f.page));
    auto& p = f.page;
    f.Select(0);
    p.bsSkinPopupMenuGridPopup();
    QCOMPARE(p.N8->text(), QString("搜索:连衣裙"));
    QVERIFY(p.N8->isVisible());
    QCOMPARE(p.N9->text(), QString("只查看商品:123"));
    QVERIFY(p.N9->isVisible() && p.N10->isVisible() && p.N7->isVisible());
    // A row without a keyword keeps the keyword item as it was.
    p.N8->setVisible(false);
    f.Select(1);
    p.bsSkinPopupMenuGridPopup();
    QCOMPARE(p.N8->text(), QString("搜索:连衣裙"));
    QVERIFY(!p.N8->isVisible());
    QCOMPARE(p.N9->text(), QString("只查看商品:555"));
    // "只显示当前商品" filters by the row's goods; "显示全部商品" goes back.
    p.N9->trigger();
    QVERIFY(HistoryLoaded(p));
    QCOMPARE(p.cbbGoodName->currentText(), QString("555"));
    QCOMPARE(f.Rows(), 1);
    p.N10->trigger();
    QVERIFY(HistoryLoaded(p));
    QCOMPARE(p.cbbGoodName->currentText(), QString("全部"));
    QCOMPARE(f.Rows(), 2);
    // With the never-shown box ticked only "查看宝贝详情" stays.
    p.chkNoShow->click();
    p.bsSkinPopupMenuGridPopup();
    QVERIFY(!p.N8->isVisible() && !p.N9->isVisible() && !p.N10->isVisible());
    QVERIFY(p.N7->isVisible());
}

void TestHistoryPage::neverShownLayoutSwitch() {
    PageFixture f;
    auto& p = f.page;
    // Ticking the box runs a query in a 7-column layout and disables the keyword box. Unticking it
    // brings back the 27 columns.
    p.chkNoShow->click();
    QVERIFY(HistoryLoaded(p));
    QCOMPARE(p.GridModel->columnCount(), 7);
    QCOMPARE(p.GridModel->headerData(0, Qt::Horizontal).toString(), QString("商品名"));
    QCOMPARE(p.dbgrdCount->columnWidth(6), 120);
    QVERIFY(!p.cbbCountKey->isEnabled());
    QCOMPARE(p.lblGoodCount->text(), QString("0"));
    p.chkNoShow->click();
    QCOMPARE(p.GridModel->columnCount(), 27);
    QVERIFY(p.cbbCountKey->isEnabled());
}

void TestHistoryPage::wheelRule() {
    PageFixture f;
    // 200 rows give the grid room to scroll by whole pages.
    for (int i = 0; i < 200; ++i) f.Add({.GoodId = std::to_string(i)});
    f.page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    f.page.QueryHistory();
    QVERIFY(HistoryLoaded(f.page));
    // Sends a wheel event straight to the target, with an angle delta of (0, delta); -120 is one
    // notch down.
    auto wheel = [](QWidget* target, int delta) {
        QWheelEvent event(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(target, &event);
    };
    // A box under the wheel does not change: every wheel turn is taken.
    f.page.cbbPageId->setFocus();
    f.page.cbbPageId->setCurrentIndex(2);
    wheel(f.page.cbbPageId, -120);
    QCOMPARE(f.page.cbbPageId->currentIndex(), 2);
    QScrollBar* bar = f.page.dbgrdCount->verticalScrollBar();
    wheel(f.page.dbgrdCount->viewport(), -120);
    // Without focus the grid does not scroll, even when the wheel is over it.
    QCOMPARE(bar->value(), 0); // the grid has no focus
    f.page.dbgrdCount->setFocus();
    QVERIFY(WaitFor([&] { return f.page.dbgrdCount->hasFocus(); }));
    // Once the grid has focus, a notch over the page box scrolls the grid down one page step, and
    // a notch up returns it to the top.
    wheel(f.page.cbbPageId, -120); // wherever the mouse is
    QCOMPARE(bar->value(), bar->pageStep());
    wheel(f.page.dbgrdCount->viewport(), 120);
    QCOMPARE(bar->value(), 0);
}

void TestHistoryPage::deleteAsksAndRefuses() {
    PageFixture f;
    BoxAnswerer answers;
    f.Add({.GoodId = "1", .PageIdx = 1});
    f.Add({.GoodId = "2", .PageIdx = 2});
    // With page 2 as the filter, only goods 2 matches, so the question names 1 record.
    f.page.cbbPageId->setEditText("2");
    f.page.QueryHistory();
    QVERIFY(HistoryLoaded(f.page));
    answers.Queue(QMessageBox::No);
    f.page.btnDelete1->click();
    QCOMPARE(answers.Seen().size(), std::size_t(1));
    QCOMPARE(answers.Seen()[0].text, QString("确定要删除这 1 条记录吗？"));
    QCOMPARE(answers.Seen()[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(answers.Seen()[0].icon, QMessageBox::Information);
    // Empty filter boxes count every stored row, so both rows are still there after the "No".
    QCOMPARE(CountHistoryRows(*f.ctx.Store, THistoryFilterBoxes{}), 2);

    // While a run is going the deletion is refused with a message, before any question.
    f.ctx.Run.Searching = true;
    f.page.btnRibbonDelete->click();
    QCOMPARE(answers.Seen().size(), std::size_t(2));
    QCOMPARE(answers.Seen()[1].text, QString::fromUtf8(kDeleteDuringRunMessage.data(),
                                                       kDeleteDuringRunMessage.size()));
    QCOMPARE(CountHistoryRows(*f.ctx.Store, THistoryFilterBoxes{}), 2);
    f.ctx.Run.Searching = false;

    answers.Queue(QMessageBox::Yes);
    // After "Yes" the matched row is gone. The page reloads with the same page-2 filter, which now
    // finds nothing.
    f.page.btnDelete2->click();
    QVERIFY(HistoryLoaded(f.page));
    QCOMPARE(CountHistoryRows(*f.ctx.Store, THistoryFilterBoxes{}), 1);
    QCOMPARE(f.Rows(), 0); // refreshed with the same filter (page 2)

    // With the never-shown box ticked the buttons do nothing, without a question.
    answers.ClearSeen();
    // The never-shown box is ticked and the page filter cleared, yet the delete button shows no
    // box and removes nothing.
    f.page.chkNoShow->click();
    f.page.cbbPageId->setEditText("全部");
    f.page.btnDelete1->click();
    QVERIFY(answers.Seen().empty());
    QCOMPARE(CountHistoryRows(*f.ctx.Store, THistoryFilterBoxes{}), 1);
}

void TestHistoryPage::deleteKeepsTheWindowDrawnAndHoldsInput() {
    PageFixture f;
    BoxAnswerer answers;
    f.Add({.GoodId = "1"});
    f.Add({.GoodId = "2"});
    f.page.QueryHistory();
    QVERIFY(HistoryLoaded(f.page));
    // Another connection holds the file: the deletion waits for it, and only the window's
    // own events (the answerer's timer) can let it go on before the wait gives up.
    SqliteDb other;
    other.Open(f.ctx.Store->FilePath());
    other.Exec("begin exclusive");
    // Counts the loading notices posted so far. Each refresh that starts a load posts one.
    const auto loadingPosts = [&] {
        return std::count_if(f.posted.begin(), f.posted.end(), [](const auto& post) {
            return post.first == THistoryPage::kLoadingText.toStdString();
        });
    };
    const auto loadsBefore = loadingPosts();
    // A click on the refresh button while the deletion works is not taken.
    QTimer::singleShot(100, &f.page,
                       [&] { QTest::mouseClick(f.page.btnRibbonRefresh, Qt::LeftButton); });
    QString notice;
    bool refreshedMeanwhile = true;
    // Acts only on the first progress dialog: it keeps the label text, notes whether a load was
    // posted meanwhile, then commits so the deletion can go on.
    answers.OnOtherModal = [&](QWidget* modal) {
        auto* dialog = qobject_cast<QProgressDialog*>(modal);
        if (dialog == nullptr || !notice.isEmpty()) return;
        notice = dialog->labelText();
        refreshedMeanwhile = loadingPosts() != loadsBefore;
        other.Exec("commit");
    };
    answers.Queue(QMessageBox::Yes);
    f.page.btnDelete1->click();

    QCOMPARE(notice, THistoryPage::kDeletingText);
    QVERIFY(!refreshedMeanwhile);
    // Only the confirmation question was shown, so the deletion ended without an error box and
    // every modal window closed.
    QCOMPARE(answers.Seen().size(), std::size_t(1)); // the question, no error box
    QCOMPARE(CountHistoryRows(*f.ctx.Store, THistoryFilterBoxes{}), 0);
    QVERIFY(HistoryLoaded(f.page));
    QCOMPARE(f.Rows(), 0);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void TestHistoryPage::exportWritesTheGridAsCsv() {
    PageFixture f;
    f.Add({.KeyWord = "连衣裙, 夏", .GoodId = "7", .Price = 5});
    f.Add({.KeyWord = "say \"x\"", .GoodId = "8", .Price = 9.5});
    f.page.QueryHistory();
    QVERIFY(HistoryLoaded(f.page));
    // Sorts by price, descending, straight through the model, so the 9.5 row is exported first.
    f.page.GridModel->dbgrdCountTitleClick(5); // price, descending
    const std::string path = f.dir.path() + "out.csv";
    // Named without its extension: ".csv" is added.
    f.page.AskExportPath = [&] { return QString::fromStdString(f.dir.path() + "out"); };
    f.posted.clear();
    f.page.btnExport->click();
    QCOMPARE(f.posted.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(f.posted[0].first),
             QStringLiteral("已导出 2 条记录到 ") + QString::fromStdString(path));
    const std::string csv = ReadWholeFile(path);
    // The file begins with a UTF-8 byte-order mark, then the column titles.
    QVERIFY(csv.rfind("\xEF\xBB\xBF关键字,页码,排名,商品名,入库时间,价格,", 0) == 0);
    // first and second are the offsets just past the first and second CRLF, the starts of the two
    // data rows.
    const auto first = csv.find("\r\n") + 2;
    const auto second = csv.find("\r\n", first) + 2;
    // Quotes inside a field are doubled and the field is wrapped in quotes, followed by the page
    // number 1.
    QCOMPARE(QString::fromStdString(csv.substr(first, csv.find(',', first + 12) - first)),
             QString("\"say \"\"x\"\"\",1"));
    const std::string quoted = "\"连衣裙, 夏\",1";
    // A keyword containing a comma is wrapped in quotes.
    QVERIFY(csv.compare(second, quoted.size(), quoted) == 0);
    // The price 9.5 lies in the first data row, before the second row starts.
    QVERIFY(csv.find(",9.5,", first) < second);
}

void TestHistoryPage::queryMessages() {
    PageFixture f;
    BoxAnswerer answers;
    f.page.QueryHistory();
    QVERIFY(HistoryLoaded(f.page));
    // The load is announced, then the answer is the message.
    QCOMPARE(f.posted.size(), std::size_t(2));
    QCOMPARE(QString::fromStdString(f.posted[0].first), THistoryPage::kLoadingText);
    QVERIFY(!f.posted[0].second);
    QCOMPARE(QString::fromStdString(f.posted[1].first),
             QString::fromUtf8(kNoHistoryMessage.data(), kNoHistoryMessage.size()));
    // The empty result is posted with the error flag set.
    QVERIFY(f.posted[1].second);
    // A position that is not a number is a message, not a database error: said while the
    // boxes are read, before any load starts.
    f.page.cbbGoodIdx->setEditText("第一");
    f.page.QueryHistory();
    QVERIFY(!f.page.Loading());
    QCOMPARE(answers.Seen().size(), std::size_t(1));
    QVERIFY(answers.Seen()[0].text.contains("排名"));
    // An ordinary answer ends the loading notice with what was found.
    f.page.cbbGoodIdx->setEditText(QStringLiteral("全部"));
    f.Add({.GoodId = "1"});
    f.posted.clear();
    f.page.QueryHistory();
    QVERIFY(HistoryLoaded(f.page));
    QVERIFY(!f.posted.empty());
    // A successful query ends with a status that gives the row count, without the error flag.
    QCOMPARE(QString::fromStdString(f.posted.back().first), QStringLiteral("查询完成：1 条记录"));
    QVERIFY(!f.posted.back().second);
}

void TestHistoryPage::userNameMarkExplainsTheBox() {
    PageFixture f;
    BoxAnswerer answers;
    f.page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.page));
    // The "?" stands right beside the IM-name box, on its row, without covering it.
    auto* mark = f.page.findChild<TClickLabel*>("bsknlbl14");
    QVERIFY(mark != nullptr);
    QVERIFY(mark->isVisible());
    QCOMPARE(mark->text(), QString("?"));
    // Both rectangles are in page coordinates, so they can be compared directly.
    const QRect box(f.page.cbbCountName->mapTo(&f.page, QPoint(0, 0)),
                    f.page.cbbCountName->size());
    const QRect at(mark->mapTo(&f.page, QPoint(0, 0)), mark->size());
    QVERIFY(!at.intersects(box));
    // The mark starts less than 20 px to the right of the box, and its centre lies within the
    // box's height.
    QVERIFY(at.left() > box.right() && at.left() - box.right() < 20);
    QVERIFY(at.center().y() > box.top() && at.center().y() < box.bottom());
    QCOMPARE(mark->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(mark, Qt::LeftButton);
    QCOMPARE(answers.Seen().size(), std::size_t(1));
    QCOMPARE(answers.Seen()[0].text, QString("旺旺名可以手动输入的"));
    QCOMPARE(answers.Seen()[0].caption, QString::fromUtf8(ProductTitle.data()) + ":");
    QCOMPARE(answers.Seen()[0].icon, QMessageBox::Information);
}

// Qt keeps a row header's entry list at its largest: far fewer rows after many get a new
// header, set up as the first.
void TestHistoryPage::fewRowsAfterManyGetANewRowHeader() {
    // A model and grid on their own, without a page, so only the grid's header handling is tested.
    THistoryGridModel model;
    THistoryGrid grid;
    grid.SetGridModel(&model);
    // Builds a one-column table of count rows.
    auto rows = [](int count) {
        ResultTable table({"goodid"});
        for (int i = 0; i < count; ++i)
            table.AddInteger(i);
        return table;
    };
    model.SetRows(rows(10));
    const QPointer<QHeaderView> first = grid.verticalHeader();
    // Growing to kShedHeaderRows, then shrinking to half that, keeps the same header.
    model.SetRows(rows(THistoryGrid::kShedHeaderRows));
    QCOMPARE(grid.verticalHeader(), first.data());
    model.SetRows(rows(THistoryGrid::kShedHeaderRows / 2));
    QCOMPARE(grid.verticalHeader(), first.data());
    // Dropping back to 10 rows replaces the header. The QPointer turning null shows the old one
    // was deleted.
    model.SetRows(rows(10));
    QVERIFY(first.isNull());
    QHeaderView* fresh = grid.verticalHeader();
    QCOMPARE(fresh->count(), 10);
    // The new header is set up like the first one: 20 px rows of fixed size.
    QCOMPARE(fresh->defaultSectionSize(), 20);
    QCOMPARE(fresh->sectionResizeMode(0), QHeaderView::Fixed);
    // Growing again keeps the new one.
    model.SetRows(rows(1000));
    QCOMPARE(grid.verticalHeader(), fresh);
    QCOMPARE(fresh->count(), 1000);
}

SORVEX_GUI_TEST_MAIN(TestHistoryPage)
#include "test_history_page.moc"
