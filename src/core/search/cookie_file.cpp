/*
 * Reads browser cookies from a cookie file: the file is read whole, parsed with ParseCookieText,
 * and CookieHeaderFor turns the result into one header for the URL's parts at the current Unix
 * time.
 */
#include "core/search/cookie_file.h"

#include "core/search/cookie_line.h"

#include <fstream>
#include <sstream>

namespace sorvex {

bool CookieFileBrowserCookies::SourcePresent() const {
    // Opening the file only tests that it exists and can be read. An empty path counts as absent.
    return !path_.empty() && static_cast<bool>(std::ifstream(path_, std::ios::binary));
}

std::optional<std::string> CookieFileBrowserCookies::ReadBrowserCookies(std::string_view url,
                                                                        std::size_t bufferSize) {
    if (path_.empty()) return std::nullopt;
    const auto parts = SplitUrl(url);
    if (!parts) return std::nullopt;
    std::ifstream in(path_, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    auto header = CookieHeaderFor(ParseCookieText(text.str()), *parts, UnixNow());
    // No matching cookie gives nullopt, the same as a bad URL, an unreadable file or a buffer too
    // small.
    if (header.empty()) return std::nullopt;
    // The caller's buffer must also hold the terminating NUL.
    if (header.size() + 1 > bufferSize) return std::nullopt;
    return header;
}

} // namespace sorvex
