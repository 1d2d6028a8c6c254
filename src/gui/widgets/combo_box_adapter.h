// A QComboBox seen through the keyword list's box interface. Programmatic changes made
// through it keep the interface's rules (an added first item is not selected by itself,
// clearing the selection keeps an editable box's text).
#pragma once

#include "core/search/keyword_view.h"

#include <QString>

class QComboBox;

namespace sorvex {

class TComboBoxAdapter final : public ComboBoxView {
public:
    explicit TComboBoxAdapter(QComboBox* box) : box_(box) {}

    std::string Text() const override;
    void SetText(std::string_view text) override;
    std::vector<std::string> Items() const override;
    void SetItems(const std::vector<std::string>& items) override;
    void AddItem(std::string_view item) override;
    int ItemIndex() const override;
    void SetItemIndex(int index) override;

private:
    // Clears the selection; an editable box keeps text.
    void Deselect(const QString& text);
    QComboBox* box_;
};

} // namespace sorvex
