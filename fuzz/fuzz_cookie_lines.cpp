// Cookie-file text and browser cookie strings: every cookie the reader takes is written as a
// line that still reads as a cookie; matching and building the header never fail.
#include "core/net/browser_cookies.h"
#include "core/net/cookie_line.h"
#include "core/net/url_parts.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sorvex;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto cookies = ParseCookieText(text);
    for (const auto& cookie : cookies) {
        // Each cookie goes to libcurl as its written line: that line must still be a cookie
        // (never a comment), and writing what it reads as settles at once.
        const auto again = ParseCookieLine(cookie.ToNetscapeLine());
        if (!again) __builtin_trap();
        const auto settled = ParseCookieLine(again->ToNetscapeLine());
        if (!settled || settled->ToNetscapeLine() != again->ToNetscapeLine()) __builtin_trap();
    }
    for (const char* address : {"http://127.0.0.1/search?q=a", "http://s.example.com/a/b"}) {
        const auto url = SplitUrl(address);
        if (!url) __builtin_trap();
        const std::string header = CookieHeaderFor(cookies, *url, 1700000000);
        if (header.find('\n') != std::string::npos) __builtin_trap(); // lines never join
    }
    (void)SplitBrowserCookieItems(text);
    return 0;
}
