// A cookie store shared by several requests: a libcurl share of the cookie data. The
// window owns one for the result pages of a run; single fetches make private ones.
#pragma once

#include "core/net/cookie_line.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef void CURLSH; // as libcurl declares it

namespace sorvex {

class CookieStore {
public:
    CookieStore();
    ~CookieStore();
    CookieStore(const CookieStore&) = delete;
    CookieStore& operator=(const CookieStore&) = delete;

    // For requests that use the store (they must also switch libcurl's cookie engine on).
    CURLSH* share() const { return share_.get(); }

    // Forgets every cookie.
    void Clear();

    // Every cookie held, in libcurl's order.
    std::vector<CookieLine> Cookies() const;

    // The Cookie header a plain request to the address would carry ("" when none).
    std::string CookieHeaderFor(std::string_view url) const;

    // Stores "name=value" (anything after the first ";" ignored) as a cookie received from
    // the address: host-only for its host, the address's default path, for the session.
    // False when the item holds no "=" or a control byte, or the address is not an http(s)
    // address.
    bool AddReceived(std::string_view url, std::string_view item);

    // Adds a cookie as it stands.
    void Add(const CookieLine& cookie);

private:
    struct ShareDeleter {
        void operator()(CURLSH* share) const;
    };
    std::unique_ptr<CURLSH, ShareDeleter> share_;
};

} // namespace sorvex
