// The alert channels dialog: editing and saving the [AlertN] sections, the test message
// against a fake robot with its answer on screen, and the dialog reached from the search
// page's bottom panel. Only the host of an address is ever shown outside the edit box.
#include "gui_test_base.h"

#include "core/platform/settings.h"
#include "gui/search/alert_channels_dialog.h"
#include "gui/search/search_page.h"
#include "gui/shell/main_form.h"
#include "support/fake_market.h"
#include "support/market_settings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace sorvex;
using namespace sorvex::test;

namespace {

// Types text into a line edit and leaves it, as a user does.
void Type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    emit edit->editingFinished();
}

QString ListText(const QListWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows.join('|');
}

// The dialog's controls, found by their names in the form.
struct Form {
    explicit Form(QWidget& d)
        : lstChannels(d.findChild<QListWidget*>("lstChannels")),
          cbbKind(d.findChild<QComboBox*>("cbbKind")), edtUrl(d.findChild<QLineEdit*>("edtUrl")),
          edtSecret(d.findChild<QLineEdit*>("edtSecret")),
          btnAdd(d.findChild<QPushButton*>("btnAdd")),
          btnRemove(d.findChild<QPushButton*>("btnRemove")),
          btnTest(d.findChild<QPushButton*>("btnTest")),
          lblAnswer(d.findChild<QLabel*>("lblAnswer")),
          buttons(d.findChild<QDialogButtonBox*>("buttons")) {}
    QListWidget* lstChannels;
    QComboBox* cbbKind;
    QLineEdit* edtUrl;
    QLineEdit* edtSecret;
    QPushButton* btnAdd;
    QPushButton* btnRemove;
    QPushButton* btnTest;
    QLabel* lblAnswer;
    QDialogButtonBox* buttons;
};

} // namespace

class TestAlertChannels : public QObject {
    Q_OBJECT
private slots:
    void editAndSave();
    void testMessageShowsTheAnswer();
    void reachedFromTheSearchPage();
};

void TestAlertChannels::editAndSave() {
    GuiTestDir dir;
    dir.WriteSettings(MarketSettings(
        kClosedMarket,
        "[Alert1]\nKind=dingtalk\nUrl=https://ding.example/robot/send?access_token=TOK1\n"
        "Secret=SEC1\n"));
    TAlertChannelsDialog dialog(dir.path(), LoadSettings(dir.path()).AlertChannels);
    dialog.show();
    Form f(dialog);
    QCOMPARE(ListText(f.lstChannels), QString("1. 钉钉  ding.example"));
    QCOMPARE(f.edtSecret->echoMode(), QLineEdit::Password);
    QCOMPARE(f.edtUrl->echoMode(), QLineEdit::PasswordEchoOnEdit);
    QCOMPARE(f.edtSecret->text(), QString("SEC1"));

    QTest::mouseClick(f.btnAdd, Qt::LeftButton);
    f.cbbKind->setCurrentIndex(1); // 企业微信: no secret
    QVERIFY(!f.edtSecret->isEnabled());
    Type(f.edtUrl, "https://qyapi.example/cgi-bin/webhook/send?key=K2");
    QCOMPARE(ListText(f.lstChannels), QString("1. 钉钉  ding.example|2. 企业微信  qyapi.example"));

    // A channel without an address is not saved.
    QTest::mouseClick(f.btnAdd, Qt::LeftButton);
    QTest::mouseClick(f.buttons->button(QDialogButtonBox::Save), Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    QCOMPARE(f.lblAnswer->text(), QString("第3个通道没有地址。"));
    QTest::mouseClick(f.btnRemove, Qt::LeftButton);

    f.lstChannels->setCurrentRow(0);
    QCOMPARE(f.edtUrl->text(), QString("https://ding.example/robot/send?access_token=TOK1"));
    f.cbbKind->setCurrentIndex(2); // 飞书 keeps its secret
    Type(f.edtSecret, "SEC9");
    QTest::mouseClick(f.buttons->button(QDialogButtonBox::Save), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    const std::vector<TAlertChannel> expected = {
        {1, AlertKind::Feishu, "https://ding.example/robot/send?access_token=TOK1", "SEC9"},
        {2, AlertKind::WeCom, "https://qyapi.example/cgi-bin/webhook/send?key=K2", ""},
    };
    QVERIFY(dialog.Channels() == expected);
    const Settings saved = LoadSettings(dir.path());
    QVERIFY(saved.AlertChannels == expected);
    QCOMPARE(QString::fromStdString(saved.SearchHost), QString(kClosedMarket));
}

void TestAlertChannels::testMessageShowsTheAnswer() {
    GuiTestDir dir;
    FakeMarket robot;
    robot.SetRoute("/ok", RobotAnswer(R"({"errcode":0,"errmsg":"ok"})"));
    robot.SetRoute("/bad", RobotAnswer(R"({"code":19021,"msg":"sign match fail"})"));
    const std::vector<TAlertChannel> channels = {
        {1, AlertKind::WeCom, robot.Url("/ok?key=TOKEN"), ""},
        {2, AlertKind::Feishu, robot.Url("/bad?x=1"), "SECRET"},
    };
    TAlertChannelsDialog dialog(dir.path(), channels);
    dialog.show();
    Form f(dialog);
    QSignalSpy answered(&dialog, &TAlertChannelsDialog::TestAnswered);
    struct Case {
        int row;
        QString shown;
    };
    const Case cases[] = {
        {0, "发送成功。\n机器人回答：{\"errcode\":0,\"errmsg\":\"ok\"}"},
        {1, "提醒发送失败（127.0.0.1）：code 19021 sign match fail\n"
            "机器人回答：{\"code\":19021,\"msg\":\"sign match fail\"}"},
    };
    for (const auto& c : cases) {
        f.lstChannels->setCurrentRow(c.row);
        answered.clear();
        QTest::mouseClick(f.btnTest, Qt::LeftButton);
        QVERIFY(answered.wait(15000));
        QCOMPARE(f.lblAnswer->text(), c.shown);
        QVERIFY(f.btnTest->isEnabled());
    }
    QCOMPARE(robot.RequestsTo("/ok").size(), std::size_t(1));
    QCOMPARE(robot.RequestsTo("/bad").size(), std::size_t(2)); // one retry
    QVERIFY(robot.RequestsTo("/ok")[0].body.find("测试消息") != std::string::npos);
}

void TestAlertChannels::reachedFromTheSearchPage() {
    GuiTestDir dir;
    dir.WriteSettings(MarketSettings(kClosedMarket));
    BoxAnswerer answers;
    bool opened = false;
    answers.OnOtherModal = [&](QWidget* w) {
        auto* dialog = qobject_cast<TAlertChannelsDialog*>(w);
        if (dialog == nullptr) return;
        opened = true;
        Form f(*dialog);
        QTest::mouseClick(f.btnAdd, Qt::LeftButton);
        f.cbbKind->setCurrentIndex(3);
        Type(f.edtUrl, "http://127.0.0.1:9/hook");
        QTest::mouseClick(f.buttons->button(QDialogButtonBox::Save), Qt::LeftButton);
    };
    TMainForm form({});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(form.SearchPage()->btnAlertChannels, Qt::LeftButton);
    QVERIFY(opened);
    const auto channels = LoadSettings(dir.path()).AlertChannels;
    QCOMPARE(channels.size(), std::size_t(1));
    QVERIFY(channels[0].Kind == AlertKind::Webhook);
}

SORVEX_GUI_TEST_MAIN(TestAlertChannels)
#include "test_alert_channels.moc"
