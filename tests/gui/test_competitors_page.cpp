// "同行分析": the competitor page of the history page over a small real store — the table,
// the chart of the top shops beside the seller's, the passed-by and newcomer lists, the
// keyword taken from the filter boxes, and the CSV and PNG export.
#include "gui_test_base.h"

#include "core/parse/search_options_view.h"
#include "core/store/rank_store.h"
#include "gui/history/competitors_page.h"
#include "gui/history/history_page.h"
#include "gui/widgets/main_context.h"
#include "gui/widgets/history_combo_box.h"
#include "support/shelf_rows.h"

#include <QChart>
#include <QChartView>
#include <QFile>
#include <QImage>
#include <QLineSeries>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <memory>

using namespace sorvex;
using namespace sorvex::test;

namespace {

// ShopA is the seller ("a.." goods); pages of three entries.
std::vector<ShelfRow> Shelf(const std::vector<std::string>& goods) {
    std::vector<ShelfRow> rows;
    for (std::size_t i = 0; i < goods.size(); ++i) {
        const char c = goods[i][0];
        ShelfRow row;
        row.GoodId = goods[i];
        row.Shop = c == 'a' ? "ShopA" : std::string("Shop") + static_cast<char>(c - 'a' + 'A');
        row.Page = static_cast<std::int32_t>(i / 3) + 1;
        rows.push_back(row);
    }
    return rows;
}

struct Fixture {
    Fixture() {
        ctx.ProgramDir = dir.path();
        ctx.Store = std::make_unique<RankStore>(dir.path());
        ctx.Store->OpenRankStore();
        ctx.Run.RunUserName = "ShopA";
        page.resize(1100, 700);
        page.Bind(ctx, options);
        auto& db = ctx.Store->Recording();
        const TDateTime day = TodayDate();
        for (const auto& [start, goods] :
             std::vector<std::pair<TDateTime, std::vector<std::string>>>{
                 {day - 2 + 0.4, {"x1", "y1", "a1", "x2", "y2", "a2"}},
                 {day - 1 + 0.4, {"y1", "x1", "y2", "a2", "x2", "a1"}}}) {
            const auto run = AddShelfRun(db, start, "ShopA", "钢琴");
            AddShelfRows(db, run, Shelf(goods), "钢琴", start, "ShopA");
        }
    }
    GuiTestDir dir;
    TMainContext ctx;
    PlainSearchOptions options;
    THistoryPage page;
};

QStringList Column(const QTableWidget* table, int column) {
    QStringList texts;
    for (int r = 0; r < table->rowCount(); ++r) texts << table->item(r, column)->text();
    return texts;
}

} // namespace

class TestCompetitorsPage : public QObject {
    Q_OBJECT
private slots:
    void tabShowsTheKeywordOfTheBoxes();
    void exportsCsvAndPng();
    void emptyWithoutTheShelf();
};

void TestCompetitorsPage::tabShowsTheKeywordOfTheBoxes() {
    Fixture f;
    f.page.show();
    f.page.cbbCountName->setEditText(QStringLiteral("ShopA"));
    f.page.cbbCountKey->setEditText(QStringLiteral("钢琴"));
    f.page.pgcCount->setCurrentWidget(f.page.tsCompetitors);
    TCompetitorsPage& p = *f.page.tsCompetitors;
    QCOMPARE(QString::fromStdString(p.Query().KeyWord), QStringLiteral("钢琴"));
    QCOMPARE(p.View().Runs.size(), std::size_t{2});
    QCOMPARE(Column(p.tblCompetitors, 0),
             (QStringList{QStringLiteral("ShopY"), QStringLiteral("ShopX"), QStringLiteral("ShopA（本店）")}));
    QCOMPARE(Column(p.tblCompetitors, 4),
             (QStringList{QStringLiteral("50.0%"), QStringLiteral("33.3%"), QStringLiteral("16.7%")}));
    // No span before: every shop is new against it.
    QCOMPARE(p.tblCompetitors->item(0, 5)->text(), QStringLiteral("新"));
    QCOMPARE(Column(p.tblPassed, 0), (QStringList{QStringLiteral("宝贝 y2"), QStringLiteral("宝贝 x2")}));
    QCOMPARE(Column(p.tblNewOnPage1, 0), QStringList{QStringLiteral("宝贝 y2")});
    QVERIFY(p.lblOwnLeads->text().contains(QStringLiteral("宝贝 a2")));
    // The two other shops and the seller, each over both runs.
    const auto series = p.chartView->chart()->series();
    QCOMPARE(series.size(), 3);
    QStringList names;
    for (auto* s : series) {
        auto* line = qobject_cast<QLineSeries*>(s);
        QVERIFY(line != nullptr);
        QCOMPARE(line->count(), 2);
        names << line->name();
    }
    QCOMPARE(names.last(), QStringLiteral("ShopA（本店）"));
    QCOMPARE(qobject_cast<QLineSeries*>(series.last())->at(1).y(), 4.0);

    // The span box reads again: 7 days still hold both runs.
    p.cbbCompetitorDays->setCurrentIndex(0);
    QCOMPARE(p.Days(), 7);
    QCOMPARE(p.View().Runs.size(), std::size_t{2});
}

void TestCompetitorsPage::exportsCsvAndPng() {
    Fixture f;
    f.page.show();
    TCompetitorsPage& p = *f.page.tsCompetitors;
    p.ShowKeyword("ShopA", "钢琴", 0);
    const QString bare = QString::fromStdString(f.dir.path() + "competitors");
    std::vector<std::string> posted;
    f.ctx.PostStatus = [&](const std::string& text, bool) { posted.push_back(text); };
    p.AskExportPath = [&](const QString&) { return bare; };
    p.btnCompetitorsCsv->click();
    p.btnCompetitorsPng->click();
    QFile file(bare + QStringLiteral(".csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList rows =
        QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[0], QStringLiteral("店铺,本店,展现宝贝数,最好排名,平均排名,出现次数,首页条数,首页占比,上期首页占比,占比变化"));
    QCOMPARE(rows[3], QStringLiteral("ShopA,是,2,3,3.5,2,1,0.1667,,"));
    const QImage image(bare + QStringLiteral(".png"));
    QCOMPARE(image.size(), p.chartView->size());
    // Each export says what it wrote, and where (after whatever the history page said).
    QVERIFY(posted.size() >= 2);
    QCOMPARE(QString::fromStdString(posted[posted.size() - 2]),
             QStringLiteral("已导出 3 条记录到 ") + bare + QStringLiteral(".csv"));
    QCOMPARE(QString::fromStdString(posted.back()), QStringLiteral("已导出图片到 ") + bare + QStringLiteral(".png"));
}

void TestCompetitorsPage::emptyWithoutTheShelf() {
    Fixture f;
    f.page.show();
    TCompetitorsPage& p = *f.page.tsCompetitors;
    QVERIFY(!p.btnCompetitorsCsv->isEnabled());
    p.ShowKeyword("ShopA", "古筝", 0); // no run of it
    // The tab is not the current one: shown or hidden as it will be when it is.
    QVERIFY(!p.lblCompetitorsEmpty->isHidden());
    QVERIFY(p.competitorsSplit->isHidden());
    QVERIFY(!p.btnCompetitorsPng->isEnabled());
    QCOMPARE(p.tblCompetitors->rowCount(), 0);
}

SORVEX_GUI_TEST_MAIN(TestCompetitorsPage)
#include "test_competitors_page.moc"
