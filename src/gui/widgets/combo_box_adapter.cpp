/*
 * Gives a QComboBox's text, items and index as std::string values. Any text that is not one of the
 * items leaves no item selected, and an editable box still shows that text.
 */
#include "gui/widgets/combo_box_adapter.h"

#include "gui/widgets/qt_text.h"

#include <QComboBox>

namespace sorvex {
std::string TComboBoxAdapter::Text() const {
    return box_->currentText().toStdString();
}

// Index -1 clears the selection; only an editable box can still show the given text.
void TComboBoxAdapter::Deselect(const QString& text) {
    box_->setCurrentIndex(-1);
    if (box_->isEditable()) box_->setEditText(text);
}

void TComboBoxAdapter::SetText(std::string_view text) {
    const QString value = Q(text);
    // An exact, case-sensitive match: "abc" against an item "ABC" is not found and goes to
    // Deselect.
    const int index = box_->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) {
        box_->setCurrentIndex(index);
        if (box_->isEditable()) box_->setEditText(value);
    } else {
        Deselect(value);
    }
}

std::vector<std::string> TComboBoxAdapter::Items() const {
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(box_->count()));
    for (int i = 0; i < box_->count(); ++i)
        items.push_back(box_->itemText(i).toStdString());
    return items;
}

void TComboBoxAdapter::SetItems(const std::vector<std::string>& items) {
    // The text shown before clearing comes back unselected, even when it equals one of the new
    // items.
    const QString text = box_->currentText();
    box_->clear();
    for (const std::string& item : items)
        box_->addItem(QString::fromStdString(item));
    Deselect(text);
}

void TComboBoxAdapter::AddItem(std::string_view item) {
    const int index = box_->currentIndex();
    const QString text = box_->currentText();
    box_->addItem(Q(item));
    if (index < 0) Deselect(text); // QComboBox selects a first item by itself
}

int TComboBoxAdapter::ItemIndex() const {
    return box_->currentIndex();
}

void TComboBoxAdapter::SetItemIndex(int index) {
    // An index out of range, such as -1 or count(), deselects and keeps the text now shown.
    if (index >= 0 && index < box_->count()) {
        box_->setCurrentIndex(index);
        if (box_->isEditable()) box_->setEditText(box_->itemText(index));
    } else {
        Deselect(box_->currentText());
    }
}

} // namespace sorvex
