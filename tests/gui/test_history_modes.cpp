// The history page's two modes side by side (history and never-shown goods) with their
// exports, empty date-times, what 导出 and 删除 report, and the Chinese delete question.
#include "gui_test_base.h"
#include "history_wait.h"

#include "core/parse/search_options_view.h"
#include "core/store/rank_store.h"
#include "gui/widgets/history_combo_box.h"
#include "gui/history/history_grid_model.h"
#include "gui/history/history_page.h"
#include "gui/widgets/main_context.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

using namespace sorvex;
using namespace sorvex::test;

namespace {

// A page bound to a store of its own; one sighting of goods 100 and two goods of the shop
// (100 seen, 200 never seen).
struct ModesFixture {
    // The page is bound before any rows are stored and is never shown, so each test's first load
    // comes from its own QueryHistory call or control. The fixture stores one TopInfo sighting of
    // goods 100 and GoodInfo rows for goods 100 and 200.
    ModesFixture() {
        ctx.ProgramDir = dir.path();
        ctx.Config.ItemHost = "item.example";
        ctx.Store = std::make_unique<RankStore>(dir.path());
        ctx.Store->OpenRankStore();
        ctx.Run.RunUserName = "abc";
        // Every status message is kept with its error flag, so tests can check both the text and
        // that it was not posted as an error.
        ctx.PostStatus = [this](const std::string& text, bool isError) {
            posted.push_back({text, isError});
        };
        page.Bind(ctx, options);
        page.cbbCountSearchType->setCurrentIndex(0); // 全部
        // Texts are bound, so that they are stored as the program stores them (GBK).
        auto top = ctx.Store->Recording().Prepare(
            "insert into TopInfo(KeyWord, PageIdx, GoodIdx, GoodName, DateTime, price, GoodId, "
            "UserName, SearchType, LeftTime, ListTime) values(?, 3, 7, ?, ?, 59, '100', 'abc', 0, "
            "'1899-12-30 00:00:00:000', '2026-12-20 08:00:00:000')");
        // The insert above stores LeftTime as the 1899-12-30 value, which the grid shows as empty
        // and the export leaves out. ListTime holds a real time, which keeps its text.
        top.Bind(1, std::string("连衣裙")).Bind(2, std::string("红裙"));
        top.BindDateTime(3, NowDateTime() - 0.5);
        top.Run();
        // Goods 100 also has a TopInfo sighting and 200 has none, so the never-shown mode finds
        // exactly one row: 200.
        for (const std::string id : {"100", "200"}) {
            auto good = ctx.Store->Recording().Prepare(
                "insert into GoodInfo(GoodId, GoodName, UserName, DateTime, price, address, "
                "SaleCount) values(?, ?, 'abc', ?, 88, ?, 5)");
            good.Bind(1, id).Bind(2, "裙" + id).BindDateTime(3, NowDateTime() - 0.5);
            good.Bind(4, std::string("杭州"));
            good.Run();
        }
    }
    // Cell reads a field by name wherever its column is, while Shown reads the displayed texts in
    // column order. Comparing the two checks both the column order and which field feeds each
    // column.
    QString Cell(int row, const char* field) const {
        return page.GridModel->FieldText(row, QString::fromUtf8(field));
    }
    QStringList Shown(int row) const {
        QStringList cells;
        for (int c = 0; c < page.GridModel->columnCount(); ++c)
            cells << page.GridModel->data(page.GridModel->index(row, c)).toString();
        return cells;
    }
    // The export's lines, without the byte-order mark.
    std::vector<std::string> Export() {
        const std::string path = dir.path() + "out.csv";
        page.AskExportPath = [&] { return QString::fromStdString(path); };
        page.btnExport->click();
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // The first three bytes are the byte-order mark. Each line then ends in CRLF, so
        // "h\r\nr\r\n" splits into "h" and "r", and the loop stops when at reaches the end.
        std::string all = text.str().substr(3);
        std::vector<std::string> lines;
        for (size_t at = 0; at < all.size();) {
            const size_t end = all.find("\r\n", at);
            lines.push_back(all.substr(at, end - at));
            at = end + 2;
        }
        return lines;
    }

