#include "gui/reminders/hint_form.h"

#include "core/reminders/hint_stack.h"

#include <QCloseEvent>
#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

namespace sorvex {

THintForm::THintForm(int intervalMs)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus) {
    // The skin (a blue header strip over a light body with a thin frame) and the places
    // of the labels are the form's.
    setupUi(this);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose); // a reminder frees itself when it closes
    resize(ClientWidth, ClientHeight);  // the manager stacks by these
    // Plain widgets paint a style-sheet background only when asked to.
    Image2->setAttribute(Qt::WA_StyledBackground);
    Image1->setAttribute(Qt::WA_StyledBackground);

    // The reminder's font, on the window and on every label.
    QFont font = this->font();
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), font.family()});
    font.setPointSize(9);
    setFont(font);

    Label1->installEventFilter(this);
    Image3->installEventFilter(this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(intervalMs);
    connect(Timer1, &QTimer::timeout, this, &THintForm::Timer1Timer);
    Timer1->start();
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
}

THintForm::~THintForm() {
    // Normally out of the stack long before; a window destroyed without closing must not
    // stay in it either.
    emit leaving(this);
}

void THintForm::Timer1Timer() {
    const QPoint mouse = QCursor::pos();
    const QRect r = frameGeometry();
    if (CursorInsideHint(mouse.x(), mouse.y(), r.x(), r.y(), r.width(), r.height())) return;
    Timer1->stop();
    close();
}

void THintForm::Label1Click() {
    if (HintTag != 0 && OnHintClick) OnHintClick(HintKind, HintTag);
    Timer1->stop();
    close();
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

bool THintForm::FormCloseQuery() {
    // However it closes (a click, its timer, the keyboard), it leaves the stack and the
    // windows above drop.
    emit leaving(this);
    return true;
}

void THintForm::FormClose() {
    Timer2->stop();
    Timer1->stop();
}

} // namespace sorvex
