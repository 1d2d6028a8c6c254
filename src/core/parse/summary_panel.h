// The texts of the summary panel "最近一次采集统计,这里的统计很有用哦!" as a pure function of
// TCountInfo and TLinkInfo, so the window only places labels.
#pragma once

#include "core/parse/search_summary.h"

#include <string>
#include <string_view>
#include <vector>

namespace sorvex {

inline constexpr std::string_view kSummaryTitle = "最近一次采集统计,这里的统计很有用哦!";
inline constexpr std::string_view kSummaryNote =
    "注意：本结果只统计本次搜索各页的值，历史排名请到“第二步>>分析历史排名”页查看！";
inline constexpr std::string_view kSummaryLinkHint = "点击数字可查看宝贝详情";
// The rank fields when the search found none of the seller's goods.
inline constexpr std::string_view kNotFound = "未找到";

// One value label of the panel.
struct TPanelValue {
    std::string Field;     // the TCountInfo field shown, e.g. "HighTop"
    std::string Caption;   // the caption before it, e.g. "最高排名："
    int Row = 0;           // 0..3, top to bottom
    int Column = 0;        // left to right within the row
    std::string Text;      // the value as shown
    bool Linkable = false; // the value can stand for one goods entry (gets a "?" mark)
    std::string GoodId;    // when not empty: a link to this goods entry
};

// Every TCountInfo field, in field order, with its caption, place and text: integers in
// decimal, prices in the general format, percentages in the general format with "%";
// the two rank fields say kNotFound when a keyword's search found no own entry.
std::vector<TPanelValue> SummaryPanelValues(const TCountInfo& count, const TLinkInfo& link);

// The shortest general number format: up to 15 significant digits, no trailing zeros,
// no thousands separators, "." as the decimal point whatever the locale.
std::string FormatGeneral(double value);

// The goods page of an id on the item host, e.g. "http://item.taobao.com/item.htm?id=42".
std::string GoodsPageUrl(std::string_view itemHost, std::string_view goodId);

// What a page's goods address (detail_url) may be handed to the desktop's opener as: an
// http or https address as it is; a relative one ("//host/path", "/path", "path") made an
// http address, on the item host unless it names its own; "" for anything else (another
// scheme such as file:, a drive or a network path), which must not be opened.
std::string OpenableGoodsUrl(std::string_view url, std::string_view itemHost);

} // namespace sorvex
