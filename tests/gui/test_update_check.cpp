// "检查更新" in the window against the fake server: status texts, the restart question only
// for a new program file, and no second check while one runs.
#include "gui_test_base.h"

#include "core/support/product.h"
#include "gui/maker/help_page.h"
#include "gui/shell/main_form.h"
#include "gui/widgets/message_box.h"
#include "gui/search/search_page.h"
#include "gui/shell/update_controller.h"
#include "support/fake_market.h"
#include "support/update_server.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

using namespace sorvex;
using namespace sorvex::test;

namespace {

// A window whose update check treats the file "sorvex" of the test directory as the
// running program; the restart is only counted.
struct UpdateWindow {
    std::unique_ptr<TMainForm> form;
    int restarts = 0;
    std::vector<std::string> status;
    std::vector<quint32> finished;

    explicit UpdateWindow(const GuiTestDir& dir) {
        form = std::make_unique<TMainForm>(QStringList());
        // The check at creation ran with the test program's own name, which is not in the
        // directory, and ended before asking the server anything.
        auto* updater = form->Updater();
        QVERIFY(WaitFor([&] { return !updater->Updating(); }));
        updater->ProgramName = QStringLiteral("sorvex");
        updater->Restart = [this] { ++restarts; };
        auto post = form->Context().PostStatus;
        form->Context().PostStatus = [this, post](const std::string& text, bool isError) {
            status.push_back(text);
            if (post) post(text, isError);
        };
        QObject::connect(updater, &TUpdateController::Notified,
                         [this](quint32 code, qint64 value, const QString&) {
                             if (code == 0x0F000000)
                                 finished.push_back(static_cast<quint32>(value));
                         });
        (void)dir;
    }
    void Click() { form->tsHelp->btnCheckUpdate->click(); }
};

} // namespace

class TestUpdateCheck : public QObject {
    Q_OBJECT
private slots:
    void restartQuestionOnlyForANewProgram();
    void secondCheckWhileOneRunsDoesNothing();
    void restartDuringASearchWaitsForItsEnd();
    void withoutAnAddressTheButtonSaysSo();
};

