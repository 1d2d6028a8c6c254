// Texts are seen whole where they matter (times, goods ids, the rank change), and long
// texts never make the main window widen itself.
#include "gui_test_base.h"
#include "history_wait.h"

#include "core/parse/search_options_view.h"
#include "core/store/rank_store.h"
#include "gui/history/history_grid.h"
#include "gui/history/history_grid_model.h"
#include "gui/history/history_page.h"
#include "gui/search/result_list_widget.h"
#include "gui/search/search_page.h"
#include "gui/search/summary_panel_widget.h"
#include "gui/widgets/main_context.h"
#include "gui/shell/main_form.h"
#include "gui/widgets/history_combo_box.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

using namespace sorvex;
using namespace sorvex::test;

class TestClippedTexts : public QObject {
    Q_OBJECT
private slots:
    void historyGridAndGoodsBoxShowWholeTexts();
    void rankChangeSeenWithoutScrolling();
    void longTextsNeverWidenTheWindow();
};

void TestClippedTexts::historyGridAndGoodsBoxShowWholeTexts() {
    GuiTestDir dir;
    TMainContext ctx;
    ctx.ProgramDir = dir.path();
    ctx.Store = std::make_unique<RankStore>(dir.path());
    QVERIFY(ctx.Store->OpenRankStore());
    ctx.Run.RunUserName = "abc";
    auto st = ctx.Store->Recording().Prepare(
        "insert into TopInfo(GoodId, GoodIdx, PageIdx, KeyWord, UserName, price, DateTime, "
        "SearchType) values('0000000001', 1, 1, '琴', 'abc', 1, ?, 0)");
    st.BindDateTime(1, NowDateTime());
    st.Run();
    PlainSearchOptions options;
    THistoryPage page;
    page.resize(1000, 600);
    page.Bind(ctx, options);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(HistoryLoaded(page));
    QCOMPARE(page.GridModel->rowCount(), 1);
    const QFontMetrics metrics = page.dbgrdCount->fontMetrics();
    for (const char* field : {"DateTime", "goodid"}) {
        int column = -1;
        const auto& layout = page.GridModel->Layout();
        for (std::size_t c = 0; c < layout.size(); ++c) {
            if (layout[c].Field == QString::fromUtf8(field)) column = static_cast<int>(c);
        }
        QVERIFY(column >= 0);
        const QString text = page.GridModel->FieldText(0, QString::fromUtf8(field));
        QVERIFY2(page.dbgrdCount->columnWidth(column) > metrics.horizontalAdvance(text), field);
    }
    page.cbbGoodName->setEditText("0000000001");
    QLineEdit* edit = page.cbbGoodName->lineEdit();
    QVERIFY(edit->width() > edit->fontMetrics().horizontalAdvance("0000000001"));
}

void TestClippedTexts::rankChangeSeenWithoutScrolling() {
    GuiTestDir dir;
    TMainForm form({});
    form.tmrCheckData->stop();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TResultList* list = form.SearchPage()->lvListTop;
    QHeaderView* header = list->horizontalHeader();
    int change = -1;
    for (int c = 0; c < list->columnCount(); ++c) {
        if (list->horizontalHeaderItem(c)->text() == "排名变化") change = c;
    }
    QVERIFY(change >= 0);
    QCOMPARE(list->horizontalScrollBar()->value(), 0);
    QVERIFY(header->sectionViewportPosition(change) + header->sectionSize(change) <=
            list->viewport()->width());
}

void TestClippedTexts::longTextsNeverWidenTheWindow() {
    GuiTestDir dir;
    TMainForm form({});
    form.tmrCheckData->stop();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QSize before = form.size();
    const QString longText = QString("很长的关键字和它的问题").repeated(20);
    form.statusMsg->setText(longText);
    form.SearchPage()->pnlSummary->ShowSummary(
        {{"KeyWord", "关键字：", 0, 0, longText.toStdString(), false, ""}});
    for (QLabel* label : form.SearchPage()->pnlSummary->findChildren<QLabel*>()) {
        if (label->objectName() == "lblOutcomeNote" || label->objectName() == "lblDropped") {
            label->setText(longText);
            label->setVisible(true);
        }
    }
    form.pgc1->setCurrentWidget(form.tsSearchSetting);
    RunQueuedEvents(); // the layouts the texts asked for
    QCOMPARE(form.size(), before);
    // The keyword that was cut is whole in its tool tip.
    QLabel* keyword = form.SearchPage()->pnlSummary->findChild<QLabel*>("lblKeyWord");
    QVERIFY(keyword != nullptr);
    QCOMPARE(keyword->toolTip(), longText);
}

SORVEX_GUI_TEST_MAIN(TestClippedTexts)
#include "test_clipped_texts.moc"
