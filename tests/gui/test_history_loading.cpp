// The history page reads on a thread of its own: the rows and counts it shows after a load,
// the window working while a load waits, the seller's stop, a newer query taking over, a
// deletion and a closing window in the middle of a load.
//
// A load is held in the middle by a second connection that keeps the file locked: the
// loading thread then waits inside SQLite, certainly before its last row, for as long as
// the test needs.
#include "gui_test_base.h"
#include "history_wait.h"

#include "core/history/history_query.h"
#include "core/parse/search_options_view.h"
#include "core/store/rank_store.h"
#include "core/store/sqlite_db.h"
#include "gui/widgets/click_label.h"
#include "gui/widgets/history_combo_box.h"
#include "gui/history/history_grid.h"
#include "gui/history/history_grid_model.h"
#include "gui/widgets/main_context.h"
#include "support/history_db_generator.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace sorvex;
using namespace sorvex::test;

namespace {

// A page bound to a store of its own, as the main window binds it.
struct LoadFixture {
    explicit LoadFixture(const std::string& programDir) {
        ctx.ProgramDir = programDir;
        ctx.Store = std::make_unique<RankStore>(programDir);
        ctx.Store->OpenRankStore();
        ctx.Run.RunUserName = "abc";
        ctx.PostStatus = [this](const std::string& text, bool) { posted.push_back(text); };
        page = std::make_unique<THistoryPage>();
        page->resize(1000, 600);
        page->Bind(ctx, options);
        page->cbbCountSearchType->setCurrentIndex(0); // 全部
    }
    void Add(const std::string& goodId) {
        auto st = ctx.Store->Recording().Prepare(
            "insert into TopInfo(GoodId, GoodIdx, PageIdx, KeyWord, UserName, price, DateTime, "
            "SearchType) values(?, 1, 1, 'k', 'abc', 1, ?, 0)");
        st.Bind(1, goodId).BindDateTime(2, NowDateTime());
        st.Run();
    }
    QStringList Ids() const {
        QStringList ids;
        for (int r = 0; r < page->GridModel->rowCount(); ++r)
            ids << page->GridModel->FieldText(r, QStringLiteral("goodid"));
        return ids;
    }
    // Keeps every other connection from reading until Unlock.
    void Lock() {
        locker.Open(ctx.Store->FilePath());
        locker.Exec("begin exclusive");
    }
    void Unlock() { locker.Close(); }
    // True while this process holds a lock on the file: with the test's own connections
    // idle, the page's loading threads are reading it.
    bool Reading() const {
        struct stat file {};
        if (stat(ctx.Store->FilePath().c_str(), &file) != 0) return false;
        const std::string inode = ":" + std::to_string(file.st_ino);
        const std::string pid = std::to_string(getpid());
        std::ifstream locks("/proc/locks");
        // "1: POSIX  ADVISORY  READ 1234 08:01:5678 ...": the owner, then device:inode.
        for (std::string line; std::getline(locks, line);) {
            std::istringstream fields(line);
            std::string number, kind, mode, access, owner, where;
            fields >> number >> kind >> mode >> access >> owner >> where;
            if (owner == pid && where.size() > inode.size() &&
                where.compare(where.size() - inode.size(), inode.size(), inode) == 0) {
                return true;
            }
        }
        return false;
    }
    QString LastPosted() const {
        return posted.empty() ? QString() : QString::fromStdString(posted.back());
    }

    TMainContext ctx;
    PlainSearchOptions options;
    std::unique_ptr<THistoryPage> page;
    std::vector<std::string> posted;
    SqliteDb locker;
};

// The busy state, all of it or none of it.
void CheckBusy(const THistoryPage& page, bool busy) {
    const QString text = busy ? QStringLiteral("取消") : QStringLiteral("刷新");
    QCOMPARE(page.Loading(), busy);
    QCOMPARE(page.btnRibbonRefresh->text(), text);
    QCOMPARE(page.btnCountReflash0->text(), text);
    QCOMPARE(page.btnCountReflash2->text(), text);
    QCOMPARE(page.lblLoading->isVisibleTo(&page), busy);
    QCOMPARE(page.dbgrdCount->viewport()->cursor().shape(),
             busy ? Qt::WaitCursor : Qt::ArrowCursor);
}

} // namespace

class TestHistoryLoading : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void largeLoadShowsWhatTheQueryReads();
    void windowWorksWhileALoadWaits();
    void stopKeepsTheRowsAndSaysSo();
    void newerQueryTakesOver();
    void deletionStopsTheLoadFirst();
    void closingDuringALoadLeavesTheFileFree();
    // Last: it adds a row to the shared file.
    void aRunsCommitGoesFirst();

private:
    std::unique_ptr<GuiTestDir> bigDir_; // a file read in bands, made once
};

void TestHistoryLoading::initTestCase() {
    bigDir_ = std::make_unique<GuiTestDir>();
    THistoryDbOptions options;
    // Above the size read in bands on several connections.
    options.Rows = 220000;
    options.Days = 30;
    GenerateHistoryDb(bigDir_->path(), options);
}

