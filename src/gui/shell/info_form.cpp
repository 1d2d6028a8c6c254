/*
 * Builds a fixed-size dialog with an empty picture slot, the second-copy message in a sunken
 * frame, and a default OK button that accepts the dialog. Every child is placed at absolute
 * coordinates inside the 461 x 131 area. MessageLabel() hands out the label so callers can change
 * its text.
 */
#include "gui/shell/info_form.h"

#include "core/support/product.h"
#include "gui/widgets/message_box.h"

#include <QLabel>
#include <QPushButton>

namespace sorvex {

TInfoForm::TInfoForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("InfoForm"));
    setWindowTitle(ProductCaption());
    setFixedSize(461, 131);

    auto* picture = new QLabel(this); // left empty on purpose
    picture->setObjectName(QStringLiteral("imgInfo"));
    picture->setGeometry(8, 20, 64, 64);

    lblMessage = new QLabel(QString::fromStdString(SecondCopyMessage()), this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setGeometry(80, 40, 353, 25);
    lblMessage->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblMessage->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setGeometry(193, 92, 75, 27);
    // As the default button, OK also answers the Enter key.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace sorvex
