#include "gui/widgets/help_mark.h"

#include "gui/widgets/message_box.h"

namespace sorvex {

THelpMark::THelpMark(QWidget* parent) : TClickLabel(QStringLiteral("?"), parent) {
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("color: #ffffff; background: #2f7cd0; border-radius: 7px;"
                                 "padding: 0 4px; font-weight: bold;"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &TClickLabel::clicked, this, &THelpMark::btnHelpWangWangClick);
}

void THelpMark::btnHelpWangWangClick() {
    // The hint's title part is empty for every mark, so the caption ends in ":".
    ShowInfoBox(this, ProductCaption() + QStringLiteral(":"), toolTip());
}

} // namespace sorvex
