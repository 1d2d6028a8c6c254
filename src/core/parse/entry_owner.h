// Whose entry is it: the rules that decide which goods entries are the monitored seller's.
#pragma once

#include "core/parse/good_info.h"
#include "core/parse/search_options_view.h"
#include "core/run/run_state.h"

#include <string_view>

namespace sorvex {

// The summary's rule: the entry's IM name is the run's IM name (trimmed), letter case
// aside. The list of monitored names is not consulted.
bool IsRunUserEntry(const TGoodInfo& info, std::string_view runUserName);

// The recorder's rule (also the result list's): with "采集全部旺旺" ticked any monitored
// IM name counts, otherwise only the run's IM name.
bool IsOwnEntry(const TGoodInfo& info, const TRunState& state, const SearchOptionsView& options);

} // namespace sorvex
