// Cookie matching, the browser cookie file and the import rule of browser cookies.
#include "core/net/browser_cookies.h"
#include "core/net/cookie_file.h"
#include "core/net/cookie_line.h"
#include "core/net/cookie_store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace sorvex {
namespace {

TEST(BrowserCookieItems, SplitLikeACommaListWhereBlanksAlsoSeparate) {
    struct Case {
        const char* text;
        std::vector<std::string> items;
    } cases[] = {
        {"a=1; b=2", {"a=1;", "b=2"}},
        {"  a=1 ,b=2,c=3  ", {"a=1", "b=2", "c=3"}},
        {"a=1,", {"a=1", ""}},
        {"\"x y\" z", {"x y", "z"}},
        {"\"say \"\"hi\"\"\",q", {"say \"hi\"", "q"}},
        {"a=1;\tb=2", {"a=1;", "b=2"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitBrowserCookieItems(c.text), c.items) << c.text;
}

CookieLine Cookie(std::string domain, bool tail, std::string path, std::string name,
                  bool secure = false, std::int64_t expires = 0) {
    CookieLine c;
    c.domain = std::move(domain);
    c.tailMatch = tail;
    c.path = std::move(path);
    c.name = std::move(name);
    c.value = "v";
    c.secure = secure;
    c.expires = expires;
    return c;
}

TEST(CookieMatching, DomainPathSecureAndExpiryRules) {
    const auto url = *SplitUrl("http://s.taobao.com/search/list?q=1");
    const std::int64_t now = 1'700'000'000;
    struct Case {
        const char* rule;
        CookieLine cookie;
        bool sent;
    } cases[] = {
        {"host-only, same host", Cookie("s.taobao.com", false, "/", "a"), true},
        {"host-only, parent domain", Cookie("taobao.com", false, "/", "a"), false},
        {"domain cookie of a parent", Cookie("taobao.com", true, "/", "a"), true},
        {"domain cookie of another site", Cookie("xtaobao.com", true, "/", "a"), false},
        {"path prefix at a slash", Cookie("s.taobao.com", false, "/search", "a"), true},
        {"path prefix inside a segment", Cookie("s.taobao.com", false, "/sea", "a"), false},
        {"path below the request", Cookie("s.taobao.com", false, "/search/list/x", "a"), false},
        {"secure", Cookie("s.taobao.com", false, "/", "a", true), false},
        {"expired", Cookie("s.taobao.com", false, "/", "a", false, now - 1), false},
        {"not yet expired", Cookie("s.taobao.com", false, "/", "a", false, now + 60), true},
    };
    for (const auto& c : cases) EXPECT_EQ(CookieMatches(c.cookie, url, now), c.sent) << c.rule;
}

TEST(CookieFile, GivesTheCookiesABrowserWouldSendWithinTheBuffer) {
    test::TempDir dir;
    dir.WriteFile("cookies.txt",
                  "# Netscape HTTP Cookie File\n"
                  ".taobao.com\tTRUE\t/\tFALSE\t0\tcna\tabc\r\n"
                  "#HttpOnly_.taobao.com\tTRUE\t/\tFALSE\t0\t_tb_token_\txyz\n"
                  "s.taobao.com\tFALSE\t/search\tFALSE\t0\tlast\tq\n"
                  "www.tmall.com\tFALSE\t/\tFALSE\t0\tother\t1\n"
                  ".taobao.com\tTRUE\t/\tTRUE\t0\tsecure\t1\n"
                  "malformed line\n");
    CookieFileBrowserCookies browser(dir.file("cookies.txt"));
    const std::string expected = "last=q; _tb_token_=xyz; cna=abc";
    EXPECT_EQ(browser.ReadBrowserCookies("http://s.taobao.com/search?q=x", 2049), expected);
    // The string and its NUL must fit.
    EXPECT_EQ(browser.ReadBrowserCookies("http://s.taobao.com/search", expected.size() + 1),
              expected);
    EXPECT_EQ(browser.ReadBrowserCookies("http://s.taobao.com/search", expected.size()),
              std::nullopt);
    EXPECT_EQ(browser.ReadBrowserCookies("http://www.jd.com/", 2049), std::nullopt);

    CookieFileBrowserCookies missing(dir.file("none.txt"));
    EXPECT_EQ(missing.ReadBrowserCookies("http://s.taobao.com/", 2049), std::nullopt);
}

// A setting that names something other than a file (a folder, a device that never ends)
// is no cookie file: read as one, /dev/zero would hold up the first page for good.
TEST(CookieFile, OnlyAPlainFileIsACookieFile) {
    test::TempDir dir;
    for (const std::string& path : {dir.path(), std::string("/dev/zero")}) {
        CookieFileBrowserCookies browser(path);
        EXPECT_FALSE(browser.SourcePresent()) << path;
        EXPECT_EQ(browser.ReadBrowserCookies("http://s.taobao.com/search", 2049), std::nullopt)
            << path;
    }
}

// A cookie read from a file is written back as a line that reads as the same cookie; a
// domain that could not be written so is not a cookie at all.
TEST(CookieFile, EveryCookieReadWritesBackAsItself) {
    const auto cookies = ParseCookieText(".taobao.com\tTRUE\t/\tFALSE\t0\tcna\tabc\n"
                                         "#HttpOnly_s.taobao.com\tFALSE\t/a\tTRUE\t99\tt\t\n"
                                         ".#HttpOnly_127.0.0.1\tFALSE\t/\tFALSE\t0\tn\t1\n"
                                         ".#x\tTRUE\t/\tFALSE\t0\tn\t1\n"
                                         "..\tFALSE\t/\tFALSE\t0\tn\t1\n"
                                         "..a.example\tFALSE\t/\tFALSE\t0\tn\t1\n");
    ASSERT_EQ(cookies.size(), 3u);
    for (const auto& cookie : cookies) {
        const auto again = ParseCookieLine(cookie.ToNetscapeLine());
        ASSERT_TRUE(again.has_value()) << cookie.ToNetscapeLine();
        EXPECT_EQ(again->ToNetscapeLine(), cookie.ToNetscapeLine());
        EXPECT_EQ(again->httpOnly, cookie.httpOnly);
        EXPECT_EQ(again->domain, cookie.domain);
    }
}

class FixedBrowser final : public BrowserCookies {
public:
    explicit FixedBrowser(std::string text) : text_(std::move(text)) {}
    std::optional<std::string> ReadBrowserCookies(std::string_view, std::size_t size) override {
        ++reads;
        if (text_.size() + 1 > size) return std::nullopt;
        return text_;
    }
    int reads = 0;

private:
    std::string text_;
};

TEST(ImportBrowserCookies, AddsItemsAsCookiesOfTheAddressAndKeepsTheFirstOfAName) {
    CookieStore store;
    FixedBrowser browser("t=1; cna=2; t=3; junk");
    const std::string url = "http://s.taobao.com/search/list?q=1";
    EXPECT_TRUE(ImportBrowserCookies(store, browser, url, 2049));
    const auto cookies = store.Cookies();
    ASSERT_EQ(cookies.size(), 2u);
    for (const auto& c : cookies) {
        EXPECT_EQ(c.domain, "s.taobao.com");
        EXPECT_FALSE(c.tailMatch);
        EXPECT_EQ(c.path, "/search");
        EXPECT_EQ(c.value, c.name == "t" ? "1" : "2");
    }
    // Held now: the browser is not asked again.
    EXPECT_FALSE(ImportBrowserCookies(store, browser, url, 2049));
    EXPECT_EQ(browser.reads, 1);
    store.Clear();
    EXPECT_TRUE(store.Cookies().empty());
}

// What a browser hands over is outside input too: an item with a control byte (here a CR
// kept by quotes, and a DEL) is not stored, so it never reaches a request.
TEST(ImportBrowserCookies, SkipsItemsWithControlBytes) {
    CookieStore store;
    FixedBrowser browser("t=1; \"q=x\ry\"; d=a\177b; \"n\x01=2\"");
    EXPECT_TRUE(ImportBrowserCookies(store, browser, "http://s.taobao.com/search", 2049));
    const auto cookies = store.Cookies();
    ASSERT_EQ(cookies.size(), 1u);
    EXPECT_EQ(cookies[0].name, "t");
    EXPECT_EQ(store.CookieHeaderFor("http://s.taobao.com/search"), "t=1");
}

} // namespace
} // namespace sorvex
