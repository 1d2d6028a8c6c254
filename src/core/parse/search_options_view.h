// SearchOptionsView: the search-page boxes that the page parser, the recorder and the
// result list read while a page is handled. The window's search page implements it; the
// CLI and the tests use PlainSearchOptions.
#pragma once

#include <string>
#include <vector>

namespace sorvex {

class SearchOptionsView {
public:
    virtual ~SearchOptionsView() = default;
    // Selection index of the search-type box (0 "所有宝贝" .. 3 "商城搜索"); -1 for none.
    virtual int SearchTypeIndex() const = 0;
    // Selection index of the hidden sort box (0..5); -1 for none.
    virtual int SortTypeIndex() const = 0;
    // Text of the "搜索属性" box, as it stands.
    virtual std::string CategoryText() const = 0;
    // Text of the location box ("所在地"), as it stands (the parser trims it).
    virtual std::string LocText() const = 0;
    // "搜索时显示同行": list the entries of every seller.
    virtual bool ShowPeers() const = 0;
    // "采集全部旺旺": every monitored IM name counts as own.
    virtual bool AllWangWang() const = 0;
    // Every monitored IM name (AllUserNames of the keyword list).
    virtual std::vector<std::string> AllUserNames() const = 0;
};

// The boxes as plain values, for a search without a window.
struct PlainSearchOptions final : SearchOptionsView {
    int searchTypeIndex = 0;
    int sortTypeIndex = 0;
    std::string category = "全部";
    std::string loc = "所在地";
    bool showPeers = false;
    bool allWangWang = false;
    std::vector<std::string> userNames;

    int SearchTypeIndex() const override { return searchTypeIndex; }
    int SortTypeIndex() const override { return sortTypeIndex; }
    std::string CategoryText() const override { return category; }
    std::string LocText() const override { return loc; }
    bool ShowPeers() const override { return showPeers; }
    bool AllWangWang() const override { return allWangWang; }
    std::vector<std::string> AllUserNames() const override { return userNames; }
};

} // namespace sorvex
