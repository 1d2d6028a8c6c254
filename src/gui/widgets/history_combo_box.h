// A combo box that tells when its list opens and when it closes, as the history page's
// filter boxes fill their lists on opening and act on closing, on the item then chosen.
#pragma once

#include <QComboBox>
#include <QTimer>

namespace sorvex {

class TDropDownComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDropDownComboBox(QWidget* parent = nullptr) : QComboBox(parent) {}

    void showPopup() override {
        emit droppedDown();
        QComboBox::showPopup();
    }
    // The list closes before the box takes the item picked in it: closedUp comes once
    // that event is through, so that whoever acts on it reads the item just picked.
    void hidePopup() override {
        QComboBox::hidePopup();
        QTimer::singleShot(0, this, [this] { emit closedUp(); });
    }

signals:
    void droppedDown();
    void closedUp();
};

} // namespace sorvex
