// What the page parser needs from the search that runs it: the run state, the search
// page's boxes, the result list and a chance to let the window breathe (pump()).
#pragma once

#include "core/parse/good_info.h"
#include "core/parse/result_list.h"
#include "core/parse/search_options_view.h"
#include "core/run/run_state.h"
#include "core/support/run_host.h"

#include <vector>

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

// The host without a window (command line, fuzzing, benchmarks): run state and boxes as
// plain values, the rows the list is shown kept in list.rows, nothing to pump.
class PlainParserHost final : public PageParserHost {
public:
    class Rows final : public ResultListView {
    public:
        void AddListRow(const TListRow& row) override { rows.push_back(row); }
        void ClearList() override { rows.clear(); }
        std::vector<TListRow> rows;
    };
    TRunState state;
    PlainSearchOptions options;
    Rows list;
    TRunState& RunState() override { return state; }
    const SearchOptionsView& SearchOptions() const override { return options; }
    ResultListView& ResultList() override { return list; }
    void pump() override {}
};

} // namespace sorvex
