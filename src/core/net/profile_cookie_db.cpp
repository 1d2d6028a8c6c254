#include "core/net/profile_cookie_db.h"

#include "core/net/browser_keyring.h"
#include "core/net/chromium_cookie_crypt.h"
#include "core/store/sqlite_db.h"
#include "core/support/errors.h"
#include "core/support/text.h"

#include <filesystem>
#include <random>
#include <system_error>

namespace sorvex {
namespace {

namespace fs = std::filesystem;

// Chromium counts microseconds from 1601; the cookie lines seconds from 1970.
constexpr std::int64_t kWindowsToUnixSeconds = 11644473600;
// Firefox has kept expiry in seconds, later in milliseconds: no date in seconds is this far out.
constexpr std::int64_t kExpiryMillisecondsFrom = 100000000000;

// A folder of this process's own in the temporary folder, removed with everything in it.
class PrivateCopy {
public:
    PrivateCopy() {
        std::error_code error;
        const fs::path base = fs::temp_directory_path(error);
        if (error) return;
        std::random_device random;
        for (int attempt = 0; attempt < 8 && folder_.empty(); ++attempt) {
            const fs::path candidate = base / ("sorvex-cookies-" + std::to_string(random()));
            if (fs::create_directory(candidate, error) && !error) {
                fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, error);
                folder_ = candidate;
            }
        }
    }
    ~PrivateCopy() {
        std::error_code error;
        if (!folder_.empty()) fs::remove_all(folder_, error);
    }
    PrivateCopy(const PrivateCopy&) = delete;
    PrivateCopy& operator=(const PrivateCopy&) = delete;

