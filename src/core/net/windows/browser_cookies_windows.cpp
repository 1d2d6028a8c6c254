// The system browser's cookie store through the Windows Internet functions.
#include "core/net/browser_cookies.h"

#include "core/platform/settings.h"

#include <windows.h>
#include <wininet.h>

#include <vector>

namespace sorvex {
namespace {

class WinInetBrowserCookies final : public BrowserCookies {
public:
    std::optional<std::string> ReadBrowserCookies(std::string_view url,
                                                  std::size_t bufferSize) override {
        if (bufferSize == 0) return std::nullopt;
        const std::string address(url);
        std::vector<char> buffer(bufferSize, '\0');
        DWORD size = static_cast<DWORD>(bufferSize);
        // Fails (ERROR_INSUFFICIENT_BUFFER) when the cookies do not fit: not imported then.
        if (!InternetGetCookieA(address.c_str(), nullptr, buffer.data(), &size)) {
            return std::nullopt;
        }
        return std::string(buffer.data());
    }
};

} // namespace

std::unique_ptr<BrowserCookies> MakeSystemBrowserCookies(const Settings&) {
    return std::make_unique<WinInetBrowserCookies>();
}

} // namespace sorvex
