// The search page's IM-name, keyword and max-pages boxes driven through the real widgets
// and the ranking store in a temporary program directory.
#include "gui_test_base.h"

#include "core/search/keyword_list.h"
#include "core/support/product.h"
#include "gui/shell/main_form.h"
#include "gui/search/search_page.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace sorvex;
using namespace sorvex::test;

namespace {

// Collects a combo box's item texts in order, for comparing whole lists.
QStringList Items(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Saves a pair through the store as the command line would, before the window opens.
void SavePair(const std::string& dir, const std::string& user, const std::string& keyword,
              const std::string& pages) {
    // Saves through KeywordList over an in-memory view, with no window. A failing QVERIFY returns
    // from this function and marks the test failed.
    RankStore store(dir);
    QVERIFY(store.OpenRankStore());
    MemoryKeywordView view;
    TRunState run;
    KeywordList list(store, view, run);
    view.wangWang.SetText(user);
    view.keyWord.SetText(keyword);
    // The page count is the view's only item, and it is selected.
    view.maxPage.SetItems({pages});
    view.maxPage.SetItemIndex(0);
    QVERIFY(list.SavePair());
}

} // namespace

class TestKeywordBoxes : public QObject {
    Q_OBJECT
private slots:
    void emptyStoreAtStartup();
    void savePairThroughTheButtons();
    void storedPageLimitNotInTheList();
    void typedNameThatIsNotMonitored();
    void emptyPairShowsTheError();
    void brokenDatabaseShowsErrors();
};

void TestKeywordBoxes::emptyStoreAtStartup() {
    GuiTestDir dir;
    TMainForm form({});
    TSearchPage* page = form.SearchPage();
    // An empty store leaves the default user name and keyword. The keyword box has no items, and
    // "最大值" means a page limit of 0.
    QCOMPARE(page->cbbWangWang->currentText(), QString(KeywordList::kDefaultUserName));
    QCOMPARE(page->cbbKeyWord->currentText(), QString("手卷钢琴"));
    QCOMPARE(page->cbbKeyWord->count(), 0);
    QCOMPARE(page->cbbMaxPage->currentText(), QString("最大值"));
    QCOMPARE(form.Context().Run.PageLimit, 0);
    QCOMPARE(form.Context().Run.RunKeyWord, std::string("手卷钢琴"));
    QCOMPARE(form.Context().Run.RunUserName, std::string(KeywordList::kDefaultUserName));
}

void TestKeywordBoxes::savePairThroughTheButtons() {
    GuiTestDir dir;
    // Any question is answered "Yes", but the test expects no box at all.
    BoxAnswerer answers(QMessageBox::Yes);
    {
        TMainForm form({});
        form.show();
        TSearchPage* page = form.SearchPage();
        // The name " ABC " is stored trimmed and in lower case, as "abc", and "Shoes" as "shoes".
        page->cbbWangWang->setEditText(" ABC ");
        page->cbbKeyWord->setEditText("Shoes");
        page->cbbMaxPage->setCurrentIndex(page->cbbMaxPage->findText("3"));
        QTest::mouseClick(page->btnAddKey, Qt::LeftButton);
        QCOMPARE(Items(page->cbbWangWang), QStringList({"abc"}));
        QCOMPARE(page->cbbWangWang->currentText(), QString("abc"));
        QCOMPARE(Items(page->cbbKeyWord), QStringList({"shoes"}));
        QCOMPARE(page->cbbKeyWord->currentIndex(), 0);
        QCOMPARE(page->cbbMaxPage->currentText(), QString("3"));
        QCOMPARE(form.Context().Run.PageLimit, 3);

        // A second keyword of the same name; deleting with other letter case deletes nothing.
        page->cbbKeyWord->setEditText("piano");
        page->cbbMaxPage->setCurrentIndex(0);
        QTest::mouseClick(page->btnAddKey, Qt::LeftButton);
        QCOMPARE(Items(page->cbbKeyWord), QStringList({"shoes", "piano"}));
        // Deletion matches letter case, so "PIANO" removes nothing.
        page->cbbKeyWord->setEditText("PIANO");
        QTest::mouseClick(page->btnDelKey, Qt::LeftButton);
        QCOMPARE(Items(page->cbbKeyWord), QStringList({"shoes", "piano"}));
        page->cbbKeyWord->setEditText("piano");
        QTest::mouseClick(page->btnDelKey, Qt::LeftButton);
        QCOMPARE(Items(page->cbbKeyWord), QStringList({"shoes"}));
        QVERIFY(answers.Seen().empty());
        // The form must close before the block ends, so that it is destroyed before the second
        // form opens on the same directory.
        QVERIFY(form.close());
    }
    // The pair is there after a restart.
    TMainForm again({});
    QCOMPARE(again.SearchPage()->cbbWangWang->currentText(), QString("abc"));
    QCOMPARE(again.SearchPage()->cbbKeyWord->currentText(), QString("shoes"));
    QCOMPARE(again.SearchPage()->cbbMaxPage->currentText(), QString("3"));
    QCOMPARE(again.Context().Run.PageLimit, 3);
}

void TestKeywordBoxes::storedPageLimitNotInTheList() {
    GuiTestDir dir;
    SavePair(dir.path(), "abc", "piano", "7");
    TMainForm form({});
    TSearchPage* page = form.SearchPage();
    QCOMPARE(page->cbbKeyWord->currentText(), QString("piano"));
    // The stored limit 7 is not one of the box's choices, so it is added at the end and selected.
    QCOMPARE(Items(page->cbbMaxPage).last(), QString("7"));
    QCOMPARE(page->cbbMaxPage->currentText(), QString("7"));
    QCOMPARE(form.Context().Run.PageLimit, 7);
    // Choosing a page count in the box sets the limit.
    page->cbbMaxPage->showPopup();
    page->cbbMaxPage->setCurrentIndex(page->cbbMaxPage->findText("20"));
    page->cbbMaxPage->hidePopup();
    QVERIFY(WaitFor([&] { return form.Context().Run.PageLimit == 20; }, 2000));
}

void TestKeywordBoxes::typedNameThatIsNotMonitored() {
    GuiTestDir dir;
    SavePair(dir.path(), "abc", "piano", "最大值");
    TMainForm form({});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TSearchPage* page = form.SearchPage();
    QCOMPARE(Items(page->cbbKeyWord), QStringList({"piano"}));
    page->cbbWangWang->lineEdit()->selectAll();
    // Typing a name with no saved pair empties the keyword list but leaves the typed keyword text.
    QTest::keyClicks(page->cbbWangWang->lineEdit(), "zz");
    QCOMPARE(page->cbbWangWang->currentText(), QString("zz"));
    QCOMPARE(page->cbbKeyWord->count(), 0);
    QCOMPARE(page->cbbKeyWord->currentText(), QString("piano"));
    // Typing the monitored name back fills the keywords again.
    page->cbbWangWang->lineEdit()->selectAll();
    QTest::keyClicks(page->cbbWangWang->lineEdit(), "abc");
    QCOMPARE(Items(page->cbbKeyWord), QStringList({"piano"}));
}

void TestKeywordBoxes::emptyPairShowsTheError() {
    GuiTestDir dir;
    BoxAnswerer answers;
    TMainForm form({});
    form.show();
    TSearchPage* page = form.SearchPage();
    // An empty name makes the add button show a critical box, and nothing is added.
    page->cbbWangWang->setEditText("");
    QTest::mouseClick(page->btnAddKey, Qt::LeftButton);
    QCOMPARE(answers.Seen().size(), std::size_t(1));
    QCOMPARE(answers.Seen()[0].text, QString("亲，要搜索的关键字和旺旺名不能为空！"));
    QCOMPARE(answers.Seen()[0].caption, QString::fromUtf8(ProductTitle.data()));
    QCOMPARE(answers.Seen()[0].icon, QMessageBox::Critical);
    QCOMPARE(page->cbbWangWang->count(), 0);
}

void TestKeywordBoxes::brokenDatabaseShowsErrors() {
    GuiTestDir dir;
    // 4096 bytes of 'x' make the store file unreadable as a database.
    dir.dir().WriteFile(RankStore::kFileName, std::string(4096, 'x'));
    BoxAnswerer answers;
    TMainForm form({});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Start-up goes on; the reason is shown once the window is up.
    QVERIFY(WaitFor([&] { return answers.Seen().size() == 1; }));
    QCOMPARE(answers.Seen()[0].icon, QMessageBox::Critical);
    // The engine's own words, after a Chinese line that says what failed.
    QVERIFY2(answers.Seen()[0].text.startsWith("数据库出错：") && answers.Seen()[0].text.size() > 6,
             qPrintable(answers.Seen()[0].text));
    // A save reports the database error instead of ending the program (a pair in the
    // boxes: the start-up left them empty, which would only say so).
    form.SearchPage()->cbbWangWang->setEditText("abc");
    form.SearchPage()->cbbKeyWord->setEditText("shoes");
    QTest::mouseClick(form.SearchPage()->btnAddKey, Qt::LeftButton);
    QCOMPARE(answers.Seen().size(), std::size_t(2));
    QCOMPARE(answers.Seen()[1].caption, QString::fromUtf8(ProductTitle.data()));
    QVERIFY2(answers.Seen()[1].text.startsWith("数据库出错："), qPrintable(answers.Seen()[1].text));
    QVERIFY(form.isVisible());
}

SORVEX_GUI_TEST_MAIN(TestKeywordBoxes)
#include "test_keyword_boxes.moc"
