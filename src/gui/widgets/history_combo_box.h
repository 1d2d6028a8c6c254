// A combo box that tells when its list opens and when it closes, as the history page's
// filter boxes fill their lists on opening and act on closing.
#pragma once

#include <QComboBox>

namespace sorvex {

class TDropDownComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDropDownComboBox(QWidget* parent = nullptr) : QComboBox(parent) {}

    void showPopup() override {
        emit droppedDown();
        QComboBox::showPopup();
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        emit closedUp();
    }

signals:
    void droppedDown();
    void closedUp();
};

} // namespace sorvex
