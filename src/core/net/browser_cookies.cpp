#include "core/net/browser_cookies.h"

#include "core/net/cookie_store.h"

namespace sorvex {
namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' ' && c != '\0'; }

} // namespace

std::vector<std::string> SplitBrowserCookieItems(std::string_view text) {
    std::vector<std::string> items;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && IsBlank(text[i])) ++i;
    while (i < n) {
        std::string item;
        if (text[i] == '"') {
            // A quoted item ends at its closing quote; a doubled quote stands for one.
            ++i;
            while (i < n) {
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            const std::size_t start = i;
            while (i < n && !IsBlank(text[i]) && text[i] != ',') ++i;
            item.assign(text.substr(start, i - start));
        }
        items.push_back(std::move(item));
        while (i < n && IsBlank(text[i])) ++i;
        if (i < n && text[i] == ',') {
            if (i + 1 == n) items.emplace_back();
            ++i;
            while (i < n && IsBlank(text[i])) ++i;
        }
    }
    return items;
}

bool ImportBrowserCookies(CookieStore& store, BrowserCookies& browser, std::string_view url,
                          std::size_t bufferSize) {
    if (!store.CookieHeaderFor(url).empty()) return false;
    const auto text = browser.ReadBrowserCookies(url, bufferSize);
    if (!text || text->empty()) return false;
    const auto items = SplitBrowserCookieItems(*text);
    bool added = false;
    // Last to first, so that of two items with the same name the first one stays.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        added = store.AddReceived(url, *it) || added;
    }
    return added;
}

} // namespace sorvex