void TestHistoryLoading::cleanupTestCase() {
    bigDir_.reset();
}

void TestHistoryLoading::largeLoadShowsWhatTheQueryReads() {
    LoadFixture f(bigDir_->path());
    f.page->cbbCountName->setEditText(QStringLiteral("全部"));
    f.page->bsSkinDateEditStart->setDate(QDate::currentDate().addDays(-40));
    f.page->QueryHistory();
    CheckBusy(*f.page, true);
    QVERIFY(HistoryLoaded(*f.page));
    CheckBusy(*f.page, false);

    // The same query on the window's own connection, as the page ran it before.
    THistoryResult expected = QueryHistory(*f.ctx.Store, f.page->FilterBoxes());
    QCOMPARE(expected.RecordCount, 220000);
    QCOMPARE(f.page->GridModel->rowCount(), 220000);
    QCOMPARE(f.page->bsknlblRecordCount->text(), QString::number(expected.RecordCount));
    QCOMPARE(f.page->lblGoodCount->text(), QString::number(expected.GoodCount));
    QVERIFY(expected.GoodCount > 0);
    // Row by row, as a grid shows them.
    THistoryGridModel shown;
    shown.SetLayout(false);
    shown.SetRows(std::move(expected.Rows));
    for (int r = 0; r < shown.rowCount(); ++r) {
        for (const QString field : {"goodid", "DateTime", "KeyWord", "price", "UserName"}) {
            const QString got = f.page->GridModel->FieldText(r, field);
            if (got != shown.FieldText(r, field))
                QFAIL(qPrintable(QStringLiteral("row %1, %2: %3").arg(r).arg(field, got)));
        }
    }
    QCOMPARE(f.LastPosted(),
             QString::fromUtf8(kTooManyHistoryMessage.data(), kTooManyHistoryMessage.size()));
}

void TestHistoryLoading::windowWorksWhileALoadWaits() {
    GuiTestDir dir;
    LoadFixture f(dir.path());
    f.Add("1");
    f.page->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.page.get()));
    QVERIFY(HistoryLoaded(*f.page)); // the load of showing the page

    int paints = 0, ticks = 0;
    struct PaintCounter : QObject {
        int* paints;
        explicit PaintCounter(int* p) : paints(p) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++*paints;
            return false;
        }
    } paintCounter(&paints);
    f.page->dbgrdCount->viewport()->installEventFilter(&paintCounter);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        f.page->dbgrdCount->viewport()->update();
    });

    f.Add("2");
    f.Lock();
    f.page->QueryHistory();
    QCOMPARE(f.posted.back(), std::string("正在查询..."));
    timer.start(5);
    QVERIFY(WaitFor([&] { return ticks >= 5 && paints >= 3; }));
    // Still loading: all of that happened while the thread waited for the file.
    CheckBusy(*f.page, true);
    QCOMPARE(f.page->bsknlblRecordCount->text(), QString("1")); // counts wait for the rows
    timer.stop();
    f.Unlock();
    QVERIFY(HistoryLoaded(*f.page));
    CheckBusy(*f.page, false);
    QCOMPARE(f.Ids(), QStringList({"2", "1"}));
    QCOMPARE(f.page->bsknlblRecordCount->text(), QString("2"));
}

void TestHistoryLoading::stopKeepsTheRowsAndSaysSo() {
    GuiTestDir dir;
    LoadFixture f(dir.path());
    f.Add("1");
    f.Add("2");
    f.page->show();
    f.page->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.page.get()));
    QVERIFY(HistoryLoaded(*f.page));
    QCOMPARE(f.Ids(), QStringList({"2", "1"}));
    f.Add("3");

    // Each way to stop: the three refresh buttons (which read 取消 meanwhile) and Esc.
    const std::vector<std::pair<const char*, std::function<void()>>> stops = {
        {"ribbon", [&] { f.page->btnRibbonRefresh->click(); }},
        {"基本分析", [&] { f.page->btnCountReflash0->click(); }},
        {"店铺宝贝分析", [&] { f.page->btnCountReflash2->click(); }},
        {"Esc",
         [&] {
             f.page->dbgrdCount->setFocus();
             QTest::keyClick(f.page->dbgrdCount, Qt::Key_Escape);
         }},
    };
    for (const auto& [name, stop] : stops) {
        f.Lock();
        f.page->btnLastWeek->click();
        CheckBusy(*f.page, true);
        stop();
        CheckBusy(*f.page, false);
        QVERIFY2(f.LastPosted() == QStringLiteral("查询已取消"), name);
        f.Unlock();
        // The grid and its counts are those of the load before.
        QVERIFY2(f.Ids() == QStringList({"2", "1"}), name);
        QCOMPARE(f.page->bsknlblRecordCount->text(), QString("2"));
    }
    // Refresh with nothing loading loads again.
    f.page->btnRibbonRefresh->click();
    CheckBusy(*f.page, true);
    QVERIFY(HistoryLoaded(*f.page));
    QCOMPARE(f.Ids(), QStringList({"3", "2", "1"}));
}

