// Browser cookies read straight from Firefox and Chromium-family profiles that the tests
// make themselves: where the profiles are found, how the values are decrypted, which
// profile a read takes, and what it says about values it could not read.
#include "core/net/browser_keyring.h"
#include "core/net/browser_profiles.h"
#include "core/net/chromium_cookie_crypt.h"
#include "core/net/profile_browser_cookies.h"
#include "core/store/sqlite_db.h"
#include "support/browser_profile_maker.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace sorvex {
namespace {

using test::Cookie;
using test::FakeHome;
using test::ProfileCookie;
using Stored = ProfileCookie::Stored;

constexpr const char* kUrl = "http://s.taobao.com/search?q=1";

std::string Hex(const std::string& bytes) {
    std::string text;
    char digits[3];
    for (unsigned char c : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", c);
        text += digits;
    }
    return text;
}

class FixedKeyring final : public BrowserKeyring {
public:
    explicit FixedKeyring(std::optional<std::string> password) : password_(std::move(password)) {}
    std::optional<std::string> SafeStoragePassword(std::string_view application) override {
        asked.emplace_back(application);
        return password_;
    }
    std::vector<std::string> asked;

private:
    std::optional<std::string> password_;
};

class FixedKey final : public ChromiumKeyringKey {
public:
    explicit FixedKey(std::optional<std::string> password) : password_(std::move(password)) {}
    std::optional<std::string> Password() override { return password_; }

private:
    std::optional<std::string> password_;
};

ProfileHome HomeOf(const FakeHome& home) {
    return {home.home(), home.config()};
}

ProfileBrowserCookies Reader(const FakeHome& home, CookieSource source,
                             std::optional<std::string> keyring = std::nullopt,
                             std::string cookieFile = "") {
    return ProfileBrowserCookies(source, HomeOf(home), std::move(cookieFile),
                                 std::make_unique<FixedKeyring>(std::move(keyring)));
}

// The key every Chromium-family browser on Linux derives from its fallback password.
TEST(ChromiumCookieCrypt, TheFallbackKeyIsTheBrowsersOwn) {
    EXPECT_EQ(Hex(ChromiumCookieKey(kChromiumFallbackPassword)),
              "fd621fe5a2b402539dfa147ca9272778");
}

TEST(ChromiumCookieCrypt, ValuesAreReadAsTheBrowserStoredThem) {
    const std::string host = ".taobao.com";
    const std::string hash = [&] {
        // The v24 prefix: the SHA-256 of the host key, taken from a value encrypted with it.
        const auto plain =
            ChromiumDecrypt(ChromiumCookieKey("peanuts"),
                            test::ChromiumEncrypted("peanuts", std::string(32, 'h') + "x"));
        return plain ? plain->substr(0, 32) : std::string();
    }();
    ASSERT_EQ(hash, std::string(32, 'h'));
    struct Case {
        const char* rule;
        std::string plainValue;
        std::string encrypted;
        int version;
        std::optional<std::string> keyring;
        std::optional<std::string> value;
        std::string why;
    } cases[] = {
        {"a plain value is taken as it is", "abc", "", 24, std::nullopt, "abc", ""},
        {"v10 before hashed values", "", "v10" + test::ChromiumEncrypted("peanuts", "abc"), 23,
         std::nullopt, "abc", ""},
        {"an empty value decrypts to empty", "", "v10" + test::ChromiumEncrypted("peanuts", ""), 23,
         std::nullopt, "", ""},
        {"v11 with the keyring's password", "", "v11" + test::ChromiumEncrypted("s3cret", "abc"),
         23, "s3cret", "abc", ""},
        {"v11 without a keyring is unread", "", "v11" + test::ChromiumEncrypted("s3cret", "abc"),
         23, std::nullopt, std::nullopt, "keyring"},
        {"v11 under another password is unread", "",
         "v11" + test::ChromiumEncrypted("s3cret", std::string(40, 'a')), 23, "other", std::nullopt,
         "decryption"},
        {"an unknown version prefix is unread", "",
         "v12" + test::ChromiumEncrypted("peanuts", "abc"), 23, std::nullopt, std::nullopt,
         "decryption"},
        {"a cut ciphertext is unread", "",
         ("v10" + test::ChromiumEncrypted("peanuts", "abcdefghijklmnopq")).substr(0, 20), 23,
         std::nullopt, std::nullopt, "decryption"},
    };
    for (const auto& c : cases) {
        FixedKey key(c.keyring);
        const auto got = ChromiumCookieValue(c.plainValue, c.encrypted, host, c.version, key);
        EXPECT_EQ(got.value, c.value) << c.rule;
        EXPECT_EQ(got.why, c.why) << c.rule;
    }
}

TEST(ChromiumCookieCrypt, HashedValuesMustCarryTheirOwnHostsHash) {
    FakeHome home;
    // The maker prefixes each value with the hash of its host, as version 24 does.
    home.AddChromiumProfile("chromium", "Default",
                            {Cookie(".taobao.com", "good", "yes", Stored::V10)}, 24);
    auto reader = Reader(home, CookieSource::Chromium);
    EXPECT_EQ(reader.ReadBrowserCookies(kUrl, 2049), "good=yes");

    FixedKey none(std::nullopt);
    const auto moved = ChromiumCookieValue(
        "", "v10" + test::ChromiumEncrypted("peanuts", std::string(32, 'z') + "yes"), ".taobao.com",
        24, none);
    EXPECT_EQ(moved.value, std::nullopt) << "a value whose prefix is not its host's hash";
    const auto older = ChromiumCookieValue("", "v10" + test::ChromiumEncrypted("peanuts", "yes"),
                                           ".taobao.com", 23, none);
    EXPECT_EQ(older.value, "yes") << "no prefix to strip before version 24";
}

TEST(BrowserProfiles, FoundInTheOrderTheBrowserStartsWith) {
    FakeHome home;
    home.AddFirefoxProfile("a.first", {});
    home.AddFirefoxProfile("b.marked", {}, true);
    home.AddFirefoxProfile("c.installed", {});
    std::filesystem::create_directories(home.home() + ".mozilla/firefox/d.nocookies");
    {
        std::ofstream ini(home.home() + ".mozilla/firefox/profiles.ini", std::ios::app);
        ini << "[Profile9]\nPath=d.nocookies\nIsRelative=1\n\n"
               "[Install4F96D1932A9F858E]\nDefault=c.installed\nLocked=1\n";
    }
    std::vector<std::string> names;
    for (const auto& p : FindProfiles(ProfileBrowser::Firefox, HomeOf(home)))
        names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"c.installed", "b.marked", "a.first"}));

    home.AddChromiumProfile("chromium", "Profile 10", {});
    home.AddChromiumProfile("chromium", "Profile 2", {}, 24, "", false);
    home.AddChromiumProfile("chromium", "Default", {});
    names.clear();
    for (const auto& p : FindProfiles(ProfileBrowser::Chromium, HomeOf(home)))
        names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Default", "Profile 2", "Profile 10"}));
    EXPECT_TRUE(FindProfiles(ProfileBrowser::Chrome, HomeOf(home)).empty());
    EXPECT_TRUE(FindProfiles(ProfileBrowser::Firefox, ProfileHome{}).empty())
        << "no HOME: nothing is looked for in the working folder";
}

