/*
 * Builds an HttpRequest for each kind of fetch, hands it to PerformRequest, and turns the response
 * into text or bytes. Result pages and the home-page visit send browser-like headers, import
 * browser cookies first, and follow only the redirects that OnMarket approves. NoteFailure records
 * why such a fetch failed in pageFailure_ and offMarketHost_, and both fetches clear these at
 * their start. MarketHostAccepts decides market membership from the configured hosts plus the
 * search host. The panel, updater and check fetches use plain agents and no cookies.
 */
#include "core/net/fetcher.h"

#include "core/net/body_text.h"
#include "core/net/browser_cookies.h"
#include "core/net/http_transfer.h"
#include "core/platform/settings.h"
#include "core/net/url_parts.h"
#include "core/support/gbk.h"
#include "core/support/run_host.h"
#include "core/support/text.h"

namespace sorvex {
namespace {

// The number of attempts a plain-http FetchWithRetry makes.
constexpr int kRetryTries = 3;
constexpr std::size_t kBlockSize = 4096;

// Pins the browser agent's length to its fixed prefix, 37 characters for the token, and its fixed
// suffix, so an edit that changes the token's length fails to compile.
static_assert(
    kBrowserUserAgent.size() ==
    std::string_view("Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.1; Trident/4.0; ").size() +
        37 +
        std::string_view("; SLCC2; .NET CLR 2.0.50727; .NET CLR 3.5.30729; .NET CLR "
                         "3.0.30729; Media Center PC 6.0)")
            .size());

// A request as the embedded browser sends it: its agent, headers, encodings and limits.
HttpRequest BrowserRequest(const FetcherOptions& options, std::string url, std::string referer) {
    HttpRequest request;
    request.url = std::move(url);
    request.userAgent = kBrowserUserAgent;
    request.referer = std::move(referer);
    request.headers = {"Accept: */*"};
    request.acceptEncoding = "gzip, deflate";
    request.readTimeoutMs = options.readTimeoutMs;
    request.connectTimeoutMs = options.connectTimeoutMs;
    request.totalTimeoutMs = options.requestTimeoutMs;
    request.maxBodyBytes = options.maxBodyBytes;
    request.caFile = options.caFile;
    request.sourceAddress = options.sourceAddress;
    return request;
}

// A failed page in the words of the outcome's list: what the log says about it.
std::string FailureReason(const HttpResponse& response, const std::string& offMarketHost) {
    // The checks run from the most specific cause down. A refused redirect leaves a 3xx status and
    // no error text, so without the first test it would read "transfer failed".
    if (!offMarketHost.empty()) return "redirected off the marketplace to " + offMarketHost;
    if (response.stopped) return "stopped";
    if (response.timedOut) return "no answer within the time limits";
    if (response.tooLarge) return "body over the size cap";
    if (response.status >= 400) return "HTTP status " + std::to_string(response.status);
    return response.error.empty() ? "transfer failed" : response.error;
}

// The host name of host[:port], "[v6]:port" or an http(s) address, lower case.
std::string HostName(std::string_view text) {
    // Full addresses go through SplitUrl; one it cannot parse gives "", which the caller skips.
    if (text.find("://") != std::string_view::npos) {
        const auto parts = SplitUrl(text);
        return parts ? parts->host : std::string();
    }
    // Bracketed IPv6 keeps its brackets: "[::1]:8080" gives "[::1]". When no ']' is found, the
    // whole text is kept.
    if (text.size() > 1 && text.front() == '[') {
        const auto close = text.find(']');
        return LowerAscii(
            text.substr(0, close == std::string_view::npos ? text.size() : close + 1));
    }
    // "Item.Taobao.com:443" gives "item.taobao.com".
    return LowerAscii(text.substr(0, text.find(':')));
}

// Bracketed names and names made only of digits and dots count as addresses, which are matched
// only exactly.
bool IsAddress(std::string_view name) {
    if (name.empty() || name.front() == '[') return true;
    return name.find_first_not_of("0123456789.") == std::string_view::npos;
}

} // namespace

bool MarketHostAccepts(const std::vector<std::string>& marketHosts, std::string_view host) {
    // The host is lowered so matching ignores case; an empty host matches nothing.
    const std::string wanted = LowerAscii(host);
    if (wanted.empty()) return false;
    for (const auto& entry : marketHosts) {
        const std::string name = HostName(entry);
        if (name.empty()) continue;
        if (wanted == name) return true;
        if (IsAddress(name)) continue;
        // The site: the name less its first label while two labels or more are left.
        std::string_view site = name;
        const auto dot = site.find('.');
        if (dot == std::string_view::npos) continue; // "localhost": itself only
        // "s.taobao.com" gives the site "taobao.com". "taobao.com" has a single dot and stays
        // itself.
        if (site.find('.', dot + 1) != std::string_view::npos) site.remove_prefix(dot + 1);
        if (wanted == site) return true;
        // The suffix must follow a '.', so "a.taobao.com" matches "taobao.com" but "nottaobao.com"
        // does not.
        if (wanted.size() > site.size() &&
            std::string_view(wanted).substr(wanted.size() - site.size()) == site &&
            wanted[wanted.size() - site.size() - 1] == '.') {
            return true;
        }
    }
    return false;
}

FetcherOptions FetcherOptions::FromSettings(const Settings& settings) {
    FetcherOptions options;
    options.searchHost = settings.SearchHost;
    // searchHost is not listed here; OnMarket adds it on every check.
    options.marketHosts = {settings.HomeUrl, settings.ItemHost};
    options.caFile = settings.CaFilePath();
    options.sourceAddress = settings.SourceAddress;
    return options;
}

Fetcher::Fetcher(RunHost& host, BrowserCookies& browser, FetcherOptions options)
    : host_(host), browser_(browser), options_(std::move(options)) {}

std::string Fetcher::SearchHostName() const {
    std::string_view host = options_.searchHost;
    // Unlike HostName, this keeps case and never parses "://". "s.taobao.com:8080" gives
    // "s.taobao.com", which FetchPage sends as a bare-host Referer.
    if (host.size() > 1 && host.front() == '[') {
        const auto close = host.find(']');
        return std::string(
            host.substr(0, close == std::string_view::npos ? host.size() : close + 1));
    }
    return std::string(host.substr(0, host.find(':')));
}

bool Fetcher::OnMarket(const std::string& url) const {
    const auto parts = SplitUrl(url);
    if (!parts) return false;
    // The list is copied so searchHost can join it without changing options_.
    std::vector<std::string> hosts = options_.marketHosts;
    hosts.push_back(options_.searchHost);
    return MarketHostAccepts(hosts, parts->host);
}

void Fetcher::NoteFailure(const HttpResponse& response) {
    // Cleared first, so a failure without a redirect does not report the host of an earlier one.
    offMarketHost_.clear();
    if (!response.refusedRedirect.empty()) {
        const auto parts = SplitUrl(response.refusedRedirect);
        // A Location that SplitUrl cannot parse is reported whole.
        offMarketHost_ = parts ? parts->host : response.refusedRedirect;
    }
    pageFailure_ = FailureReason(response, offMarketHost_);
}

std::string Fetcher::FetchPage(std::string_view url) {
    // Cleared before the empty check, so an empty address also leaves both reports at "".
    pageFailure_.clear();
    offMarketHost_.clear();
    if (url.empty()) return {};
    const std::string address(url);
    ImportBrowserCookies(shared_, browser_, address, kPageCookieBuffer);

    HttpRequest request = BrowserRequest(options_, address, SearchHostName());
    request.cookieShare = shared_.share();
    request.redirectAllowed = [this](const std::string& to) { return OnMarket(to); };

    // Pumping before and after the call keeps the host responsive around it; PerformRequest itself
    // pumps every 10 ms while it waits.
    host_.pump();
    auto response = PerformRequest(request, host_);
    host_.pump();
    if (!response.ok) {
        NoteFailure(response);
        return {};
    }
    // The charset named in Content-Type selects how ResultPageText decodes the body.
    return ResultPageText(response.body, CharsetFromContentType(response.contentType));
}

std::string Fetcher::FetchText(std::string_view url, std::string_view referer) {
    pageFailure_.clear();
    offMarketHost_.clear();
    if (url.empty()) return {};
    const std::string address(url);
    // The private store is destroyed on return, so cookies from this visit never reach the shared
    // store.
    CookieStore privateStore;
    ImportBrowserCookies(privateStore, browser_, address, kTextCookieBuffer);

    HttpRequest request = BrowserRequest(options_, address, std::string(referer));
    request.cookieShare = privateStore.share();
    request.redirectAllowed = [this](const std::string& to) { return OnMarket(to); };

    auto response = PerformRequest(request, host_);
    if (!response.ok) {
        NoteFailure(response);
        return {};
    }
    // The body keeps its length but holds no NUL byte afterwards.
    for (auto& byte : response.body) {
        if (byte == '\0') byte = '\x14';
    }
    return BodyToText(response.body, response.contentType);
}

std::string Fetcher::FetchWithRetry(std::string_view url, std::string_view userAgent,
                                    int readTimeoutMs) {
    std::string address(url);
    HttpRequest request;
    // An empty agent falls back to the plain agent.
    request.userAgent = userAgent.empty() ? std::string(kPlainUserAgent) : std::string(userAgent);
    request.readTimeoutMs = readTimeoutMs;
    request.connectTimeoutMs = options_.connectTimeoutMs;
    request.totalTimeoutMs = options_.requestTimeoutMs;
    request.maxBodyBytes = options_.maxBodyBytes;
    request.caFile = options_.caFile;

    if (LowerAscii(address.substr(0, 5)) == "https") {
        // One plain fetch as the system's Internet functions make it: any status's body.
        request.url = address;
        request.followRedirects = false;
        request.failOnHttpError = false;
        auto response = PerformRequest(request, host_);
        // failOnHttpError is off, so a body with any status is kept; only transport failures
        // return "".
        if (!response.ok) return {};
        std::string kept;
        // A 10000-byte body is read as blocks of 4096, 4096 and 1808 bytes. A NUL drops the rest
        // of its own block but not the blocks after it.
        for (std::size_t at = 0; at < response.body.size(); at += kBlockSize) {
            const auto block = std::string_view(response.body).substr(at, kBlockSize);
            kept += block.substr(0, block.find('\0'));
        }
        return BodyToText(kept, response.contentType);
    }

    if (!address.empty() && (address.back() == '/' || address.back() == ']')) address.pop_back();
    request.url = address;
    // The same request is tried up to three times with no pause between tries; the first success
    // is returned.
    for (int attempt = 0; attempt < kRetryTries; ++attempt) {
        auto response = PerformRequest(request, host_);
        if (response.ok) return BodyToText(response.body, response.contentType);
    }
    return {};
}

std::optional<std::string> Fetcher::FetchBytes(std::string_view url, int readTimeoutMs,
                                               std::size_t maxBytes, int totalTimeoutMs) {
    // An empty address gives nullopt without any request. Redirects are followed by libcurl
    // itself, since no redirectAllowed is set.
    if (url.empty()) return std::nullopt;
    HttpRequest request;
    request.url = std::string(url);
    request.userAgent = kPlainUserAgent;
    request.readTimeoutMs = readTimeoutMs;
    request.maxBodyBytes = maxBytes;
    request.totalTimeoutMs = totalTimeoutMs;
    request.connectTimeoutMs = options_.connectTimeoutMs;
    request.caFile = options_.caFile;
    auto response = PerformRequest(request, host_);
    if (!response.ok) return std::nullopt;
    return std::move(response.body);
}

bool Fetcher::UrlAnswers(std::string_view url) {
    std::string address(url);
    // An https address is checked as it is; putting "http://" before it would make every
    // https address unreachable.
    const std::string lower = LowerAscii(address);
    if (lower.find("http://") == std::string::npos && lower.rfind("https://", 0) != 0) {
        address = "http://" + address;
    }
    HttpRequest request;
    request.url = address;
    request.userAgent = kCheckUserAgent;
    request.followRedirects = false;
    request.failOnHttpError = false;
    // OnBody aborts at the first body byte, and PerformRequest counts that write error as success.
    request.headersOnly = true;
    request.readTimeoutMs = options_.checkTimeoutMs;
    request.connectTimeoutMs = options_.connectTimeoutMs;
    request.totalTimeoutMs = options_.requestTimeoutMs;
    request.maxBodyBytes = options_.maxBodyBytes;
    request.caFile = options_.caFile;
    const auto response = PerformRequest(request, host_);
    // 302 counts because redirects are not followed here; any other 3xx, and every 4xx or 5xx,
    // gives false.
    return response.ok && (response.status == 200 || response.status == 302);
}

} // namespace sorvex
