/*
 * Builds the top strip as a stacked layout of two pages in the same place: one holds the web view,
 * the other the drawn picture. The picture starts in front, and ShowWeb and ShowPicture switch
 * which page is current. TAdPicture paints itself on every paint event with a left-to-right
 * gradient, seven rising bars and two lines of text, so it fits any width. It emits clicked on a
 * left release inside its own rect.
 */
#include "gui/maker/ad_strip.h"

#include "gui/widgets/message_box.h"
#include "gui/maker/web_view.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace sorvex {

TAdStrip::TAdStrip(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("pnlAd"));
    // The fixed height is shared by both stacked pages.
    setFixedHeight(StripHeight);
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    pnlWeb = new QFrame(this);
    pnlWeb->setObjectName(QStringLiteral("pnlWeb"));
    auto* web = new QVBoxLayout(pnlWeb);
    web->setContentsMargins(0, 0, 0, 0);
    embdwb1 = new TWebView(pnlWeb);
    embdwb1->setObjectName(QStringLiteral("embdwb1"));
    embdwb1->setFrameShape(QFrame::NoFrame);
    embdwb1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    embdwb1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    web->addWidget(embdwb1);
    pnlImgAd = new QFrame(this);
    pnlImgAd->setObjectName(QStringLiteral("pnlImgAd"));
    auto* inner = new QVBoxLayout(pnlImgAd);
    inner->setContentsMargins(0, 0, 0, 0);
    imgAD = new TAdPicture(pnlImgAd);
    inner->addWidget(imgAD);
    stack_->addWidget(pnlWeb);
    stack_->addWidget(pnlImgAd);
    // The picture stays in front until a web page has loaded.
    ShowPicture();
}

void TAdStrip::ShowPicture() {
    stack_->setCurrentWidget(pnlImgAd);
}

void TAdStrip::ShowWeb() {
    // embdwb1NavigateError hides the view, so it is made visible again before its page is brought
    // to the front.
    embdwb1->setVisible(true);
    stack_->setCurrentWidget(pnlWeb);
}

bool TAdStrip::WebShown() const {
    return stack_->currentWidget() == pnlWeb;
}

TAdPicture::TAdPicture(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("imgAD"));
    setCursor(Qt::PointingHandCursor);
}

void TAdPicture::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off and released outside the rect does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
    QWidget::mouseReleaseEvent(event);
}

void TAdPicture::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QLinearGradient sky(r.topLeft(), r.topRight());
    sky.setColorAt(0.0, QColor(0x17, 0x4d, 0x88));
    sky.setColorAt(0.55, QColor(0x2f, 0x7c, 0xd0));
    sky.setColorAt(1.0, QColor(0x5f, 0xb0, 0xf0));
    p.fillRect(r, sky);

    // A rising bar chart on the right: the picture of a rank that climbs.
    p.setPen(Qt::NoPen);
    // The bars stand on a baseline 12 px above the bottom.
    const double base = r.height() - 12;
    for (int i = 0; i < 7; ++i) {
        // Bar i is 14 + 9i px high and sits 30 px after the previous one, starting 250 px from the
        // right edge. For example, bar 6 is 68 px high at x = width − 70, with alpha 60 + 120 =
        // 180.
        const double h = 14 + i * 9;
        p.setBrush(QColor(255, 255, 255, 60 + i * 20));
        p.drawRoundedRect(QRectF(r.width() - 250 + i * 30, base - h, 20, h), 3, 3);
    }

    QFont title = font();
    title.setPointSize(20);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    // The text ends 276 px from the right edge, so it stays clear of the bars, which begin 250 px
    // in.
    p.drawText(QRectF(24, 8, r.width() - 300, 44), Qt::AlignLeft | Qt::AlignVCenter,
               ProductCaption());
    QFont line = font();
    line.setPointSize(11);
    p.setFont(line);
    p.setPen(QColor(0xe3, 0xf0, 0xff));
    p.drawText(QRectF(26, 50, r.width() - 300, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("关键字排名 · 自动监控 · 历史分析 —— 看清你的宝贝排在第几页第几位"));
}

} // namespace sorvex
