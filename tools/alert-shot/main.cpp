// alert-shot OUT.png: opens the alert channels dialog of SORVEX_DIR with three channels,
// sends the test message of the first to a fake DingTalk robot on 127.0.0.1 (the others
// only show their hosts and are never contacted), and saves the dialog with the robot's
// answer as OUT.png.
#include "core/platform/alert_channel.h"
#include "gui/search/alert_channels_dialog.h"
#include "gui/shell/app_skin.h"
#include "support/fake_market.h"

#include <QApplication>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2 || qEnvironmentVariableIsEmpty("SORVEX_DIR")) {
        std::fprintf(stderr, "usage: SORVEX_DIR=DIR alert-shot OUT.png\n");
        return 2;
    }
    using namespace sorvex;
    test::FakeMarket robot;
    robot.SetRoute("/robot/send", test::RobotAnswer(R"({"errcode":0,"errmsg":"ok"})"));
    const std::vector<TAlertChannel> channels = {
        {1, AlertKind::DingTalk, robot.Url("/robot/send?access_token=0123456789abcdef"),
         "SEC0123456789abcdef"},
        {2, AlertKind::WeCom, "https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=never-used",
         ""},
        {3, AlertKind::Feishu, "https://open.feishu.cn/open-apis/bot/v2/hook/never-used",
         "never-used"},
    };

    QApplication app(argc, argv);
    ApplySkin(app);
    TAlertChannelsDialog dialog(qEnvironmentVariable("SORVEX_DIR").toStdString(), channels);
    dialog.show();
    const QString out = QString::fromLocal8Bit(argv[1]);
    QObject::connect(&dialog, &TAlertChannelsDialog::TestAnswered, [&] {
        QTimer::singleShot(300, [&] { std::_Exit(dialog.grab().save(out, "PNG") ? 0 : 1); });
    });
    QTimer::singleShot(500, [&] { dialog.findChild<QPushButton*>("btnTest")->click(); });
    QTimer::singleShot(30000, [] { std::_Exit(3); });
    return app.exec();
}
