#include "core/parse/entry_owner.h"

#include "core/support/text.h"

namespace sorvex {

bool IsRunUserEntry(const TGoodInfo& info, std::string_view runUserName) {
    // TextEquals folds ASCII case, so lower-casing both sides first changes nothing.
    return TextEquals(info.UserName, Trim(runUserName));
}

bool IsOwnEntry(const TGoodInfo& info, const TRunState& state, const SearchOptionsView& options) {
    if (options.AllWangWang()) {
        for (const auto& name : options.AllUserNames()) {
            if (TextEquals(info.UserName, name)) return true;
        }
    }
    return IsRunUserEntry(info, state.RunUserName);
}

} // namespace sorvex
