#include "core/search/keyword_view.h"

#include "core/search/keyword_list.h"

namespace sorvex {

void MemoryComboBox::SetText(std::string_view text) {
    text_ = text;
    index_ = -1;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i] == text) {
            index_ = static_cast<int>(i);
            break;
        }
    }
}

void MemoryComboBox::SetItems(const std::vector<std::string>& items) {
    items_ = items;
    index_ = -1;
}

void MemoryComboBox::SetItemIndex(int index) {
    if (index >= 0 && index < static_cast<int>(items_.size())) {
        index_ = index;
        text_ = items_[static_cast<std::size_t>(index)];
    } else {
        index_ = -1;
    }
}

MemoryKeywordView::MemoryKeywordView() {
    keyWord.SetText(KeywordList::kDefaultKeyWord);
    maxPage.SetItems(KeywordList::MaxPageItems());
    maxPage.SetItemIndex(0);
}

} // namespace sorvex
