// A "?" beside a field: its tool tip explains the field, and a click shows the same text
// in an information box whose caption is the product title and ":".
#pragma once

#include "gui/widgets/click_label.h"

namespace sorvex {

class THelpMark : public TClickLabel {
    Q_OBJECT
public:
    explicit THelpMark(QWidget* parent = nullptr);

    // Shows the hint (the tool tip) in the box.
    void btnHelpWangWangClick();
};

} // namespace sorvex