void TestHistoryLoading::newerQueryTakesOver() {
    GuiTestDir dir;
    LoadFixture f(dir.path());
    for (const char* id : {"1", "2", "3"})
        f.Add(id);
    int resets = 0;
    QObject::connect(f.page->GridModel, &QAbstractItemModel::modelReset, [&] { ++resets; });
    f.Lock();
    f.page->cbbGoodName->setEditText(QStringLiteral("1"));
    f.page->QueryHistory();
    f.page->cbbGoodName->setEditText(QStringLiteral("2"));
    f.page->QueryHistory();
    CheckBusy(*f.page, true);
    f.Unlock();
    QVERIFY(HistoryLoaded(*f.page));
    // Only the newer load's rows ever reached the grid, and nothing was said stopped.
    QCOMPARE(f.Ids(), QStringList({"2"}));
    QCOMPARE(resets, 1);
    for (const auto& text : f.posted)
        QVERIFY(text != "查询已取消");

    // A refused filter value takes over as well: its message, the grid as it was.
    BoxAnswerer answers;
    f.Lock();
    f.page->cbbGoodName->setEditText(QStringLiteral("3"));
    f.page->QueryHistory();
    f.page->cbbGoodIdx->setEditText(QStringLiteral("第一"));
    f.page->QueryHistory();
    QVERIFY(HistoryLoaded(*f.page));
    f.Unlock();
    QCOMPARE(answers.Seen().size(), std::size_t(1));
    QVERIFY(answers.Seen()[0].text.contains(QStringLiteral("排名")));
    QCOMPARE(f.Ids(), QStringList({"2"}));
}

void TestHistoryLoading::deletionStopsTheLoadFirst() {
    GuiTestDir dir;
    LoadFixture f(dir.path());
    for (const char* id : {"1", "2", "3"})
        f.Add(id);
    f.page->QueryHistory();
    QVERIFY(HistoryLoaded(*f.page));
    f.page->cbbGoodName->setEditText(QStringLiteral("2"));
    f.Lock();
    f.page->QueryHistory(); // held by the lock until the question is answered
    // The question is answered only after the file is free again; the deletion, which
    // needs the whole file, then must not find the load still reading it.
    int asked = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        ++asked;
        f.Unlock();
        box->button(QMessageBox::Yes)->click();
    });
    answer.start(10);
    f.page->btnRibbonDelete->click();
    answer.stop();
    QCOMPARE(asked, 1);
    QVERIFY(HistoryLoaded(*f.page));
    // The rows the grid showed go (the load of goods "2" had not arrived), not the rows
    // of the box as it stood.
    QCOMPARE(f.LastPosted(), QString("已删除 3 条记录"));
    QCOMPARE(CountHistoryRows(*f.ctx.Store, THistoryFilterBoxes{}), 0);
    // The grid shows the box's rows after the deletion: none.
    QCOMPARE(f.page->GridModel->rowCount(), 0);
    QCOMPARE(f.page->bsknlblRecordCount->text(), QString("0"));
}

void TestHistoryLoading::closingDuringALoadLeavesTheFileFree() {
    LoadFixture f(bigDir_->path());
    f.page->cbbCountName->setEditText(QStringLiteral("全部"));
    f.page->bsSkinDateEditStart->setDate(QDate::currentDate().addDays(-40));
    QVERIFY(!f.Reading());
    f.page->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.page.get()));
    f.page->QueryHistory();
    QVERIFY(f.page->Loading());
    QVERIFY(WaitFor([&] { return f.Reading(); })); // into the reading, in bands
    f.page.reset();
    // No thread of the page holds a read lock any more: a writer gets the file at once.
    SqliteDb writer;
    writer.Open(f.ctx.Store->FilePath());
    writer.SetBusyTimeout(0);
    writer.Exec("begin exclusive");
    writer.Exec("rollback");
}

void TestHistoryLoading::aRunsCommitGoesFirst() {
    LoadFixture f(bigDir_->path());
    f.page->cbbCountName->setEditText(QStringLiteral("全部"));
    f.page->bsSkinDateEditStart->setDate(QDate::currentDate().addDays(-40));
    QVERIFY(!f.Reading());
    f.page->QueryHistory();
    QVERIFY(f.page->Loading());
    // Into the reading, which takes a good deal longer.
    QVERIFY(WaitFor([&] { return f.Reading(); }));
    QVERIFY(f.page->Loading());
    // A keyword's sightings committed as the search run commits them: the commit does not
    // wait for the load; the load starts again and shows the new row.
    {
        SqliteTransaction keyword(f.ctx.Store->Recording());
        f.Add("new");
        keyword.Commit();
    }
    QVERIFY(HistoryLoaded(*f.page));
    QCOMPARE(f.page->GridModel->rowCount(), 220001);
    QCOMPARE(f.page->GridModel->FieldText(0, QStringLiteral("goodid")), QString("new"));
}

SORVEX_GUI_TEST_MAIN(TestHistoryLoading)
#include "test_history_loading.moc"
