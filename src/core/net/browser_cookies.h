// The cookies the user's own browser holds for an address, so that the program's first
// request of a run looks like the browser's.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex {

struct Settings;
class CookieStore;

class BrowserCookies {
public:
    virtual ~BrowserCookies() = default;
    // The cookie string a browser would send to the address ("name=value; name2=value2").
    // Nothing when there are none, on any failure, and when the string and its
    // terminating NUL do not fit bufferSize bytes.
    virtual std::optional<std::string> ReadBrowserCookies(std::string_view url,
                                                          std::size_t bufferSize) = 0;
    // False when there is no browser cookie source to read at all (no cookie file).
    virtual bool SourcePresent() const { return true; }
    // What the last read found but could not read (a locked keyring's values, an
    // unreadable profile), for the user; "" when nothing was left out.
    virtual std::string ReadProblems() const { return {}; }
};

// This platform's browser cookie source: the browser profiles and the Netscape cookies.txt
// file (the settings' cookie file) on POSIX, as [Cookies] Browser chooses; the system
// browser's cookie store on Windows.
std::unique_ptr<BrowserCookies> MakeSystemBrowserCookies(const Settings& settings);

// No browser at all.
class NoBrowserCookies final : public BrowserCookies {
public:
    std::optional<std::string> ReadBrowserCookies(std::string_view, std::size_t) override {
        return std::nullopt;
    }
    bool SourcePresent() const override { return false; }
};

// Splits a cookie string like a comma-separated list in which blanks (and control
// characters) also separate items and double quotes group a quoted item: "a=1; b=2" gives
// "a=1;" and "b=2".
std::vector<std::string> SplitBrowserCookieItems(std::string_view text);

// When the store holds no cookie for the address, reads the browser's cookies with that
// buffer size and adds the items to the store from the last to the first, each as a
// cookie received from the address. True when something was imported.
bool ImportBrowserCookies(CookieStore& store, BrowserCookies& browser, std::string_view url,
                          std::size_t bufferSize);

} // namespace sorvex
