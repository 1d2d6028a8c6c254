// The status-bar ad list: entry 0 built in, up to nineteen more from the maker's JSON list,
// and the rotation rule of the timer that shows them.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace sorvex {

struct Settings;

struct TBottomAdInfo {
    std::string Url;   // opened when the link is clicked
    std::string Title; // link text
    std::string Hint;  // tool tip
    std::string Color; // text colour ("#rrggbb" or a colour name); black when empty
};

struct TBottomAdList {
    int Count = 0; // valid entries, 1 to 20 once initialised
    std::array<TBottomAdInfo, 20> Items;
};

// The link text shown before the first timer tick.
std::string InitialAdLinkText();

// Clears the list and fills entry 0 (the maker's site and a welcome text).
void InitBottomAds(TBottomAdList& list, const Settings& settings);

// Reads the server's list ({"ad":[{"title","url","hint","color"}...]}, every value
// %-encoded). An empty text changes nothing; otherwise the server entries are replaced.
// A malformed %-escape stops the reading, keeping the entries counted before it: false.
bool ParseAdList(TBottomAdList& list, std::string_view text);

// One tick of the rotation: which entry to show (random is 0..999), and whether the panels
// should be loaded again: while no server entry has arrived, at ticks 0, 60, ... 540.
struct TAdTick {
    int Index = 0;
    bool Reload = false;
};
TAdTick AdTick(const TBottomAdList& list, unsigned& adTicks, int random);

// A maker address with the machine identifier appended, all in lower case; "" when the
// address is not configured (then nothing is requested).
std::string MakerAddress(const std::string& address);

} // namespace sorvex
