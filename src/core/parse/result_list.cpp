/*
 * Turns parsed entries into rows of the result list. IsListed decides whether an entry is shown,
 * MakeListRow copies the entry's own fields, and AddListRow adds what only the run knows (the page
 * size and the own-among-peers mark) before passing the row to the view. Texts then gives the
 * strings the columns show.
 */
#include "core/parse/result_list.h"

#include "core/parse/entry_owner.h"
#include "core/parse/summary_panel.h"

namespace sorvex {

std::array<std::string, kListColumnCount> TListRow::Texts() const {
    // Price goes through FormatGeneral, so 12.5 shows as "12.5" where std::to_string would give
    // "12.500000".
    return {KeyWord,
            std::to_string(PageIdx),
            std::to_string(GoodIdx),
            GoodName,
            FormatGeneral(Price),
            SaleCount,
            Address,
            GoodId,
            GoodUrl,
            UserName,
            std::string(),
            std::string(),
            RankChange};
}

bool IsListed(const TGoodInfo& info, const TRunState& state, const SearchOptionsView& options) {
    return state.ShowAll || options.ShowPeers() || IsOwnEntry(info, state, options);
}

// PageSize, OwnAmongPeers, PrevGoodIdx and RankChange keep their defaults here; AddListRow sets
// the first two.
TListRow MakeListRow(const TGoodInfo& info) {
    TListRow row;
    row.KeyWord = info.KeyWord;
    row.PageIdx = info.PageIdx;
    row.GoodIdx = info.GoodIdx;
    row.GoodName = info.GoodName;
    row.Price = info.Price;
    row.SaleCount = info.SaleCount;
    row.Address = info.Address;
    row.GoodId = info.GoodId;
    row.GoodUrl = info.GoodUrl;
    row.UserName = info.UserName;
    return row;
}

bool AddListRow(const TGoodInfo& info, const TRunState& state, const SearchOptionsView& options,
                ResultListView& list) {
    if (!IsListed(info, state, options)) return false;
    TListRow row = MakeListRow(info);
    row.PageSize = state.PageSize;
    // The mark stays false when only own entries can be listed, since every row would then carry
    // it.
    row.OwnAmongPeers = (state.ShowAll || options.ShowPeers()) && IsOwnEntry(info, state, options);
    list.AddListRow(row);
    return true;
}

} // namespace sorvex