    GuiTestDir dir;
    TMainContext ctx;
    PlainSearchOptions options;
    THistoryPage page;
    std::vector<std::pair<std::string, bool>> posted;
};

} // namespace

class TestHistoryModes : public QObject {
    Q_OBJECT
private slots:
    void everyControlRunsTheQueryOfTheGridsMode();
    void emptyDateTimesShowEmptyAndExportAsSpreadsheetsReadThem();
    void exportAndDeleteSayWhatTheyDid();
    void deleteQuestionHasChineseButtons();
};

void TestHistoryModes::everyControlRunsTheQueryOfTheGridsMode() {
    ModesFixture f;
    auto& p = f.page;
    // The controls of the ribbon pages, each as the seller uses it.
    const std::vector<std::pair<const char*, std::function<void()>>> controls = {
        {"ribbon 刷新", [&] { p.btnRibbonRefresh->click(); }},
        {"基本分析 刷新", [&] { p.btnCountReflash0->click(); }},
        {"店铺宝贝分析 刷新", [&] { p.btnCountReflash2->click(); }},
        {"搜索范围", [&] { emit p.cbbCountSearchType->activated(0); }},
        {"搜索属性", [&] { emit p.cbbCountCategory->activated(0); }},
        {"商品编号 closing", [&] { emit p.cbbGoodName->closedUp(); }},
    };
    // Each click flips the box from the previous state, starting unticked. Going through both
    // modes twice shows that returning to a mode runs that mode's query again.
    for (const bool neverShown : {true, false, true, false}) {
        p.chkNoShow->click(); // ticks, clears, ticks, clears
        QVERIFY(HistoryLoaded(p));
        QCOMPARE(p.chkNoShow->isChecked(), neverShown);
        for (const auto& [name, use] : controls) {
            // With the rows replaced before each control, the checks below can only pass if that
            // control loaded the grid again.
            p.GridModel->SetRows(ResultTable({"x"})); // forget the last query's rows
            use();
            QVERIFY2(HistoryLoaded(p), name);
            if (neverShown) {
                // Goods 200 was never shown: its fields, each in its own column.
                QCOMPARE(p.GridModel->rowCount(), 1);
                // The never-shown columns start with 商品名, 商品编号 and 价格, taken from goods 200's
                // GoodInfo row: name 裙200 and price 88.
                QCOMPARE(f.Shown(0).mid(0, 3), QStringList({"裙200", "200", "88"}));
                QCOMPARE(f.Cell(0, "goodid"), QString("200"));
            } else {
                QCOMPARE(p.GridModel->rowCount(), 1);
                // PageIdx 3 and GoodIdx 7 from the TopInfo insert appear as 页码 and 排名, right after
                // the keyword.
                QCOMPARE(f.Shown(0).mid(0, 5),
                         QStringList({"连衣裙", "3", "7", "红裙", f.Cell(0, "DateTime")}));
                QCOMPARE(f.Cell(0, "goodid"), QString("100"));
            }
            QVERIFY2(!f.Cell(0, "GoodName").isEmpty(), name);
        }
        // The export writes the columns of the mode, each from its own field.
        const auto lines = f.Export();
        QCOMPARE(lines.size(), std::size_t(2));
        if (neverShown) {
            QCOMPARE(QString::fromStdString(lines[0]),
                     QString("商品名,商品编号,价格,30天销量,发货地,入库时间,店铺"));
            QVERIFY2(lines[1].rfind("裙200,200,88,5,杭州,", 0) == 0, lines[1].c_str());
            QVERIFY2(lines[1].size() > 20 && lines[1].substr(lines[1].size() - 4) == ",abc",
                     lines[1].c_str());
        } else {
            QVERIFY(lines[0].rfind("关键字,页码,排名,商品名,入库时间,价格,30天销量,商品编号,", 0) ==
                    0);
            // A header and a row of 26 commas each mean 27 columns on both lines, so no field
            // split or merged a column.
            QCOMPARE(std::count(lines[0].begin(), lines[0].end(), ','), 26);
            QCOMPARE(std::count(lines[1].begin(), lines[1].end(), ','), 26);
            QVERIFY2(lines[1].rfind("连衣裙,3,7,红裙,", 0) == 0, lines[1].c_str());
            // The row holds price 59, an empty 30天销量, goods id 100, and later the user name abc.
            QVERIFY2(lines[1].find(",59,,100,,,abc,") != std::string::npos, lines[1].c_str());
        }
    }
}

