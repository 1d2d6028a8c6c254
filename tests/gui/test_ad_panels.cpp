// The maker's panels against the fake server: the ad page and its picture, the ad list in
// the status bar, the retries, the help tab, and silence when no maker address is set.
#include "gui_test_base.h"

#include "core/platform/processor_id.h"
#include "gui/maker/ad_panels.h"
#include "gui/maker/ad_strip.h"
#include "gui/maker/help_page.h"
#include "gui/maker/web_view.h"
#include "gui/shell/main_form.h"
#include "gui/shell/update_controller.h"
#include "support/fake_market.h"
#include "support/market_settings.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace sorvex;
using namespace sorvex::test;

namespace {

std::string MakerIni(const FakeMarket& server) {
    return MarketSettings(server, "[Maker]\nSiteUrl=" + server.Url("/site") +
                                      "\nAdPageUrl=" + server.Url("/AdPage?ID=") +
                                      "\nAdListUrl=" + server.Url("/adlist?id=") +
                                      "\nAdClickUrl=" + server.Url("/click") +
                                      "\nHelpUrl=" + server.Url("/help") + "\n");
}

FakeFault Serve(const std::string& body, const std::string& type) {
    FakeFault fault;
    fault.body = body;
    fault.contentType = type;
    return fault;
}

std::string Png() {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

std::string AdList(int entries) {
    std::string json = R"({"ad":[{"title":"no address"},)";
    for (int i = 1; i <= entries; ++i) {
        if (i > 1) json += ",";
        json += R"({"title":"%E5%B9%BF%E5%91%8A)" + std::to_string(i) +
                R"(","url":"http%3A%2F%2Fads.example%2F)" + std::to_string(i) +
                R"(","hint":"h","color":"%23008000"})";
    }
    return json + "]}";
}

std::string LowerId() {
    return QString::fromStdString(ProcessorId()).toLower().toStdString();
}

} // namespace

class TestAdPanels : public QObject {
    Q_OBJECT
private slots:
    void noMakerAddressMeansNoRequests();
    void adPageListAndHelpFromTheServer();
    void navigationErrorKeepsThePictureForTheRun();
    void unreachableListIsRetriedEverySixtyTicks();
};

void TestAdPanels::noMakerAddressMeansNoRequests() {
    FakeMarket server;
    GuiTestDir dir;
    dir.WriteSettings(MarketSettings(server));
    TMainForm form({});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    RunQueuedEvents(); // the panels load once the window is up
    TAdPanels* panels = form.Panels();
    for (int i = 0; i < 3; ++i)
        panels->tmrChangeAdTimer();
    form.pgc1->setCurrentWidget(form.tsHelp);
    THelpPage* help = form.tsHelp;
    BoxAnswerer answers;
    help->btnCheckUpdate->click();
    // Nothing to ask either: the click says so instead of doing nothing.
    QCOMPARE(answers.Seen().size(), std::size_t(1));
    QCOMPARE(answers.Seen()[0].text, QString::fromUtf8(kNoUpdateAddressText));
    form.hide();
    form.show();
    RunQueuedEvents();

    QVERIFY(server.Requests().empty());
    QCOMPARE(panels->tmrChangeAd->interval(), 10000);
    QVERIFY(panels->tmrChangeAd->isActive());
    QVERIFY(!form.pnlAd->WebShown());
    QCOMPARE(panels->AdList.Count, 1);
    QVERIFY(form.lblAdLink1->text().startsWith(QStringLiteral("欢迎使用《")));
    QVERIFY(panels->LinkUrl.isEmpty());
    const QString text = help->embdwbHelp->toPlainText();
    QVERIFY(text.contains(QStringLiteral("cookies.txt")));
    QVERIFY(text.contains(QStringLiteral("sorvex-cli")));
    QVERIFY(text.contains(QStringLiteral("分析历史排名")));
}

