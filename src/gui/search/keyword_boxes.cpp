/*
 * Adapts the search page's name, keyword and page-limit combo boxes, its all-names check box and a
 * dialog parent to KeywordView, so the keyword list reads the boxes and reports errors in a box.
 */
#include "gui/search/keyword_boxes.h"

#include "gui/widgets/message_box.h"

#include <QCheckBox>

namespace sorvex {

TKeywordBoxes::TKeywordBoxes(QComboBox* wangWang, QComboBox* keyWord, QComboBox* maxPage,
                             QCheckBox* allWangWang, QWidget* dialogParent)
    : wangWang_(wangWang), keyWord_(keyWord), maxPage_(maxPage), allWangWang_(allWangWang),
      dialogParent_(dialogParent) {}

bool TKeywordBoxes::AllWangWangTicked() const {
    return allWangWang_->isChecked();
}

void TKeywordBoxes::ShowErrorMessage(std::string_view message) {
    // The view's size is passed explicitly, since a string_view need not end in a null character.
    ShowErrorBox(dialogParent_,
                 QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())));
}

} // namespace sorvex
