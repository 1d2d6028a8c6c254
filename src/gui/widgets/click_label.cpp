/*
 * A QLabel that emits clicked only when the left button is released inside it, so a press dragged
 * off the label does not count.
 */
#include "gui/widgets/click_label.h"

#include <QMouseEvent>

namespace sorvex {

TClickLabel::TClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
    QLabel::mouseReleaseEvent(event);
}

} // namespace sorvex
