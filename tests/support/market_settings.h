// The sorvex.ini of a test: every test that may search writes it before anything else, so
// that nothing leaves this machine and nothing of the machine's user is read.
//
//   dir.WriteFile("sorvex.ini", MarketSettings(market));
//   dir.WriteSettings(MarketSettings(market, PageInterval(200) + "[Alert1]\nKind=..."));
//   dir.WriteFile("sorvex.ini", MarketSettings(kClosedMarket)); // nothing answers there
//
// The text holds
//   [Market]  SearchHost, HomeUrl and ItemHost at the fake marketplace (127.0.0.1)
//   [Search]  PageIntervalMs=0: no pacing between result pages
//   [Cookies] Browser=file: cookies come from the program directory's cookies.txt only,
//             never from a browser profile under the real home folder
// followed by the sections of `more`. A key that `more` gives again in one of these three
// sections replaces the value above; its other lines go to the end of their section, or
// after the rest when the section is a new one.
#pragma once

#include <string>

namespace sorvex::test {

class FakeMarket;

// host:port of this machine where nothing listens (the discard port): a search fails at
// once without any network.
inline constexpr const char* kClosedMarket = "127.0.0.1:9";

// The marketplace is the running fake one (https when it serves TLS).
std::string MarketSettings(const FakeMarket& market, const std::string& more = "");
// The marketplace is host:port on 127.0.0.1, over http.
std::string MarketSettings(const std::string& host, const std::string& more = "");

// A [Search] section for `more`: result pages fetched ms apart.
std::string PageInterval(int ms);

} // namespace sorvex::test
