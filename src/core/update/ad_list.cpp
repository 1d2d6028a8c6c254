/*
 * Builds and updates the status-bar ad list. InitBottomAds fills the built-in entry 0, and
 * ParseAdList replaces the server entries after it from a JSON text. AdTick picks the entry each
 * timer tick shows and decides whether to reload.
 */
#include "core/update/ad_list.h"

#include "core/platform/processor_id.h"
#include "core/platform/settings.h"
#include "core/support/product.h"
#include "core/support/text.h"

#include <simdjson.h>

#include <cstdlib>
#include <ctime>

namespace sorvex {

std::string InitialAdLinkText() {
    return "欢迎使用《" + std::string(ProductTitle) + "》";
}

void InitBottomAds(TBottomAdList& list, const Settings& settings) {
    list = TBottomAdList{};
    list.Items[0].Url = settings.SiteUrl;
    list.Items[0].Title = InitialAdLinkText() + "，祝您生意兴隆！";
    list.Items[0].Hint = settings.SiteUrl.empty() ? std::string("关键字排名 · 自动监控 · 历史分析")
                                                  : "访问官方网站：" + settings.SiteUrl;
    list.Count = 1;
}

bool ParseAdList(TBottomAdList& list, std::string_view text) {
    const std::string trimmed = Trim(text);
    if (trimmed.empty()) return true;
    // Seeds the C random generator from the clock on each non-empty reading; nothing in this
    // function draws from it.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // Older server entries go as a whole: a new entry without an address must not take up
    // the address an older list left in its place.
    list.Count = 1;
    for (std::size_t i = 1; i < list.Items.size(); ++i)
        list.Items[i] = TBottomAdInfo{};
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    // Text that is not JSON, or that has no "ad" array, still returns true, with the server
    // entries already cleared.
    if (parser.parse(trimmed).get(root) != simdjson::SUCCESS) return true;
    simdjson::dom::array ads;
    if (root["ad"].get_array().get(ads) != simdjson::SUCCESS) return true;
    static constexpr std::string_view kFields[] = {"title", "url", "hint", "color"};
    for (simdjson::dom::element ad : ads) {
        // At most nineteen server entries fit after entry 0.
        if (list.Count >= static_cast<int>(list.Items.size())) break;
        TBottomAdInfo& item = list.Items[static_cast<std::size_t>(list.Count)];
        // Indexed in the same order as kFields, so field i lands in targets[i]; a missing or
        // non-string field leaves its target empty.
        std::string* targets[] = {&item.Title, &item.Url, &item.Hint, &item.Color};
        simdjson::dom::object fields;
        if (ad.get_object().get(fields) == simdjson::SUCCESS) {
            for (std::size_t i = 0; i < 4; ++i) {
                std::string_view value;
                if (fields[kFields[i]].get_string().get(value) != simdjson::SUCCESS) continue;
                try {
                    *targets[i] = UrlDecode(value);
                } catch (const std::exception&) {
                    // The entry being filled is not counted, so only the entries completed before
                    // it remain.
                    return false;
                }
            }
        }
        // An entry without an address takes no place: the next one writes over it.
        if (!item.Url.empty()) ++list.Count;
    }
    return true;
}

TAdTick AdTick(const TBottomAdList& list, unsigned& adTicks, int random) {
    TAdTick tick;
    // Example: with 3 entries and random 742, entry 742 % 3 = 1 is shown.
    tick.Index = list.Count > 0 ? random % list.Count : 0;
    // Reload holds at ticks 0, 60, ..., 540 while only entry 0 exists; tick 600 gives 600 / 60 =
    // 10, which ends it.
    tick.Reload = list.Count == 1 && adTicks % 60 == 0 && adTicks / 60 < 10;
    ++adTicks;
    return tick;
}

std::string MakerAddress(const std::string& address) {
    if (address.empty()) return {};
    return LowerAscii(address + ProcessorId());
}

} // namespace sorvex
