// The window and sorvex-cli searching one program directory, as real processes against the
// fake marketplace: whichever search holds the directory's search lock runs, and the other
// never interleaves its keyword transactions with it.
#include "gui_test_base.h"

#include "core/history/history_query.h"
#include "core/search/search_session.h"
#include "core/store/rank_store.h"
#include "gui/history/history_page.h"
#include "gui/search/search_page.h"
#include "gui/shell/main_form.h"
#include "gui/widgets/message_box.h"
#include "support/fake_market.h"
#include "support/market_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <filesystem>

using namespace sorvex;
using namespace sorvex::test;

namespace {

// "piano": one page of 10 entries; the seller "abc" at rank 2.
FakeScenario PianoScenario() {
    FakeScenario scenario;
    FakeKeyword& piano = scenario.AddKeyword("piano");
    piano.Fill(10, "peer", 1000);
    piano.goods[1].nick = "abc";
    return scenario;
}

std::size_t SearchRequests(const FakeMarket& market) {
    return market.RequestsTo("/search").size();
}

// sorvex-cli search of the window's pair in the directory.
void StartCli(QProcess& cli, const GuiTestDir& dir) {
    cli.start(QStringLiteral(SORVEX_CLI_PATH),
              {QStringLiteral("--dir"), QString::fromStdString(dir.path()),
               QStringLiteral("search"), QStringLiteral("--user"), QStringLiteral("abc"),
               QStringLiteral("--keyword"), QStringLiteral("piano")});
}

TSearchPage* ShowForm(TMainForm& form) {
    form.tmrCheckData->stop(); // no start-up notices among the run's reminders
    form.show();
    TSearchPage* page = form.SearchPage();
    page->cbbWangWang->setEditText(QStringLiteral("abc"));
    page->cbbKeyWord->setEditText(QStringLiteral("piano"));
    return page;
}

long long StoredSightings(const GuiTestDir& dir) {
    RankStore store(dir.path());
    if (!store.OpenRankStore()) return -1;
    auto st = store.Analysis().Prepare("select count(*) from TopInfo");
    return st.Step() ? st.ColumnInt64(0) : -1;
}

} // namespace

class TestSearchLock : public QObject {
    Q_OBJECT
private slots:
    void windowRefusesWhileTheCliSearches();
    void cliWaitsWhileTheWindowSearches();
    void windowSaysWhatFailedWhenTheLockCannotBeOpened();
};

void TestSearchLock::windowRefusesWhileTheCliSearches() {
    GuiTestDir dir;
    FakeMarket market(PianoScenario());
    // The CLI paces a minute after its page, so it holds the lock until it is stopped.
    dir.WriteSettings(MarketSettings(market, PageInterval(60000)));
    QProcess cli;
    StartCli(cli, dir);
    QVERIFY(cli.waitForStarted());
    QVERIFY(WaitFor([&] { return SearchRequests(market) == 1; }, 20000));

    dir.WriteSettings(MarketSettings(market)); // the window reads its own pace: none
    BoxAnswerer answers;
    TMainForm form({});
    TSearchPage* page = ShowForm(form);
    QTest::mouseClick(page->btnStart, Qt::LeftButton);
    // Not started, and told so: a box and the status line.
    QCOMPARE(answers.Seen().size(), std::size_t(1));
    QCOMPARE(answers.Seen()[0].text, QString::fromUtf8(kSearchBusyText));
    QCOMPARE(answers.Seen()[0].caption, ProductCaption());
    QCOMPARE(SearchRequests(market), std::size_t(1));
    QVERIFY(form.Context().Run.Outcomes.empty());
    QVERIFY(page->btnStart->isEnabled());
    QVERIFY(WaitFor(
        [&] { return form.statusMsg->text().contains(QString::fromUtf8(kSearchBusyText)); }));

    // An automatic tick meanwhile is skipped with a note on the status line, no box.
    answers.ClearSeen();
    page->chkAutoSearch->setChecked(true);
    form.tmrAutoSearch->setInterval(20);
    QVERIFY(WaitFor(
        [&] { return form.statusMsg->text().contains(QString::fromUtf8(kAutoSearchBusyText)); }));
    page->chkAutoSearch->setChecked(false);
    QVERIFY(answers.Seen().empty());
    QCOMPARE(SearchRequests(market), std::size_t(1));
    QCOMPARE(cli.state(), QProcess::Running);

    // A deletion on the history page meanwhile is refused as during the window's own run,
    // before any question.
    form.tsTopList->btnRibbonDelete->click();
    QCOMPARE(answers.Seen().size(), std::size_t(1));
    QCOMPARE(answers.Seen()[0].text,
             QString::fromUtf8(kDeleteDuringRunMessage.data(), kDeleteDuringRunMessage.size()));
    answers.ClearSeen();
    QCOMPARE(cli.state(), QProcess::Running);

    // Ctrl-C ends the CLI's search and frees the directory: the window's search runs.
    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    QVERIFY(cli.waitForFinished(20000));
    QCOMPARE(cli.exitCode(), 130);
    QTest::mouseClick(page->btnStart, Qt::LeftButton);
    QVERIFY(answers.Seen().empty());
    QCOMPARE(SearchRequests(market), std::size_t(2));
    QCOMPARE(form.Reminders().size(), std::size_t(1));

    // Both programs traced their searches in the directory's one log.
    const std::string log = dir.dir().ReadFile("sorvex.log");
    for (const char* line : {"sorvex-cli[", "sorvex[", "search not started: another search of",
                             "automatic search not started: another search of",
                             "search ended: complete; keywords: \"piano\""}) {
        QVERIFY2(log.find(line) != std::string::npos, line);
    }
}