void TestHistoryModes::emptyDateTimesShowEmptyAndExportAsSpreadsheetsReadThem() {
    ModesFixture f;
    f.page.QueryHistory();
    QVERIFY(HistoryLoaded(f.page));
    QCOMPARE(f.page.GridModel->rowCount(), 1);
    QCOMPARE(f.Cell(0, "LeftTime"), QString());
    QCOMPARE(f.Cell(0, "ListTime"), QString("2026-12-20 08:00:00:000"));
    const QString stored = f.Cell(0, "DateTime");
    // Ten characters of date, a space and twelve of time with milliseconds make 23. Taking the
    // left 19 below drops the ":zzz" part.
    QCOMPARE(stored.size(), 23); // "yyyy-mm-dd hh:nn:ss:zzz"
    const auto lines = f.Export();
    QCOMPARE(lines.size(), std::size_t(2));
    const std::string& row = lines[1];
    // 入库时间 without the milliseconds; 剩余时间 empty, 下架时间 as spreadsheets read it.
    QVERIFY2(row.find("," + stored.left(19).toStdString() + ",59,") != std::string::npos,
             row.c_str());
    // User name, then an empty 剩余时间, then 下架时间 without its milliseconds.
    QVERIFY2(row.find(",abc,,2026-12-20 08:00:00,") != std::string::npos, row.c_str());
    QVERIFY2(row.find("1899") == std::string::npos, row.c_str());
}

void TestHistoryModes::exportAndDeleteSayWhatTheyDid() {
    ModesFixture f;
    BoxAnswerer answers(QMessageBox::Yes);
    f.page.QueryHistory();
    QVERIFY(HistoryLoaded(f.page));
    // The load's own status messages are cleared, so only what the export posts is counted.
    f.posted.clear();
    const std::string path = f.dir.path() + "out.csv";
    f.page.AskExportPath = [&] { return QString::fromStdString(path); };
    f.page.btnExport->click();
    QCOMPARE(f.posted.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(f.posted[0].first),
             QString::fromStdString("已导出 1 条记录到 " + path));
    // A successful export is posted as an ordinary message, not an error.
    QVERIFY(!f.posted[0].second);

    f.page.btnDelete1->click();
    QVERIFY(HistoryLoaded(f.page));
    QCOMPARE(answers.Seen().size(), std::size_t(1));
    QVERIFY(!f.posted.empty());
    // The last message is the one the status line shows.
    QCOMPARE(QString::fromStdString(f.posted.back().first), QString("已删除 1 条记录"));
    QVERIFY(!f.posted.back().second);
}

void TestHistoryModes::deleteQuestionHasChineseButtons() {
    ModesFixture f;
    // The box answers No, so nothing is deleted; the test only looks at the question asked.
    BoxAnswerer answers(QMessageBox::No);
    f.page.QueryHistory();
    QVERIFY(HistoryLoaded(f.page));
    f.page.btnRibbonDelete->click();
    QCOMPARE(answers.Seen().size(), std::size_t(1));
    QCOMPARE(answers.Seen()[0].text, QString("确定要删除这 1 条记录吗？"));
    // Exactly two buttons are offered, Yes first and No second.
    QCOMPARE(answers.Seen()[0].buttonTexts.size(), 2);
    // "&Yes" and "&No" in Qt's own Chinese: 是 and 否 (with their keyboard marks).
    QVERIFY2(answers.Seen()[0].buttonTexts[0].startsWith(QString("是")),
             qPrintable(answers.Seen()[0].buttonTexts.join('|')));
    QVERIFY2(answers.Seen()[0].buttonTexts[1].startsWith(QString("否")),
             qPrintable(answers.Seen()[0].buttonTexts.join('|')));
}

SORVEX_GUI_TEST_MAIN(TestHistoryModes)
#include "test_history_modes.moc"