void TestUpdateCheck::restartQuestionOnlyForANewProgram() {
    UpdateSigner signer;
    FakeMarket server;
    GuiTestDir dir;
    dir.dir().WriteFile("sorvex", "program v1");
    dir.dir().WriteFile("readme.txt", "readme v1");
    std::string base = PublishRelease(server, signer, {{"readme.txt", "readme v2", false, ""}});
    dir.WriteSettings(UpdateSettings(server, base, signer));
    BoxAnswerer answers(QMessageBox::Yes);
    UpdateWindow window(dir);
    QVERIFY(server.Requests().empty());

    window.Click();
    QVERIFY(WaitFor([&] { return window.finished.size() == 1; }));
    QCOMPARE(window.finished[0], 0u);
    QCOMPARE(dir.dir().ReadFile("readme.txt"), std::string("readme v2"));
    QVERIFY(answers.Seen().empty());
    QCOMPARE(window.restarts, 0);
    QVERIFY(std::find(window.status.begin(), window.status.end(),
                      "正在检查更新，请不要进行操作！") != window.status.end());
    QVERIFY(std::find(window.status.begin(), window.status.end(),
                      "正在更新文件readme.txt(1)，请不要进行操作！") != window.status.end());

    PublishRelease(server, signer, {{"sorvex", "program v2", true, ""}});
    window.Click();
    QVERIFY(WaitFor([&] { return window.finished.size() == 2; }));
    QCOMPARE(window.finished[1], 0x0E000000u);
    QVERIFY(WaitFor([&] { return window.restarts == 1; }));
    QCOMPARE(answers.Seen().size(), std::size_t(1));
    QCOMPARE(answers.Seen()[0].text, QString::fromStdString(RestartMessage()));
    QCOMPARE(answers.Seen()[0].caption, ProductCaption());
    QCOMPARE(answers.Seen()[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(dir.dir().ReadFile("sorvex.update"), std::string("program v2"));
}

void TestUpdateCheck::secondCheckWhileOneRunsDoesNothing() {
    UpdateSigner signer;
    FakeMarket server;
    GuiTestDir dir;
    dir.dir().WriteFile("sorvex", "program v1");
    const std::string base = PublishRelease(server, signer, {{"a.txt", "new", false, ""}});
    // The list arrives slowly, so the check is still under way when pressed again.
    FakeFault slow;
    slow.body = BuildUpdateList({{"a.txt", "new", false, ""}});
    slow.stallAfterBytes = 4;
    slow.stallMs = 1500;
    server.SetRoute("/update/plist.txt", slow);
    dir.WriteSettings(UpdateSettings(server, base, signer));
    UpdateWindow window(dir);

    window.Click();
    QVERIFY(WaitFor([&] {
        return window.form->Updater()->Updating() &&
               !server.RequestsTo("/update/plist.txt").empty();
    }));
    window.Click();
    window.Click();
    QVERIFY(WaitFor([&] { return window.finished.size() == 1; }, 10000));
    RunQueuedEvents();
    QCOMPARE(window.finished.size(), std::size_t(1));
    QCOMPARE(server.RequestsTo("/update/plist.txt").size(), std::size_t(1));
    QCOMPARE(dir.dir().ReadFile("a.txt"), std::string("new"));
}

void TestUpdateCheck::restartDuringASearchWaitsForItsEnd() {
    UpdateSigner signer;
    // One server for both: "piano" over ten pages, the seller "abc" at ranks 5 and 17 of
    // page 1, and a new program file.
    FakeScenario scenario;
    FakeKeyword& piano = scenario.AddKeyword("piano");
    piano.Fill(440, "peer", 1000);
    piano.goods[4].nick = "abc";
    piano.goods[16].nick = "abc";
    FakeMarket server(scenario);
    GuiTestDir dir;
    dir.dir().WriteFile("sorvex", "program v1");
    const std::string base = PublishRelease(server, signer, {{"sorvex", "program v2", true, ""}});
    dir.WriteSettings(UpdateSettings(server, base, signer) + "[Search]\nPageIntervalMs=300\n");
    BoxAnswerer answers(QMessageBox::Yes);
    UpdateWindow window(dir);
    TMainForm& form = *window.form;
    form.tmrCheckData->stop();
    bool restartedWhileSearching = false;
    window.form->Updater()->Restart = [&] {
        ++window.restarts;
        restartedWhileSearching = form.Context().Run.Searching;
    };
    TSearchPage* page = form.SearchPage();
    page->cbbWangWang->setEditText("abc");
    page->cbbKeyWord->setEditText("piano");
    bool clicked = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (!clicked && server.RequestsTo("/search").size() == 2) {
            clicked = true;
            window.Click(); // the restart question comes while the run goes on
        }
    });
    watcher.start(5);
    page->btnStart->click();
    watcher.stop();
    QVERIFY(clicked);
    QCOMPARE(answers.Seen().size(), std::size_t(1));
    QCOMPARE(answers.Seen()[0].text, QString::fromStdString(RestartMessage()));
    // Yes stopped the run after the page it read; the restart came once the run was over,
    // with the sightings it had made saved.
    QVERIFY(WaitFor([&] { return window.restarts == 1; }));
    QVERIFY(!restartedWhileSearching);
    QVERIFY(server.RequestsTo("/search").size() < 10);
    auto st = form.Context().Store->Analysis().Prepare("select count(*) from TopInfo");
    QVERIFY(st.Step());
    QCOMPARE(st.ColumnInt64(0), 2);
}

// No update address anywhere: the click once did nothing at all.
void TestUpdateCheck::withoutAnAddressTheButtonSaysSo() {
    GuiTestDir dir;
    dir.dir().WriteFile("sorvex", "program v1");
    BoxAnswerer answers;
    UpdateWindow window(dir);
    window.Click();
    QCOMPARE(answers.Seen().size(), std::size_t(1));
    QCOMPARE(answers.Seen()[0].text, QString::fromUtf8(kNoUpdateAddressText));
    QVERIFY(answers.Seen()[0].text.startsWith(QStringLiteral("未设置更新地址")));
    QCOMPARE(window.status, std::vector<std::string>{kNoUpdateAddressText});
    QVERIFY(!window.form->Updater()->Updating());
    QVERIFY(window.finished.empty());
}

SORVEX_GUI_TEST_MAIN(TestUpdateCheck)
#include "test_update_check.moc"
