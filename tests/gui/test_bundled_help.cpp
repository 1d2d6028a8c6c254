// The bundled help against the program it describes: every picture it shows is in the
// resource and every picture in the resource is shown; every caption it names as a control
// (class="ui") is the caption of a button, box, label, tab, menu item, list item or column
// of the main window or of the alert channels dialog.
#include "gui_test_base.h"

#include "gui/maker/help_page.h"
#include "gui/maker/web_view.h"
#include "gui/search/alert_channels_dialog.h"
#include "gui/shell/main_form.h"
#include "support/fake_market.h"
#include "support/market_settings.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTest>

using namespace sorvex;
using namespace sorvex::test;

namespace {

QString HelpSource() {
    QFile file(QStringLiteral(":/help/index.html"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// Every capture of the pattern's first group in the help, entities read.
QStringList Captures(const QString& html, const QString& pattern) {
    QStringList found;
    auto it = QRegularExpression(pattern).globalMatch(html);
    while (it.hasNext()) {
        QString text = it.next().captured(1);
        text.replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        found << text;
    }
    return found;
}

// A caption as the seller reads it: line breaks and spaces gone, no colon at the end.
QString Caption(QString text) {
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    while (text.endsWith(QLatin1Char(':')) || text.endsWith(QChar(0xFF1A)))
        text.chop(1);
    return text;
}

void CollectCaptions(const QObject& root, QSet<QString>& into) {
    for (const auto* button : root.findChildren<QAbstractButton*>())
        into << Caption(button->text());
    for (const auto* label : root.findChildren<QLabel*>())
        into << Caption(label->text());
    for (const auto* group : root.findChildren<QGroupBox*>())
        into << Caption(group->title());
    for (const auto* action : root.findChildren<QAction*>())
        into << Caption(action->text());
    for (const auto* tabs : root.findChildren<QTabWidget*>()) {
        for (int i = 0; i < tabs->count(); ++i)
            into << Caption(tabs->tabText(i));
    }
    for (const auto* box : root.findChildren<QComboBox*>()) {
        for (int i = 0; i < box->count(); ++i)
            into << Caption(box->itemText(i));
    }
    for (const auto* view : root.findChildren<QAbstractItemView*>()) {
        const QAbstractItemModel* model = view->model();
        if (model == nullptr) continue;
        for (int i = 0; i < model->columnCount(); ++i)
            into << Caption(model->headerData(i, Qt::Horizontal).toString());
    }
}

} // namespace

class TestBundledHelp : public QObject {
    Q_OBJECT
private slots:
    void picturesAreTheResourcesOnes();
    void namedControlsExist();
};

void TestBundledHelp::picturesAreTheResourcesOnes() {
    THelpPage page; // registers the help's resources
    const QString html = HelpSource();
    const QStringList shown = Captures(html, QStringLiteral("<img\\s+src=\"([^\"]+)\""));
    QVERIFY(shown.size() >= 4);
    for (const QString& name : shown) {
        QVERIFY2(!QImage(QStringLiteral(":/help/") + name).isNull(), qPrintable(name));
    }
    // A picture no page shows only makes the program larger (and goes stale unseen).
    const QStringList held = QDir(QStringLiteral(":/help")).entryList({QStringLiteral("*.png")});
    for (const QString& name : held)
        QVERIFY2(shown.contains(name), qPrintable(name + QStringLiteral(" is not shown")));
    // The bundled page is the one on the help tab.
    QVERIFY(page.embdwbHelp->toPlainText().contains(QStringLiteral("排名曲线")));
}

void TestBundledHelp::namedControlsExist() {
    FakeMarket server;
    GuiTestDir dir;
    dir.WriteSettings(test::MarketSettings(server));
    TMainForm form({});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TAlertChannelsDialog dialog(dir.path(), {});

    QSet<QString> captions;
    CollectCaptions(form, captions);
    CollectCaptions(dialog, captions);
    const QStringList named =
        Captures(HelpSource(), QStringLiteral("<span class=\"ui\">([^<]+)</span>"));
    QVERIFY(named.size() >= 40);
    for (const QString& name : named) {
        QVERIFY2(captions.contains(Caption(name)),
                 qPrintable(QStringLiteral("the help names \"%1\", which no control shows").arg(name)));
    }
}

QTEST_MAIN(TestBundledHelp)
#include "test_bundled_help.moc"
