// The tests' sorvex.ini, read back by the program's own reader: the marketplace on this
// machine, no pacing, cookies from the file only, and the sections a test adds.
#include "core/platform/settings.h"
#include "support/fake_market.h"
#include "support/market_settings.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace sorvex {
namespace {

Settings Read(const std::string& ini) {
    test::TempDir dir;
    dir.WriteFile("sorvex.ini", ini);
    return LoadSettings(dir.path());
}

TEST(MarketSettings, PointsAtTheFakeMarketplaceWithoutPacingOrBrowserProfiles) {
    test::FakeMarket market;
    const Settings s = Read(test::MarketSettings(market));
    EXPECT_EQ(s.SearchHost, market.Host());
    EXPECT_EQ(s.HomeUrl, market.Url("/"));
    EXPECT_EQ(s.ItemHost, market.Host());
    EXPECT_EQ(s.PageIntervalMs, 0);
    EXPECT_EQ(s.CookieBrowser, "file");

    const Settings closed = Read(test::MarketSettings(test::kClosedMarket));
    EXPECT_EQ(closed.SearchHost, "127.0.0.1:9");
    EXPECT_EQ(closed.HomeUrl, "http://127.0.0.1:9/");
}

TEST(MarketSettings, MoreReplacesKeysKeepsTheRestAndAddsSections) {
    const std::string ini = test::MarketSettings(
        "127.0.0.1:9", test::PageInterval(250) +
                           "[Cookies]\nCaFile=ca.pem\n[Alerts]\nRankDrop=4\n"
                           "[Search]\r\n[Alerts]\nConfirm=0\n[Market]\nItemHost = 127.0.0.1:7\n");
    const Settings s = Read(ini);
    EXPECT_EQ(s.PageIntervalMs, 250);
    EXPECT_EQ(s.CookieBrowser, "file");
    EXPECT_EQ(s.CaFile, "ca.pem");
    EXPECT_EQ(s.RankDrop, 4);
    EXPECT_FALSE(s.ConfirmChanges);
    EXPECT_EQ(s.ItemHost, "127.0.0.1:7");
    EXPECT_EQ(s.SearchHost, "127.0.0.1:9");
    // One file without repeated sections or keys, as the program would write it.
    EXPECT_EQ(ini, "[Market]\nSearchHost=127.0.0.1:9\nHomeUrl=http://127.0.0.1:9/\n"
                   "ItemHost = 127.0.0.1:7\n[Search]\nPageIntervalMs=250\n"
                   "[Cookies]\nBrowser=file\nCaFile=ca.pem\n[Alerts]\nRankDrop=4\nConfirm=0\n");
    EXPECT_THROW(test::MarketSettings("127.0.0.1:9", "RankDrop=4\n"), std::invalid_argument);
}

} // namespace
} // namespace sorvex
