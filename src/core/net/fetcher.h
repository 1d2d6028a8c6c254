// Fetches web pages as text for the search run and the web panels. Failures are never
// raised or shown: an empty text, or false.
#pragma once

#include "core/net/cookie_store.h"
#include "core/net/http_transfer.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex {

class BrowserCookies;
class RunHost;
struct Settings;

// Search fetches present themselves as the user's browser; the 37-character token in the
// middle is a fixed text of this program.
inline constexpr std::string_view kBrowserUserAgent =
    "Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.1; Trident/4.0; "
    "SVX4R7Q2M9K1T8B6N3W5Y0C7H2J9D4F6G1L8P"
    "; SLCC2; .NET CLR 2.0.50727; .NET CLR 3.5.30729; .NET CLR 3.0.30729; Media Center PC 6.0)";
inline constexpr std::string_view kPlainUserAgent =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727; .NET CLR "
    "1.1.4322)";
inline constexpr std::string_view kCheckUserAgent = "InetURL:/1.0";

// Browser cookie strings must fit these buffers (NUL included) to be imported.
inline constexpr std::size_t kPageCookieBuffer = 2049;
inline constexpr std::size_t kTextCookieBuffer = 3049;

struct FetcherOptions {
    std::string searchHost = "s.taobao.com"; // host[:port]; its bare name is the Referer
    // The marketplace's other hosts (host[:port] or an address: the home page's, the goods
    // pages'); with searchHost they are where result pages, the home page and the bucket
    // sync page may be redirected to (MarketHostAccepts).
    std::vector<std::string> marketHosts;
    std::string caFile;                      // extra CA certificates
    std::string sourceAddress;               // the local address requests leave from
    int readTimeoutMs = 3000;                // search fetches
    int connectTimeoutMs = 10000;
    int checkTimeoutMs = 10000;               // UrlAnswers
    int requestTimeoutMs = kRequestTimeoutMs; // any request, start to end
    std::size_t maxBodyBytes = kMaxBodyBytes; // decoded; a larger body fails the fetch

    static FetcherOptions FromSettings(const Settings& settings);
};

class Fetcher {
public:
    Fetcher(RunHost& host, BrowserCookies& browser, FetcherOptions options);

    // The store every result-page fetch uses; the search run empties it at its start.
    CookieStore& SharedCookies() { return shared_; }

    // A result page: shared cookies (browser cookies imported when the store has none for
    // the address), browser headers, redirects (only to the marketplace's hosts: any other
    // fails the page), gzip/deflate. Stops at the first NUL byte; every line ends with CR LF.
    std::string FetchPage(std::string_view url);
    // Why the last FetchPage or FetchText gave nothing ("" when it gave a page), for the log.
    const std::string& PageFailure() const { return pageFailure_; }
    // The host a redirect of the last FetchPage or FetchText led to, off the marketplace,
    // where it was not followed; "" when none did.
    const std::string& OffMarketHost() const { return offMarketHost_; }

    // The home-page visit: like FetchPage with a private cookie store; NUL bytes become
    // 0x14 and the body is otherwise as received.
    std::string FetchText(std::string_view url, std::string_view referer);

    // Small downloads of the web panels: three tries, no cookies. An "https" address is
    // fetched once, without redirects; each 4096-byte block of it is cut at its first NUL.
    std::string FetchWithRetry(std::string_view url, std::string_view userAgent, int readTimeoutMs);

    // A file of the updater as raw bytes: no cookies, redirects followed, https verified
    // (the extra CA file included). Nothing on any failure or a status of 400 or more.
    // The size cap and the whole-request limit default to a page's; a download of known
    // size passes its own (0 ms: only the idle limit).
    std::optional<std::string> FetchBytes(std::string_view url, int readTimeoutMs,
                                          std::size_t maxBytes = kMaxBodyBytes,
                                          int totalTimeoutMs = kRequestTimeoutMs);

    // True when the address answers 200 or 302 (redirects are not followed). An address
    // without "http://" in it, and not starting with "https://", gets "http://" in front.
    bool UrlAnswers(std::string_view url);

private:
    std::string SearchHostName() const;
    // Whether a redirect to url stays on the marketplace.
    bool OnMarket(const std::string& url) const;
    // The request's failure: pageFailure_ and offMarketHost_.
    void NoteFailure(const HttpResponse& response);

    RunHost& host_;
    BrowserCookies& browser_;
    FetcherOptions options_;
    CookieStore shared_;
    std::string pageFailure_;
    std::string offMarketHost_;
};

// Whether host (lower case, without its port) is one of the marketplace's: one of
// marketHosts (each host[:port] or an http(s) address; its host name counts), or a host of
// the site one of them belongs to: "login.taobao.com" for "s.taobao.com" (the name less
// its first label, when two labels or more are left), any host under "taobao.com" for
// "taobao.com". An IP address or a one-label name ("localhost") counts only as itself.
bool MarketHostAccepts(const std::vector<std::string>& marketHosts, std::string_view host);

} // namespace sorvex
