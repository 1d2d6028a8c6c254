#include "core/net/cookie_file.h"

#include "core/net/cookie_line.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace sorvex {
namespace {

// Only a plain file is read: a folder or a device named by mistake (/dev/zero never ends)
// must not hold up the search or fill the memory.
bool IsPlainFile(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

} // namespace

bool CookieFileBrowserCookies::SourcePresent() const {
    return IsPlainFile(path_) && static_cast<bool>(std::ifstream(path_, std::ios::binary));
}

std::optional<std::string> CookieFileBrowserCookies::ReadBrowserCookies(std::string_view url,
                                                                        std::size_t bufferSize) {
    if (!IsPlainFile(path_)) return std::nullopt;
    const auto parts = SplitUrl(url);
    if (!parts) return std::nullopt;
    std::ifstream in(path_, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    auto header = CookieHeaderFor(ParseCookieText(text.str()), *parts, UnixNow());
    if (header.empty()) return std::nullopt;
    // The caller's buffer must also hold the terminating NUL.
    if (header.size() + 1 > bufferSize) return std::nullopt;
    return header;
}

} // namespace sorvex
