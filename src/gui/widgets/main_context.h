// What the main window owns for its whole life and hands to its pages: the program
// directory and settings, the ranking store and keyword lists, the run state of the
// search with its summary, and the status line.
#pragma once

#include "core/parse/search_summary.h"
#include "core/platform/settings.h"
#include "core/run/run_state.h"
#include "core/search/keyword_list.h"
#include "core/store/rank_store.h"

#include <functional>
#include <memory>
#include <string>

namespace sorvex {

struct TMainContext {
    std::string ProgramDir; // with a trailing separator
    Settings Config;
    TRunState Run;
    std::unique_ptr<RankStore> Store;
    std::unique_ptr<KeywordList> Keywords;
    TCountInfo CountInfo; // summary of the keyword searched last
    TLinkInfo LinkInfo;
    KeywordOutcome SummaryOutcome; // what that keyword's search saw
    // Posts a status-line message (shown for three seconds; red when isError).
    std::function<void(const std::string& text, bool isError)> PostStatus;
};

} // namespace sorvex
