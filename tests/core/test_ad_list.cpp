// The status-bar ad list: reading the maker's JSON list, the rotation and retry rule, and
// the maker addresses with the machine identifier.
#include "core/platform/processor_id.h"
#include "core/platform/settings.h"
#include "core/update/ad_list.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace sorvex {
namespace {

// Entry 0 comes from InitBottomAds alone: the first test shows the list then holds one entry whose
// Url is the SiteUrl given here.
TBottomAdList Initialised() {
    TBottomAdList list;
    Settings settings;
    settings.SiteUrl = "http://maker.example/";
    InitBottomAds(list, settings);
    return list;
}

std::string AdArray(int entries) {
    std::string json = R"({"ad":[)";
    for (int i = 1; i <= entries; ++i) {
        if (i > 1) json += ",";
        json += R"({"title":"ad)" + std::to_string(i) + R"(","url":"http%3A%2F%2Fads.example%2F)" +
                std::to_string(i) + "\"}";
    }
    return json + "]}";
}

TEST(AdList, KeepsEntryZeroAndAtMostNineteenServerEntries) {
    TBottomAdList list = Initialised();
    EXPECT_EQ(list.Count, 1);
    EXPECT_EQ(list.Items[0].Url, "http://maker.example/");
    // Leading spaces and a trailing CRLF are accepted; of 25 server entries only 19 are kept after
    // entry 0, so Count is 20 and Items[19] holds "ad19".
    ASSERT_TRUE(ParseAdList(list, "  " + AdArray(25) + "\r\n"));
    EXPECT_EQ(list.Count, 20);
    EXPECT_EQ(list.Items[0].Url, "http://maker.example/");
    EXPECT_EQ(list.Items[1].Url, "http://ads.example/1");
    EXPECT_EQ(list.Items[19].Title, "ad19");
    // A fresh list replaces the older server entries; an empty text changes nothing.
    ASSERT_TRUE(ParseAdList(list, AdArray(2)));
    EXPECT_EQ(list.Count, 3);
    // Whitespace-only text still returns true and keeps the three entries of the previous list.
    ASSERT_TRUE(ParseAdList(list, " \r\n"));
    EXPECT_EQ(list.Count, 3);
    // Text that is not the expected object leaves only entry 0.
    for (const char* text : {"<html>404</html>", R"({"ad":{"url":"x"}})", "[1,2]"}) {
        // An HTML page, an "ad" that is an object and a top-level array each drop every server
        // entry; the return value is not checked here.
        ParseAdList(list, text);
        EXPECT_EQ(list.Count, 1) << text;
    }
}

TEST(AdList, EntriesWithoutAddressAreWrittenOverByTheNext) {
    TBottomAdList list = Initialised();
    // The first object has no url, so its title, hint and color stay in slot 1 until the second
    // object's url fills it; its numeric color leaves "#ff0000" in place and the bare string is
    // skipped, so Count is 3.
    ASSERT_TRUE(ParseAdList(list, R"({"ad":[
        {"title":"%E6%B7%98%E5%AE%9D+%E5%B7%A5%E5%85%B7","hint":"first hint","color":"%23ff0000"},
        {"url":"http%3A%2F%2Fads.example%2Fa","color":7},
        "not an object",
        {"title":"second","url":"http://ads.example/b"}]})"));
    EXPECT_EQ(list.Count, 3);
    EXPECT_EQ(list.Items[1].Title, "淘宝 工具");
    EXPECT_EQ(list.Items[1].Hint, "first hint");
    EXPECT_EQ(list.Items[1].Color, "#ff0000");
    EXPECT_EQ(list.Items[1].Url, "http://ads.example/a");
    EXPECT_EQ(list.Items[2].Title, "second");
    // A later list starts afresh: its entry without an address takes no older one's address.
    ASSERT_TRUE(ParseAdList(list, R"({"ad":[{"title":"lone"},{"url":"u","title":"t"}]})"));
    EXPECT_EQ(list.Count, 2);
    EXPECT_EQ(list.Items[1].Url, "u");
    EXPECT_EQ(list.Items[1].Title, "t");
    EXPECT_EQ(list.Items[2].Url, "");
}

TEST(AdList, MalformedEscapeStopsWithTheEntriesCountedSoFar) {
    TBottomAdList list = Initialised();
    // The "%zz" escape fails inside the third server entry: the call returns false, entry 0 plus
    // u1 and u2 give Count 3, and u3 and u4 are never stored.
    EXPECT_FALSE(ParseAdList(
        list, R"({"ad":[{"url":"u1"},{"url":"u2"},{"title":"%zz","url":"u3"},{"url":"u4"}]})"));
    EXPECT_EQ(list.Count, 3);
    EXPECT_EQ(list.Items[2].Url, "u2");
}

TEST(AdList, RetriesAtEverySixtiethTickTenTimesWhileNoListArrived) {
    TBottomAdList list = Initialised();
    unsigned ticks = 0;
    std::vector<unsigned> reloads;
    // While only entry 0 exists, Reload fires at tick 0 and then every 60 ticks, ten times in all,
    // and the counter keeps running to 700.
    for (unsigned i = 0; i < 700; ++i) {
        if (AdTick(list, ticks, 999).Reload) reloads.push_back(i);
    }
    EXPECT_EQ(ticks, 700u);
    EXPECT_EQ(reloads, (std::vector<unsigned>{0, 60, 120, 180, 240, 300, 360, 420, 480, 540}));

    ParseAdList(list, AdArray(4));
    ticks = 0;
    std::set<int> shown;
    for (int random = 0; random < 1000; random += 7) {
        const TAdTick tick = AdTick(list, ticks, random);
        EXPECT_FALSE(tick.Reload);
        // With five entries Index is random modulo Count, e.g. random 14 gives 4; steps of 7 reach
        // every residue of 5, so all five entries get shown.
        EXPECT_EQ(tick.Index, random % 5);
        shown.insert(tick.Index);
    }
    EXPECT_EQ(shown.size(), 5u);
}

TEST(AdList, MakerAddressCarriesTheMachineIdInLowerCase) {
    const std::string id = ProcessorId();
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9A-F]{24}"))) << id;
    EXPECT_EQ(ProcessorId(), id);
    EXPECT_EQ(MakerAddress(""), "");
    std::string lowerId = id;
    for (auto& c : lowerId)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The whole address is lowercased and the 24-digit hex id is appended in lower case; an empty
    // address stays empty.
    EXPECT_EQ(MakerAddress("http://Ads.Example/List?ID="), "http://ads.example/list?id=" + lowerId);
}

} // namespace
} // namespace sorvex
