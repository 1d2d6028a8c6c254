/*
 * Keeps a cookie jar in a libcurl share and reads or writes it through short-lived easy handles
 * that attach to the share but never make a transfer. Clear, Cookies and Add each build a fresh
 * handle with CookieHandle, issue one cookie-list command or query, and drop the handle. The
 * cookies stay in the share, which outlives every handle. AddReceived turns a "name=value" item
 * into a session cookie for the address's host and default path, then stores it through Add.
 */
#include "core/net/cookie_store.h"

#include "core/support/text.h"

#include <curl/curl.h>

namespace sorvex {
namespace {

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

// A handle that only talks to the share's cookies; it never performs a transfer.
EasyHandle CookieHandle(CURLSH* share) {
    // If curl_easy_init fails, the empty handle is returned and every caller then does nothing.
    EasyHandle easy(curl_easy_init());
    if (!easy) return easy;
    curl_easy_setopt(easy.get(), CURLOPT_SHARE, share);
    // Without a cookie file name libcurl's cookie engine stays off and nothing is stored.
    curl_easy_setopt(easy.get(), CURLOPT_COOKIEFILE, "");
    return easy;
}

} // namespace

void CookieStore::ShareDeleter::operator()(CURLSH* share) const { curl_share_cleanup(share); }

CookieStore::CookieStore() : share_(curl_share_init()) {
    // Handles attached to this share use one common cookie jar; no other data is shared.
    if (share_) curl_share_setopt(share_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
}

CookieStore::~CookieStore() = default;

void CookieStore::Clear() {
    auto easy = CookieHandle(share_.get());
    // "ALL" erases every cookie the attached share holds.
    if (easy) curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, "ALL");
}

std::vector<CookieLine> CookieStore::Cookies() const {
    std::vector<CookieLine> cookies;
    auto easy = CookieHandle(share_.get());
    if (!easy) return cookies;
    curl_slist* list = nullptr;
    // A handle attached to the share lists the share's cookies, so the store is read without a
    // transfer. Lines that ParseCookieLine rejects are dropped.
    if (curl_easy_getinfo(easy.get(), CURLINFO_COOKIELIST, &list) != CURLE_OK) return cookies;
    for (auto* item = list; item != nullptr; item = item->next) {
        if (auto cookie = ParseCookieLine(item->data)) cookies.push_back(std::move(*cookie));
    }
    // The list belongs to the caller and is freed once its lines are copied.
    curl_slist_free_all(list);
    return cookies;
}

std::string CookieStore::CookieHeaderFor(std::string_view url) const {
    const auto parts = SplitUrl(url);
    if (!parts) return {};
    // Expiry is judged against the current Unix time. An address that SplitUrl rejects yields "".
    return sorvex::CookieHeaderFor(Cookies(), *parts, UnixNow());
}

bool CookieStore::AddReceived(std::string_view url, std::string_view item) {
    const auto parts = SplitUrl(url);
    if (!parts) return false;
    // For "sid = ab12 ; Path=/x", pair is "sid = ab12 ", so the name is "sid" and the value
    // "ab12". The attributes after ';' are ignored.
    const auto pair = item.substr(0, item.find(';'));
    const auto eq = pair.find('=');
    if (eq == std::string_view::npos || HasCookieControlBytes(pair)) return false;
    CookieLine cookie;
    cookie.name = Trim(pair.substr(0, eq));
    cookie.value = Trim(pair.substr(eq + 1));
    if (cookie.name.empty()) return false;
    cookie.domain = parts->host;
    cookie.path = DefaultCookiePath(parts->path);
    Add(cookie);
    return true;
}

void CookieStore::Add(const CookieLine& cookie) {
    auto easy = CookieHandle(share_.get());
    // The Netscape-format line passed to CURLOPT_COOKIELIST goes into the share's jar. If the
    // handle could not be made, the cookie is silently dropped.
    if (easy) curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, cookie.ToNetscapeLine().c_str());
}

} // namespace sorvex
