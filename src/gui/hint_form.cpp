/*
 * A small frameless, always-on-top reminder window that appears without taking focus and deletes
 * itself when it closes. Timer1 ticks every intervalMs and ends the reminder once the cursor is
 * outside it. A left click on the text or the picture runs OnHintClick when HintTag is nonzero,
 * and ends it too. The timer, a click, closeEvent and the destructor each call the manager's
 * CloseHint, so the manager's stack loses the window however it goes. Without a manager the window
 * simply closes itself.
 */
#include "gui/hint_form.h"

#include "core/reminders/hint_stack.h"
#include "gui/hint_manager.h"

#include <QCloseEvent>
#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

namespace sorvex {

// These flags, with WA_ShowWithoutActivating below, keep focus in whatever window had it when the
// reminder appears.
THintForm::THintForm(THintManager& manager, int intervalMs)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus),
      manager_(&manager) {
    setObjectName(QStringLiteral("HintForm"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose); // a reminder frees itself when it closes
    setFocusPolicy(Qt::NoFocus);
    resize(ClientWidth, ClientHeight);
    // The skin: a blue header strip over a light body with a thin frame.
    setStyleSheet(QStringLiteral(
        "#HintForm { background: #f7fbff; border: 1px solid #5f8fc6; }"
        "#Image2 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4d97e4,"
        " stop:1 #1d5fa8); }"
        "#Image1 { background: #f7fbff; }"
        "#Label2 { color: #ffffff; font-weight: bold; }"
        "#Label1 { color: #203040; }"));

    // Image2 is the header strip; Image1 is the body below it, inset one pixel at each side so the
    // border shows.
    Image2 = new QWidget(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    // A plain QWidget paints its style-sheet background only with this attribute.
    Image2->setAttribute(Qt::WA_StyledBackground);
    Image2->setGeometry(0, 0, 199, 25);
    Image1 = new QWidget(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAttribute(Qt::WA_StyledBackground);
    Image1->setGeometry(1, 25, 197, 120);

    Image3 = new QLabel(this);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setGeometry(4, 27, 60, 60);
    Image3->setAlignment(Qt::AlignCenter);
    Image3->setScaledContents(true);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(68, 32, 121, 105);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Plain text, so reminder text containing markup characters is shown as written.
    Label1->setTextFormat(Qt::PlainText);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(8, 6, 185, 13);
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setTextFormat(Qt::PlainText);
    Button2 = new QPushButton(this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(8, 104, 75, 25);
    // Button2 is made but never shown here.
    Button2->setVisible(false);
    Button2->setFocusPolicy(Qt::NoFocus);

    // The reminder's font, on the window and on every label.
    QFont font = this->font();
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), font.family()});
    font.setPointSize(9);
    setFont(font);

    // QLabel has no click signal, so clicks and hover on these two reach eventFilter instead.
    Label1->installEventFilter(this);
    Image3->installEventFilter(this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(intervalMs);
    connect(Timer1, &QTimer::timeout, this, &THintForm::Timer1Timer);
    Timer1->start();
    Timer2 = new QTimer(this);
    // Timer2 is never started here; FormClose only stops it.
    Timer2->setObjectName(QStringLiteral("Timer2"));
}

THintForm::~THintForm() {
    // Normally out of the stack long before; a window destroyed without closing must not
    // stay in it either.
    if (manager_) manager_->CloseHint(this, false);
}

void THintForm::Timer1Timer() {
    const QPoint mouse = QCursor::pos();
    const QRect r = frameGeometry();
    // Checked on every tick, so the reminder stays while the mouse rests on it.
    if (CursorInsideHint(mouse.x(), mouse.y(), r.x(), r.y(), r.width(), r.height())) return;
    Timer1->stop();
    if (manager_) {
        manager_->CloseHint(this, true);
    } else {
        close();
    }
}

void THintForm::Label1Click() {
    // The callback needs a nonzero HintTag, the same condition that turns on the underline.
    if (HintTag != 0 && OnHintClick) OnHintClick(HintKind, HintTag);
    Timer1->stop();
    if (manager_) {
        manager_->CloseHint(this, true);
    } else {
        close();
    }
}

void THintForm::Label1MouseEnter() {
    if (HintTag == 0) return;
    QFont f = Label1->font();
    f.setUnderline(true);
    Label1->setFont(f);
}

void THintForm::Label1MouseLeave() {
    if (HintTag == 0) return;
    QFont f = Label1->font();
    f.setUnderline(false);
    Label1->setFont(f);
}

bool THintForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label1 || watched == Image3) {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            Label1Click(); // closes the window; nothing of it is used after this
            return true;
        }
        if (watched == Label1 && event->type() == QEvent::Enter) Label1MouseEnter();
        if (watched == Label1 && event->type() == QEvent::Leave) Label1MouseLeave();
    }
    return QWidget::eventFilter(watched, event);
}

void THintForm::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

// Always returns true, so closeEvent always accepts the close after the window leaves the stack.
bool THintForm::FormCloseQuery() {
    // However it closes (a click, its timer, the keyboard), it leaves the stack and the
    // windows above drop.
    if (manager_) manager_->CloseHint(this, false);
    return true;
}

void THintForm::FormClose() {
    Timer2->stop();
    Timer1->stop();
}

} // namespace sorvex