TEST(BrowserProfiles, TheEnvironmentNamesTheHomeAndConfigurationFolders) {
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    } saved[] = {{"HOME", {}}, {"XDG_CONFIG_HOME", {}}};
    for (auto& s : saved)
        if (const char* v = std::getenv(s.name)) s.value = v;
    FakeHome home;
    setenv("HOME", "/home/seller", 1);
    setenv("XDG_CONFIG_HOME", (home.home() + "elsewhere").c_str(), 1);
    const auto where = ProfileHome::FromEnvironment();
    EXPECT_EQ(where.home, "/home/seller");
    EXPECT_EQ(where.configHome, home.home() + "elsewhere");
    setenv("XDG_CONFIG_HOME", "relative/dir", 1);
    EXPECT_EQ(ProfileHome::FromEnvironment().configHome, "/home/seller/.config")
        << "a relative XDG_CONFIG_HOME is ignored";
    for (const auto& s : saved) {
        if (s.value)
            setenv(s.name, s.value->c_str(), 1);
        else
            unsetenv(s.name);
    }
}

TEST(ProfileCookies, AFirefoxProfileGivesWhatTheBrowserWouldSend) {
    FakeHome home;
    auto secure = Cookie(".taobao.com", "sec", "secure");
    secure.secure = true;
    auto expired = Cookie(".taobao.com", "old", "expired");
    expired.expires = 1'600'000'000;
    auto container = Cookie(".taobao.com", "box", "container");
    container.originAttributes = "^userContextId=2";
    home.AddFirefoxProfile("x.default-release",
                           {
                               Cookie(".taobao.com", "cna", "domain1"),
                               Cookie("s.taobao.com", "t", "hostonly"),
                               Cookie("www.taobao.com", "other", "otherhost"),
                               secure,
                               expired,
                               container,
                               Cookie(".jd.com", "jd", "elsewhere"),
                           },
                           true);
    auto reader = Reader(home, CookieSource::Firefox);
    EXPECT_TRUE(reader.SourcePresent());
    const auto header = reader.ReadBrowserCookies(kUrl, 2049);
    // In the order libcurl sends them: the longer domain first.
    EXPECT_EQ(header, "t=hostonly; cna=domain1");
    EXPECT_EQ(reader.ReadProblems(), "");
    EXPECT_EQ(reader.ReadBrowserCookies(kUrl, header->size()), std::nullopt)
        << "no room for the terminating NUL";
}

