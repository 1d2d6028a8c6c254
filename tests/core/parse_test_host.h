// In-memory host for the page parser tests: run state, search boxes, a collected result
// list, a recorder that keeps every record it is handed, and a pump counter.
#pragma once

#include "core/parse/page_parser.h"

#include <functional>
#include <string>
#include <vector>

namespace sorvex::test {

class CollectingList final : public ResultListView {
public:
    std::vector<TListRow> rows;
    void AddListRow(const TListRow& row) override { rows.push_back(row); }
    void ClearList() override { rows.clear(); }
};

class CollectingRecorder final : public EntryRecorder {
public:
    std::vector<TGoodInfo> records;
    std::function<void(const TGoodInfo&)> before; // may throw, to stop a page
    void RecordEntry(const TGoodInfo& info) override {
        if (before) before(info);
        records.push_back(info);
    }
};

class ParseTestHost final : public PageParserHost {
public:
    TRunState state;
    PlainSearchOptions options;
    CollectingList list;
    int pumps = 0;

    ParseTestHost() {
        state.RunUserName = "ShopA";
        state.RunKeyWord = "连衣裙";
        state.CurPage = 1;
    }
    TRunState& RunState() override { return state; }
    const SearchOptionsView& SearchOptions() const override { return options; }
    ResultListView& ResultList() override { return list; }
    void pump() override { ++pumps; }
};

// Host, summary and recorder wired to one parser.
struct ParseRig {
    ParseTestHost host;
    TCountInfo count;
    TLinkInfo link;
    CollectingRecorder recorder;
    PageParser parser{host, count, link, recorder};
};

} // namespace sorvex::test