void TestAdPanels::adPageListAndHelpFromTheServer() {
    FakeMarket server;
    server.SetRoute("/adpage",
                    Serve("<html><body><p>今日特惠</p><img src=\"/pic.png\"></body></html>",
                          "text/html; charset=utf-8"));
    server.SetRoute("/pic.png", Serve(Png(), "image/png"));
    server.SetRoute("/adlist", Serve(AdList(25), "application/json"));
    server.SetRoute("/help",
                    Serve("<html><body>在线帮助</body></html>", "text/html; charset=utf-8"));
    GuiTestDir dir;
    dir.WriteSettings(MakerIni(server));
    UrlRecorder urls;
    TMainForm form({});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TAdPanels* panels = form.Panels();
    QVERIFY(WaitFor([&] { return form.pnlAd->WebShown() && panels->AdList.Count == 20; }));
    QVERIFY(form.pnlAd->embdwb1->toPlainText().contains(QStringLiteral("今日特惠")));
    QVERIFY(!server.RequestsTo("/pic.png").empty());
    const auto adRequests = server.RequestsTo("/adpage");
    QVERIFY(!adRequests.empty());
    QCOMPARE(adRequests.back().target, "/adpage?id=" + LowerId());
    QCOMPARE(server.RequestsTo("/adlist").back().target, "/adlist?id=" + LowerId());

    // The entry without an address took no place; entry 0 stays the maker's site.
    QCOMPARE(panels->AdList.Items[0].Url, server.Url("/site"));
    QCOMPARE(panels->AdList.Items[1].Title, std::string("广告1"));
    QCOMPARE(panels->AdList.Items[19].Url, std::string("http://ads.example/19"));
    panels->Random = [] { return 21; }; // 21 % 20 = entry 1
    panels->tmrChangeAdTimer();
    QCOMPARE(form.lblAdLink1->text(), QStringLiteral("广告1"));
    QCOMPARE(form.lblAdLink1->toolTip(), QStringLiteral("h"));
    QVERIFY(form.lblAdLink1->styleSheet().contains(QStringLiteral("#008000")));
    QTest::mouseClick(form.lblAdLink1, Qt::LeftButton);
    QTest::mouseClick(form.pnlAd->imgAD, Qt::LeftButton);
    QCOMPARE(urls.opened, (std::vector<QString>{"http://ads.example/1",
                                                QString::fromStdString(server.Url("/click"))}));

    form.pgc1->setCurrentWidget(form.tsHelp);
    THelpPage* help = form.tsHelp;
    QVERIFY(help->embdwbHelp->toPlainText().contains(QStringLiteral("在线帮助")));
    // Showing the window again reloads the page and the list; a fresh list replaces the old.
    server.SetRoute("/adlist", Serve(AdList(2), "application/json"));
    form.hide();
    form.show();
    QVERIFY(WaitFor([&] { return panels->AdList.Count == 3; }));
}

void TestAdPanels::navigationErrorKeepsThePictureForTheRun() {
    FakeMarket server;
    // The address answers (a redirect), but the page behind it does not exist.
    FakeFault moved;
    moved.status = 302;
    moved.location = "/gone";
    server.SetRoute("/adpage", moved);
    GuiTestDir dir;
    dir.WriteSettings(MakerIni(server));
    TMainForm form({});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TAdPanels* panels = form.Panels();
    QVERIFY(WaitFor([&] { return panels->WebAdFailed; }));
    QVERIFY(!form.pnlAd->WebShown());
    server.SetRoute("/adpage", Serve("<html><body>ok now</body></html>", "text/html"));
    panels->LoadAdPanels();
    QVERIFY(form.pnlAd->embdwb1->toPlainText().contains(QStringLiteral("ok now")));
    QVERIFY(!form.pnlAd->WebShown());
}

void TestAdPanels::unreachableListIsRetriedEverySixtyTicks() {
    FakeMarket server; // every maker path answers 404
    GuiTestDir dir;
    dir.WriteSettings(MakerIni(server));
    TMainForm form({});
    TAdPanels* panels = form.Panels();
    std::vector<int> retries;
    for (int tick = 0; tick < 130; ++tick) {
        const auto before = server.RequestsTo("/adlist").size();
        panels->tmrChangeAdTimer();
        if (server.RequestsTo("/adlist").size() > before) retries.push_back(tick);
    }
    QCOMPARE(retries, (std::vector<int>{0, 60, 120}));
    QCOMPARE(panels->AdList.Count, 1);
    QVERIFY(!form.pnlAd->WebShown());
}

SORVEX_GUI_TEST_MAIN(TestAdPanels)
#include "test_ad_panels.moc"