// Newer Firefox versions keep the expiry in milliseconds.
TEST(ProfileCookies, FirefoxExpiryInSecondsOrMilliseconds) {
    FakeHome home;
    home.AddFirefoxProfile("x.default", {}, true);
    SqliteDb db;
    db.Open(home.home() + ".mozilla/firefox/x.default/cookies.sqlite");
    db.Exec("insert into moz_cookies (name, value, host, path, expiry, isSecure, isHttpOnly) "
            "values ('secs', '1', '.taobao.com', '/', 4102444800, 0, 0),"
            "('millis', '2', '.taobao.com', '/', 4102444800000, 0, 0),"
            "('pastmillis', '3', '.taobao.com', '/', 1600000000000, 0, 0),"
            "('pastsecs', '4', '.taobao.com', '/', 1600000000, 0, 0),"
            "('zero', '5', '.taobao.com', '/', 0, 0, 0)");
    db.Close();
    auto reader = Reader(home, CookieSource::Firefox);
    EXPECT_EQ(reader.ReadBrowserCookies(kUrl, 2049), "millis=2; secs=1");
}

TEST(ProfileCookies, ARunningFirefoxsNewestCookiesAreReadFromACopy) {
    FakeHome home;
    home.AddFirefoxProfile("x.default", {Cookie(".taobao.com", "cna", "old")}, true);
    // The browser holds the file for itself and keeps its newest writes in the log.
    SqliteDb browser;
    browser.Open(home.home() + ".mozilla/firefox/x.default/cookies.sqlite");
    browser.Exec("PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=WAL;"
                 "insert into moz_cookies (name, value, host, path, expiry, isSecure, isHttpOnly)"
                 " values ('session', 'fresh', 's.taobao.com', '/', 4102444800, 0, 1)");
    auto reader = Reader(home, CookieSource::Firefox);
    EXPECT_EQ(reader.ReadBrowserCookies(kUrl, 2049), "session=fresh; cna=old");
    // The browser's file is untouched and still its own.
    browser.Exec("insert into moz_cookies (name, value, host, path, expiry, isSecure, "
                 "isHttpOnly) values ('later', '1', 's.taobao.com', '/', 4102444800, 0, 0)");
}

TEST(ProfileCookies, AChromiumProfileSaysWhichValuesItCouldNotRead) {
    FakeHome home;
    auto partitioned = Cookie(".taobao.com", "part", "x", Stored::V10);
    partitioned.topFrameSiteKey = "https://other.example";
    home.AddChromiumProfile("chromium", "Default",
                            {
                                Cookie(".taobao.com", "cna", "fallback", Stored::V10),
                                Cookie("s.taobao.com", "plain", "clear"),
                                Cookie(".taobao.com", "_tb_token_", "locked", Stored::V11),
                                partitioned,
                            },
                            24, "keyring-pass");
    auto locked = Reader(home, CookieSource::Chromium);
    EXPECT_EQ(locked.ReadBrowserCookies(kUrl, 2049), "plain=clear; cna=fallback");
    const auto problems = locked.ReadProblems();
    EXPECT_NE(problems.find("Chromium profile \"Default\""), std::string::npos) << problems;
    EXPECT_NE(problems.find("1 cookie value(s) for s.taobao.com could not be read: _tb_token_ ("),
              std::string::npos)
        << problems;
    EXPECT_EQ(problems.find("locked\""), std::string::npos) << "never a value: " << problems;

    auto unlocked = ProfileBrowserCookies(CookieSource::Chromium, HomeOf(home), "",
                                          std::make_unique<FixedKeyring>("keyring-pass"));
    EXPECT_EQ(unlocked.ReadBrowserCookies(kUrl, 2049),
              "plain=clear; _tb_token_=locked; cna=fallback");
    EXPECT_EQ(unlocked.ReadProblems(), "");
}

