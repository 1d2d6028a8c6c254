#include "gui/maker/help_page.h"

#include "gui/maker/web_view.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// The bundled help lives in the static window library; its resources must be registered
// by name from outside any namespace.
static void InitHelpResources() {
    Q_INIT_RESOURCE(help);
}

namespace sorvex {

THelpPage::THelpPage(QWidget* parent) : QWidget(parent) {
    InitHelpResources();
    setObjectName(QStringLiteral("tsHelp"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* strip = new QHBoxLayout();
    btnCheckUpdate = new QPushButton(QStringLiteral("检查更新"), this);
    btnCheckUpdate->setObjectName(QStringLiteral("btnCheckUpdate"));
    strip->addWidget(btnCheckUpdate);
    strip->addStretch(1);
    layout->addLayout(strip);
    embdwbHelp = new TWebView(this);
    embdwbHelp->setObjectName(QStringLiteral("embdwbHelp"));
    layout->addWidget(embdwbHelp, 1);
    ShowBundledHelp();
}

void THelpPage::ShowBundledHelp() {
    embdwbHelp->setSource(QUrl(QStringLiteral("qrc:/help/index.html")));
}

void THelpPage::tsHelpShow(const std::string& helpUrl) {
    // The maker's page when it answers; the bundled help otherwise.
    if (helpUrl.empty() || !embdwbHelp->Navigate(QString::fromStdString(helpUrl))) {
        ShowBundledHelp();
    }
}

} // namespace sorvex