void TestSearchLock::cliWaitsWhileTheWindowSearches() {
    GuiTestDir dir;
    FakeMarket market(PianoScenario());
    // The window paces a minute after its page, so its run holds the lock until stopped.
    dir.WriteSettings(MarketSettings(market, PageInterval(60000)));
    BoxAnswerer answers;
    TMainForm form({});
    TSearchPage* page = ShowForm(form);
    dir.WriteSettings(MarketSettings(market)); // the CLI reads its own pace: none

    QProcess cli;
    QProcess deletion;
    QByteArray cliErr;
    int step = 0;
    std::size_t requestsWhileWaiting = 0;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, [&] {
        if (step == 0 && SearchRequests(market) == 1) {
            // While the window's run paces after its page: a deletion is refused at once,
            // as the window's own would be, and a search waits.
            deletion.start(QStringLiteral(SORVEX_CLI_PATH),
                           {QStringLiteral("--dir"), QString::fromStdString(dir.path()),
                            QStringLiteral("delete"), QStringLiteral("--all"),
                            QStringLiteral("--yes")});
            deletion.waitForFinished(20000);
            StartCli(cli, dir);
            step = 1;
        } else if (step == 1) {
            cliErr += cli.readAllStandardError();
            if (!cliErr.contains("waiting for it to end")) return;
            requestsWhileWaiting = SearchRequests(market);
            page->btnStop->click();
            step = 2;
        }
    });
    watcher.start(5);
    QTest::mouseClick(page->btnStart, Qt::LeftButton); // returns when the run has ended
    watcher.stop();
    QCOMPARE(step, 2);
    QCOMPARE(requestsWhileWaiting, std::size_t(1)); // the CLI had not searched yet
    QCOMPARE(deletion.exitStatus(), QProcess::NormalExit);
    QCOMPARE(deletion.exitCode(), 1);
    QCOMPARE(deletion.readAllStandardOutput(), QByteArray());
    QCOMPARE(QString::fromUtf8(deletion.readAllStandardError()),
             QString::fromUtf8(kDeleteDuringRunMessage.data(), kDeleteDuringRunMessage.size()) +
                 QStringLiteral("\n"));

    // Then the CLI searched, after the window's keyword was committed: it compares with it.
    QVERIFY(cli.waitForFinished(20000));
    QCOMPARE(cli.exitCode(), 0);
    QVERIFY(answers.Seen().empty());
    QCOMPARE(SearchRequests(market), std::size_t(2));
    const QList<QByteArray> out = cli.readAllStandardOutput().trimmed().split('\n');
    QVERIFY(!out.isEmpty());
    QVERIFY2(out[0].contains("\"GoodIdx\":2,") && out[0].contains("\"PrevGoodIdx\":2}"),
             out[0].constData());
    QCOMPARE(StoredSightings(dir), 2LL);
}

// A folder where the lock file goes is no other search: the box and the status line say what
// failed, for the button and for the timer, and nothing is searched.
void TestSearchLock::windowSaysWhatFailedWhenTheLockCannotBeOpened() {
    GuiTestDir dir;
    FakeMarket market(PianoScenario());
    dir.WriteSettings(MarketSettings(market));
    QVERIFY(std::filesystem::create_directory(SearchLockPath(dir.path())));
    BoxAnswerer answers;
    TMainForm form({});
    TSearchPage* page = ShowForm(form);
    QTest::mouseClick(page->btnStart, Qt::LeftButton);
    QCOMPARE(answers.Seen().size(), std::size_t(1));
    const QString failed = QString::fromUtf8(kSearchLockFailedText);
    QVERIFY2(answers.Seen()[0].text.startsWith(failed), qPrintable(answers.Seen()[0].text));
    QVERIFY(answers.Seen()[0].text.contains(QStringLiteral("a folder is at its name")));
    QVERIFY(!answers.Seen()[0].text.contains(QString::fromUtf8(kSearchBusyText)));
    QVERIFY(WaitFor([&] { return form.statusMsg->text().contains(failed); }));

    answers.ClearSeen();
    page->chkAutoSearch->setChecked(true);
    form.tmrAutoSearch->setInterval(20);
    QVERIFY(WaitFor([&] {
        return form.statusMsg->text().contains(QString::fromUtf8(kAutoSearchLockFailedText));
    }));
    page->chkAutoSearch->setChecked(false);
    QVERIFY(answers.Seen().empty()); // unattended: no box to wait for
    QCOMPARE(SearchRequests(market), std::size_t(0));
    QVERIFY(form.Context().Run.Outcomes.empty());
}

SORVEX_GUI_TEST_MAIN(TestSearchLock)
#include "test_search_lock.moc"