    // Copies the database and its write-ahead log (where a running browser's newest
    // cookies are) in; the copy's path, or an error text.
    std::string Take(const fs::path& db, std::string& error) {
        if (folder_.empty()) {
            error = "no private temporary folder";
            return {};
        }
        std::error_code code;
        const auto size = fs::file_size(db, code);
        if (code || !fs::is_regular_file(db, code)) {
            error = "not a plain file";
            return {};
        }
        if (size > kMaxCookieDbBytes) {
            error = "larger than " + std::to_string(kMaxCookieDbBytes >> 20) + " MiB";
            return {};
        }
        const fs::path copy = folder_ / "cookies.db";
        fs::path wal = db;
        wal += "-wal";
        if (fs::is_regular_file(wal, code) && fs::file_size(wal, code) <= kMaxCookieDbBytes) {
            fs::copy_file(wal, folder_ / "cookies.db-wal", code);
        }
        if (!fs::copy_file(db, copy, code) || code) {
            error = "cannot be copied: " + code.message();
            return {};
        }
        return copy.string();
    }

private:
    fs::path folder_;
};

CookieLine LineFor(std::string host, std::string name, std::string path, bool secure, bool httpOnly,
                   std::int64_t expires) {
    CookieLine line;
    line.tailMatch = !host.empty() && host.front() == '.';
    while (!host.empty() && host.front() == '.')
        host.erase(0, 1);
    line.domain = LowerAscii(host);
    line.name = std::move(name);
    line.path = path.empty() ? "/" : std::move(path);
    line.secure = secure;
    line.httpOnly = httpOnly;
    line.expires = expires;
    return line;
}

// A cookie the address would carry, its name fit for a request header.
bool Wanted(const CookieLine& line, const UrlParts& url, std::int64_t now) {
    return !line.domain.empty() && !HasCookieControlBytes(line.name) &&
           CookieMatches(line, url, now);
}

void Keep(ProfileCookies& read, CookieLine line, std::optional<std::string> value,
          const std::string& why) {
    if (value && HasCookieControlBytes(*value)) value.reset();
    if (!value) {
        read.unreadable.push_back(line.name + " (" + (why.empty() ? "control bytes" : why) + ")");
        return;
    }
    line.value = std::move(*value);
    read.cookies.push_back(std::move(line));
}

void ReadFirefox(SqliteDb& db, const UrlParts& url, std::int64_t now, ProfileCookies& read) {
    const auto columns = db.ColumnNames("moz_cookies");
    // Container tabs and private windows keep cookies of their own; an ordinary tab's
    // have no origin attributes.
    std::string sql = "select host, name, value, path, expiry, isSecure, isHttpOnly "
                      "from moz_cookies";
    if (ContainsName(columns, "originAttributes")) sql += " where originAttributes = ''";
    auto st = db.Prepare(sql);
    while (st.Step()) {
        std::int64_t expires = st.ColumnInt64(4);
        if (expires >= kExpiryMillisecondsFrom) expires /= 1000;
        auto line = LineFor(st.ColumnRaw(0), st.ColumnRaw(1), st.ColumnRaw(3), st.ColumnInt(5) != 0,
                            st.ColumnInt(6) != 0, expires);
        // Expiry 0 would read as a session cookie; Firefox means "already expired".
        if (expires <= 0 || !Wanted(line, url, now)) continue;
        Keep(read, std::move(line), st.ColumnRaw(2), {});
    }
}

class CachedKeyringKey final : public ChromiumKeyringKey {
public:
    CachedKeyringKey(BrowserKeyring& keyring, std::string application)
        : keyring_(keyring), application_(std::move(application)) {}
    std::optional<std::string> Password() override {
        if (!asked_) password_ = keyring_.SafeStoragePassword(application_);
        asked_ = true;
        return password_;
    }

private:
    BrowserKeyring& keyring_;
    std::string application_;
    bool asked_ = false;
    std::optional<std::string> password_;
};

void ReadChromium(SqliteDb& db, ProfileBrowser browser, const UrlParts& url, std::int64_t now,
                  BrowserKeyring& keyring, ProfileCookies& read) {
    int version = 0;
    if (ContainsName(db.TableNames(), "meta")) {
        auto meta = db.Prepare("select value from meta where key = 'version'");
        if (meta.Step()) version = meta.ColumnInt(0);
    }
    const auto columns = db.ColumnNames("cookies");
    const char* secure = ContainsName(columns, "is_secure") ? "is_secure" : "secure";
    const char* httpOnly = ContainsName(columns, "is_httponly") ? "is_httponly" : "httponly";
    std::string sql = std::string("select host_key, name, value, encrypted_value, path, "
                                  "expires_utc, ") +
                      secure + ", " + httpOnly + " from cookies";
    // A cookie partitioned under another top-level site is never sent to a page of its own.
    if (ContainsName(columns, "top_frame_site_key")) sql += " where top_frame_site_key = ''";
    CachedKeyringKey key(keyring, browser == ProfileBrowser::Chrome ? "chrome" : "chromium");
    auto st = db.Prepare(sql);
    while (st.Step()) {
        const std::int64_t utc = st.ColumnInt64(5);
        const std::int64_t expires = utc <= 0 ? 0 : utc / 1000000 - kWindowsToUnixSeconds;
        // A date before 1970 is long past, not a session cookie.
        if (utc > 0 && expires <= 0) continue;
        const std::string host = st.ColumnRaw(0);
        auto line = LineFor(host, st.ColumnRaw(1), st.ColumnRaw(4), st.ColumnInt(6) != 0,
                            st.ColumnInt(7) != 0, expires);
        if (!Wanted(line, url, now)) continue;
        auto value = ChromiumCookieValue(st.ColumnRaw(2), st.ColumnRaw(3), host, version, key);
        std::string why = value.why == "keyring"
                              ? (keyring.Reachable() ? "keyring locked or without the password"
                                                     : "kept in the keyring, which this build "
                                                       "cannot reach")
                              : "cannot be decrypted";
        Keep(read, std::move(line), std::move(value.value), why);
    }
}

} // namespace

ProfileCookies ReadProfileCookies(const BrowserProfile& profile, const UrlParts& url,
                                  std::int64_t nowSeconds, BrowserKeyring& keyring) {
    ProfileCookies read;
    PrivateCopy copy;
    const std::string path = copy.Take(profile.cookieDb, read.error);
    if (path.empty()) return read;
    try {
        SqliteDb db;
        db.Open(path);
        if (profile.browser == ProfileBrowser::Firefox) {
            ReadFirefox(db, url, nowSeconds, read);
        } else {
            ReadChromium(db, profile.browser, url, nowSeconds, keyring, read);
        }
    } catch (const DbError& error) {
        read = {};
        read.error = error.what();
    }
    return read;
}

} // namespace sorvex
