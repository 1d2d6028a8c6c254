// The search page's IM-name, keyword and max-pages boxes as the keyword list sees them.
#pragma once

#include "core/search/keyword_view.h"
#include "gui/widgets/combo_box_adapter.h"

class QCheckBox;
class QComboBox;
class QWidget;

namespace sorvex {

// What KeywordView needs from the page: three combo boxes, the all-names tick and error boxes. It
// holds raw widget pointers and deletes none of them.
class TKeywordBoxes final : public KeywordView {
public:
    TKeywordBoxes(QComboBox* wangWang, QComboBox* keyWord, QComboBox* maxPage,
                  QCheckBox* allWangWang, QWidget* dialogParent);

    ComboBoxView& UserNameBox() override { return wangWang_; }
    ComboBoxView& KeyWordBox() override { return keyWord_; }
    ComboBoxView& PageLimitBox() override { return maxPage_; }
    bool AllWangWangTicked() const override;
    void ShowErrorMessage(std::string_view message) override;

private:
    // Each adapter wraps one combo box, and the box getters hand out these adapters rather than
    // the widgets.
    TComboBoxAdapter wangWang_;
    TComboBoxAdapter keyWord_;
    TComboBoxAdapter maxPage_;
    QCheckBox* allWangWang_;
    QWidget* dialogParent_;
};

} // namespace sorvex