TEST(ProfileCookies, ChromeAsksTheKeyringForItsOwnEntry) {
    FakeHome home;
    home.AddChromiumProfile("google-chrome", "Default",
                            {Cookie(".taobao.com", "k", "v", Stored::V11),
                             Cookie(".taobao.com", "k2", "v2", Stored::V11)},
                            24, "chrome-pass");
    auto keyring = std::make_unique<FixedKeyring>("chrome-pass");
    auto* asked = &keyring->asked;
    ProfileBrowserCookies reader(CookieSource::Chrome, HomeOf(home), "", std::move(keyring));
    EXPECT_EQ(reader.ReadBrowserCookies(kUrl, 2049), "k2=v2; k=v");
    EXPECT_EQ(*asked, std::vector<std::string>{"chrome"}) << "once a read, under its own name";
}

TEST(ProfileCookies, TheSourceDecidesWhichProfileOrFileIsRead) {
    FakeHome home;
    test::TempDir program;
    program.WriteFile("cookies.txt", ".taobao.com\tTRUE\t/\tFALSE\t0\tfrom\tfile\n");
    const std::string file = program.file("cookies.txt");
    // Firefox first, but this one has nothing for the marketplace.
    home.AddFirefoxProfile("x.default", {Cookie(".jd.com", "from", "firefox-elsewhere")}, true);
    home.AddChromiumProfile("chromium", "Default",
                            {Cookie(".taobao.com", "from", "chromium", Stored::V10)});
    home.AddChromiumProfile("google-chrome", "Default",
                            {Cookie(".taobao.com", "from", "chrome", Stored::V10)});
    struct Case {
        const char* rule;
        CookieSource source;
        std::optional<std::string> header;
    } cases[] = {
        {"auto takes the first profile holding the site's cookies", CookieSource::Auto,
         "from=chromium"},
        {"a browser named is the only one read", CookieSource::Chrome, "from=chrome"},
        {"a browser without the site's cookies gives none, not the file", CookieSource::Firefox,
         std::nullopt},
        {"file reads the file only", CookieSource::File, "from=file"},
    };
    for (const auto& c : cases) {
        auto reader = Reader(home, c.source, std::nullopt, file);
        EXPECT_EQ(reader.ReadBrowserCookies(kUrl, 2049), c.header) << c.rule;
    }

    FakeHome empty;
    auto fallback = Reader(empty, CookieSource::Auto, std::nullopt, file);
    EXPECT_EQ(fallback.ReadBrowserCookies(kUrl, 2049), "from=file")
        << "auto falls back on the file when no profile holds the site's cookies";
    EXPECT_FALSE(Reader(empty, CookieSource::Firefox, std::nullopt, file).SourcePresent());
    EXPECT_TRUE(Reader(empty, CookieSource::Auto, std::nullopt, file).SourcePresent());
    EXPECT_FALSE(
        Reader(empty, CookieSource::Auto, std::nullopt, program.file("none.txt")).SourcePresent());
}

TEST(ProfileCookies, AProfileThatCannotBeReadIsReportedAndPassedOver) {
    FakeHome home;
    home.AddFirefoxProfile("x.default", {}, true);
    const std::string db = home.home() + ".mozilla/firefox/x.default/cookies.sqlite";
    std::filesystem::remove(db);
    std::ofstream(db) << std::string(4096, 'G'); // not a database at all
    home.AddChromiumProfile("chromium", "Default", {Cookie(".taobao.com", "ok", "1")});
    auto reader = Reader(home, CookieSource::Auto);
    EXPECT_EQ(reader.ReadBrowserCookies(kUrl, 2049), "ok=1");
    EXPECT_NE(reader.ReadProblems().find("Firefox profile \"x.default\": cookies not read: "),
              std::string::npos)
        << reader.ReadProblems();
}

TEST(ProfileCookies, SourceNamesAreTheSettingsWords) {
    EXPECT_EQ(CookieSourceFromName("auto"), CookieSource::Auto);
    EXPECT_EQ(CookieSourceFromName("Firefox"), CookieSource::Firefox);
    EXPECT_EQ(CookieSourceFromName("CHROMIUM"), CookieSource::Chromium);
    EXPECT_EQ(CookieSourceFromName("chrome"), CookieSource::Chrome);
    EXPECT_EQ(CookieSourceFromName("file"), CookieSource::File);
    EXPECT_EQ(CookieSourceFromName("ie"), std::nullopt);
    EXPECT_EQ(CookieSourceFromName(""), std::nullopt);
}

} // namespace
} // namespace sorvex
