#include "core/net/cookie_line.h"

#include "core/support/text.h"

#include <algorithm>
#include <charconv>
#include <chrono>

namespace sorvex {
namespace {

constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";

std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const auto tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

bool DomainMatches(const CookieLine& cookie, std::string_view host) {
    if (TextEquals(host, cookie.domain)) return true;
    if (!cookie.tailMatch || host.size() <= cookie.domain.size()) return false;
    const auto tail = host.substr(host.size() - cookie.domain.size());
    return host[host.size() - cookie.domain.size() - 1] == '.' && TextEquals(tail, cookie.domain);
}

bool PathMatches(std::string_view cookiePath, std::string_view requestPath) {
    if (cookiePath.empty() || cookiePath == "/") return true;
    if (requestPath.substr(0, cookiePath.size()) != cookiePath) return false;
    return requestPath.size() == cookiePath.size() || cookiePath.back() == '/' ||
           requestPath[cookiePath.size()] == '/';
}

} // namespace

bool HasCookieControlBytes(std::string_view text, bool tabsAllowed) {
    return std::any_of(text.begin(), text.end(), [tabsAllowed](char ch) {
        const auto byte = static_cast<unsigned char>(ch);
        return (byte < 0x20 || byte == 0x7F) && !(tabsAllowed && ch == '\t');
    });
}

std::string CookieLine::ToNetscapeLine() const {
    std::string line;
    if (httpOnly) line += kHttpOnlyPrefix;
    line += (tailMatch ? "." : "") + domain;
    line += tailMatch ? "\tTRUE\t" : "\tFALSE\t";
    line += path.empty() ? "/" : path;
    line += secure ? "\tTRUE\t" : "\tFALSE\t";
    line += std::to_string(expires) + "\t" + name + "\t" + value;
    return line;
}

std::optional<CookieLine> ParseCookieLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    CookieLine cookie;
    if (line.substr(0, kHttpOnlyPrefix.size()) == kHttpOnlyPrefix) {
        cookie.httpOnly = true;
        line.remove_prefix(kHttpOnlyPrefix.size());
    } else if (line.empty() || line.front() == '#') {
        return std::nullopt;
    }
    // Tabs separate the fields; any other control byte is malformed, never a request's.
    if (HasCookieControlBytes(line, true)) return std::nullopt;
    const auto fields = SplitTabs(line);
    if (fields.size() < 6 || fields.size() > 7) return std::nullopt;
    std::string_view domain = fields[0];
    // Every leading dot goes, and no host name starts with "#": the line libcurl is handed
    // for the cookie must read as this cookie again, not as a comment, another domain, or
    // another domain's HttpOnly cookie.
    while (!domain.empty() && domain.front() == '.') domain.remove_prefix(1);
    if (domain.empty() || domain.front() == '#') return std::nullopt;
    cookie.domain = LowerAscii(domain);
    cookie.tailMatch = TextEquals(fields[1], "TRUE");
    cookie.path = fields[2].empty() ? "/" : std::string(fields[2]);
    cookie.secure = TextEquals(fields[3], "TRUE");
    const auto expires = fields[4];
    if (std::from_chars(expires.data(), expires.data() + expires.size(), cookie.expires).ec !=
        std::errc())
        cookie.expires = 0;
    cookie.name = fields[5];
    if (fields.size() == 7) cookie.value = fields[6];
    // A line whose value is missing holds a cookie without a name (libcurl writes those so).
    if (cookie.name.empty() && cookie.value.empty()) return std::nullopt;
    return cookie;
}

std::vector<CookieLine> ParseCookieText(std::string_view text) {
    std::vector<CookieLine> cookies;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (auto cookie = ParseCookieLine(text.substr(start, end - start))) {
            cookies.push_back(std::move(*cookie));
        }
        start = end + 1;
    }
    return cookies;
}

bool CookieMatches(const CookieLine& cookie, const UrlParts& url, std::int64_t nowSeconds) {
    if (cookie.secure) return false;
    if (cookie.expires != 0 && cookie.expires <= nowSeconds) return false;
    return DomainMatches(cookie, url.host) && PathMatches(cookie.path, url.path);
}

std::string CookieHeaderFor(const std::vector<CookieLine>& cookies, const UrlParts& url,
                            std::int64_t nowSeconds) {
    std::vector<const CookieLine*> sent;
    for (const auto& cookie : cookies) {
        if (CookieMatches(cookie, url, nowSeconds)) sent.push_back(&cookie);
    }
    // libcurl's order: longer path, then longer domain, then longer name first.
    std::stable_sort(sent.begin(), sent.end(), [](const CookieLine* a, const CookieLine* b) {
        if (a->path.size() != b->path.size()) return a->path.size() > b->path.size();
        if (a->domain.size() != b->domain.size()) return a->domain.size() > b->domain.size();
        return a->name.size() > b->name.size();
    });
    std::string header;
    for (const auto* cookie : sent) {
        if (!header.empty()) header += "; ";
        header += cookie->name;
        // libcurl's own form for a cookie without a name is just the value.
        if (!cookie->name.empty()) header += "=";
        header += cookie->value;
    }
    return header;
}

std::int64_t UnixNow() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace sorvex
