// The history page's filter boxes apply the item the seller picks in their lists, and
// 删除 removes exactly the rows the grid was last loaded with, saying how many.
#include "gui_test_base.h"
#include "history_wait.h"

#include "core/history/history_query.h"
#include "core/parse/search_options_view.h"
#include "core/store/rank_store.h"
#include "core/store/sqlite_db.h"
#include "gui/history/history_grid.h"
#include "gui/history/history_grid_model.h"
#include "gui/history/history_page.h"
#include "gui/widgets/main_context.h"
#include "gui/widgets/history_combo_box.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace sorvex;
using namespace sorvex::test;

namespace {

struct PageFixture {
    PageFixture() {
        ctx.ProgramDir = dir.path();
        ctx.Store = std::make_unique<RankStore>(dir.path());
        ctx.Store->OpenRankStore();
        ctx.Run.RunUserName = "abc";
        page.resize(1000, 600);
        page.Bind(ctx, options);
        page.show();
    }
    void Add(const std::string& keyword, const std::string& goodId) {
        auto st = ctx.Store->Recording().Prepare(
            "insert into TopInfo(GoodId, GoodIdx, PageIdx, KeyWord, UserName, price, DateTime, "
            "SearchType) values(?, 1, 1, ?, 'abc', 1, ?, 0)");
        st.Bind(1, goodId).Bind(2, keyword).BindDateTime(3, NowDateTime());
        st.Run();
        // The keyword box lists the saved pairs' keywords.
        auto pair = ctx.Store->Recording().Prepare(
            "insert into KeyWords(UserName, KeyWord) select 'abc', ? where not exists "
            "(select 1 from KeyWords where KeyWord = ?)");
        pair.Bind(1, keyword).Bind(2, keyword);
        pair.Run();
    }
    // The seller opens the box's list, moves to the item and presses Enter, as a click on
    // the item does: the list closes before the box takes the item.
    bool Pick(TDropDownComboBox* box, const QString& item) {
        QSignalSpy closed(box, &TDropDownComboBox::closedUp);
        box->showPopup();
        const int index = box->findText(item);
        if (index < 0) {
            qWarning() << "no item" << item << "among" << box->count();
            return false;
        }
        QAbstractItemView* view = box->view();
        view->setCurrentIndex(view->model()->index(index, box->modelColumn()));
        QTest::keyClick(view, Qt::Key_Return);
        if (closed.isEmpty() && !closed.wait()) return false;
        return HistoryLoaded(page);
    }
    int Rows() const { return page.GridModel->rowCount(); }
    std::int64_t Stored() const { return CountHistoryRows(*ctx.Store, THistoryFilterBoxes{}); }

    GuiTestDir dir;
    TMainContext ctx;
    PlainSearchOptions options;
    THistoryPage page;
};

} // namespace

class TestHistoryFilterDelete : public QObject {
    Q_OBJECT
private slots:
    void pickedItemIsTheFilter_data();
    void pickedItemIsTheFilter();
    void deleteTakesTheLoadedFilterAndSaysHowMany();
    void deleteOfChangedRowsRefreshesFirst();
};

void TestHistoryFilterDelete::pickedItemIsTheFilter_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("firstRows");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("secondRows");
    QTest::newRow("keyword box, one keyword then all") << "key"
                                                       << "手卷钢琴" << 3 << "全部" << 5;
    QTest::newRow("keyword box, one keyword then another") << "key"
                                                           << "手卷钢琴" << 3 << "电子琴" << 2;
    QTest::newRow("goods box, one goods then all") << "goods"
                                                   << "0000000001" << 2 << "全部" << 5;
}

void TestHistoryFilterDelete::pickedItemIsTheFilter() {
    QFETCH(QString, box);
    QFETCH(QString, first);
    QFETCH(int, firstRows);
    QFETCH(QString, second);
    QFETCH(int, secondRows);
    PageFixture f;
    for (const char* id : {"0000000001", "0000000001", "3"})
        f.Add("手卷钢琴", id);
    for (const char* id : {"4", "5"})
        f.Add("电子琴", id);
    TDropDownComboBox* combo = box == "key" ? f.page.cbbCountKey : f.page.cbbGoodName;
    QVERIFY(HistoryLoaded(f.page));
    QVERIFY(f.Pick(combo, first));
    QCOMPARE(combo->currentText(), first);
    QCOMPARE(f.Rows(), firstRows);
    QVERIFY(f.Pick(combo, second));
    QCOMPARE(combo->currentText(), second);
    QCOMPARE(f.Rows(), secondRows);
}

void TestHistoryFilterDelete::deleteTakesTheLoadedFilterAndSaysHowMany() {
    PageFixture f;
    BoxAnswerer answers;
    for (const char* id : {"1", "2", "3"})
        f.Add("手卷钢琴", id);
    f.Add("电子琴", "4");
    QVERIFY(HistoryLoaded(f.page));
    QVERIFY(f.Pick(f.page.cbbCountKey, "手卷钢琴"));
    QCOMPARE(f.Rows(), 3);
    // The box changed without a load: the grid still shows the three rows, and those go.
    f.page.cbbCountKey->setEditText("全部");
    answers.Queue(QMessageBox::Yes);
    f.page.btnDelete1->click();
    QVERIFY(HistoryLoaded(f.page));
    QCOMPARE(answers.Seen().size(), std::size_t(1));
    QCOMPARE(answers.Seen()[0].text, QString("确定要删除这 3 条记录吗？"));
    QCOMPARE(f.Stored(), 1);
}

void TestHistoryFilterDelete::deleteOfChangedRowsRefreshesFirst() {
    PageFixture f;
    BoxAnswerer answers;
    f.Add("手卷钢琴", "1");
    f.page.RefreshHistory();
    QVERIFY(HistoryLoaded(f.page));
    QCOMPARE(f.Rows(), 1);
    // A sighting stored after the load matches the same filter: the grid no longer shows
    // every row the deletion would take, so nothing is deleted and the grid is read again.
    f.Add("手卷钢琴", "2");
    answers.Queue(QMessageBox::Yes);
    f.page.btnDelete1->click();
    QVERIFY(HistoryLoaded(f.page));
    QCOMPARE(answers.Seen().size(), std::size_t(2));
    QCOMPARE(answers.Seen()[0].text, QString("确定要删除这 1 条记录吗？"));
    QVERIFY(answers.Seen()[1].text.contains("记录已有变化"));
    QCOMPARE(f.Stored(), 2);
    QCOMPARE(f.Rows(), 2);
    // Nothing loaded shows nothing to delete.
    answers.ClearSeen();
    answers.Queue(QMessageBox::Yes);
    f.page.btnDelete1->click();
    QVERIFY(HistoryLoaded(f.page));
    QCOMPARE(answers.Seen()[0].text, QString("确定要删除这 2 条记录吗？"));
    QCOMPARE(f.Stored(), 0);
    answers.ClearSeen();
    f.page.btnDelete1->click();
    QCOMPARE(answers.Seen().size(), std::size_t(1));
    QCOMPARE(answers.Seen()[0].text, QString("表格中没有记录，没有可删除的。"));
}

SORVEX_GUI_TEST_MAIN(TestHistoryFilterDelete)
#include "test_history_filter_delete.moc"
