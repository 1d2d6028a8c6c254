/*
 * Turns the summary records into the texts of the panel's labels. SummaryPanelValues emits one
 * TPanelValue per TCountInfo field with its caption and grid place, and, for values that stand for
 * one entry, the goods id taken from TLinkInfo. FormatGeneral is the number format for prices and
 * percentages here and for prices in the result list. GoodsPageUrl builds the item page address
 * that a linked value opens.
 */
#include "core/parse/summary_panel.h"

#include "core/support/text.h"

#include <charconv>

namespace sorvex {

std::string FormatGeneral(double value) {
    char buffer[64];
    // A precision of 15 in the general format drops trailing zeros, so 0.1 + 0.2 shows as "0.3"
    // rather than its last binary digits; to_chars ignores the locale, and 64 bytes hold 15 digits
    // with sign, point and exponent.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return std::string(buffer, result.ptr);
}

std::string GoodsPageUrl(std::string_view itemHost, std::string_view goodId) {
    // Ids are digits; encoding keeps anything else a page might hold inside the query.
    return "http://" + std::string(itemHost) + "/item.htm?id=" + UrlEncode(goodId, false);
}

std::vector<TPanelValue> SummaryPanelValues(const TCountInfo& count, const TLinkInfo& link) {
    // Takes 64 bits, so the 32-bit counts and the 64-bit sales sums both fit.
    const auto whole = [](std::uint64_t v) { return std::to_string(v); };
    const auto percent = [](double v) { return FormatGeneral(v) + "%"; };
    struct Place {
        int row;
        int column;
    };
    std::vector<TPanelValue> values;
    // A null goodId marks the value as not linkable; a pointer to an empty id still marks it
    // linkable but gives no link.
    const auto add = [&](const char* field, const char* caption, Place place, std::string text,
                         const std::string* goodId) {
        values.push_back(TPanelValue{field, caption, place.row, place.column, std::move(text),
                                     goodId != nullptr, goodId ? *goodId : std::string()});
    };
    // Values are emitted in TCountInfo field order; the place alone decides where each one sits,
    // so CountPercent comes late but lands in row 0.
    add("KeyWord", "关键字：", {0, 0}, count.KeyWord, nullptr);
    add("OwnCount", "宝贝总数：", {0, 1}, whole(count.OwnCount), nullptr);
    add("AllCount", "搜索总数：", {0, 2}, whole(count.AllCount), nullptr);
    add("LowPriceSale", "销量：", {0, 5}, whole(count.LowPriceSale), &link.LowPriceSale);
    // A search that found no own entry gave it no rank: 0 would read as a place in the
    // results. (Before any search, with no keyword, the panel opens with zeros.)
    const bool notFound = count.HighTop == 0 && !count.KeyWord.empty();
    // Both rank labels follow HighTop alone: any own entry with a positive rank sets HighTop, and
    // LowTop along with it.
    const auto rank = [&](std::uint32_t v) { return notFound ? std::string(kNotFound) : whole(v); };
    add("LowTop", "最低排名：", {1, 0}, rank(count.LowTop), &link.LowTop);
    add("OwnSale", "本店总销量：", {1, 1}, whole(count.OwnSale), nullptr);
    add("AllSale", "搜索总销量：", {1, 2}, whole(count.AllSale), nullptr);
    add("HighPriceSale", "销量：", {1, 5}, whole(count.HighPriceSale), &link.HighPriceSale);
    add("SalePercent", "销量占比：", {1, 3}, percent(count.SalePercent), nullptr);
    add("HighPrice", "搜索最高价：", {1, 4}, FormatGeneral(count.HighPrice), &link.HighPrice);
    add("CountPercent", "总数占比：", {0, 3}, percent(count.CountPercent), nullptr);
    add("LowPrice", "搜索最低价：", {0, 4}, FormatGeneral(count.LowPrice), &link.LowPrice);
    add("TopSalePercent", "总数占比：", {2, 3}, percent(count.TopSalePercent), nullptr);
    add("TopSalePrice", "销量冠军价格：", {2, 4}, FormatGeneral(count.TopSalePrice),
        &link.TopSalePrice);
    add("HighTop", "最高排名：", {2, 0}, rank(count.HighTop), &link.HighTop);
    add("OwnTopSale", "本店销量冠军：", {2, 1}, whole(count.OwnTopSale), &link.OwnTopSale);
    add("AllTopSale", "销量冠军销量：", {2, 2}, whole(count.AllTopSale), &link.AllTopSale);
    // The bucket fields are signed, so they skip the whole helper, which would turn a negative
    // value into a huge unsigned one.
    add("BucketID", "当前结果集：", {3, 0}, std::to_string(count.BucketID), nullptr);
    add("BucketCell", "当前结果集单元：", {3, 1}, std::to_string(count.BucketCell), nullptr);
    return values;
}

} // namespace sorvex
