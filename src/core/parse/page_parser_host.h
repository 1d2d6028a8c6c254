// What the page parser needs from the search that runs it: the run state, the search
// page's boxes, the result list and a chance to let the window breathe (pump()).
#pragma once

#include "core/parse/good_info.h"
#include "core/parse/result_list.h"
#include "core/parse/search_options_view.h"
#include "core/search/run_state.h"
#include "core/support/run_host.h"

namespace sorvex {

class PageParserHost : public RunHost {
public:
    virtual TRunState& RunState() = 0;
    virtual const SearchOptionsView& SearchOptions() const = 0;
    virtual ResultListView& ResultList() = 0;
};

// Takes every complete record after the summary and before the result list; RankRecorder
// stores the seller's. An exception thrown here ends the handling of the page.
class EntryRecorder {
public:
    virtual ~EntryRecorder() = default;
    virtual void RecordEntry(const TGoodInfo& info) = 0;
};

} // namespace sorvex
