// The search page's IM-name, keyword and max-pages boxes as the keyword list sees them.
#pragma once

#include "core/search/keyword_view.h"
#include "gui/combo_box_adapter.h"

class QCheckBox;
class QComboBox;
class QWidget;

namespace sorvex {

// Presents the search page's widgets as a KeywordView. It keeps raw pointers to the checkbox and
// the dialog parent, so those widgets must outlive this object.
class TKeywordBoxes final : public KeywordView {
public:
    TKeywordBoxes(QComboBox* wangWang, QComboBox* keyWord, QComboBox* maxPage,
                  QCheckBox* allWangWang, QWidget* dialogParent);

    // Each override returns a reference to an adapter member, and that reference is valid only
    // while this object lives.
    ComboBoxView& cbbWangWang() override { return wangWang_; }
    ComboBoxView& cbbKeyWord() override { return keyWord_; }
    ComboBoxView& cbbMaxPage() override { return maxPage_; }
    bool chkAllWangWang() const override;
    void ShowErrorMessage(std::string_view message) override;

private:
    TComboBoxAdapter wangWang_;
    TComboBoxAdapter keyWord_;
    TComboBoxAdapter maxPage_;
    QCheckBox* allWangWang_;
    QWidget* dialogParent_;
};

} // namespace sorvex
