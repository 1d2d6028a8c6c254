/*
 * Builds sorvex.ini text as a list of sections holding raw lines: three default sections aim at
 * the fake marketplace, the sections parsed from `more` are merged in by section name and by key,
 * and the result is printed in order. A line without "=" has no key, so it is always appended and
 * never replaces anything.
 */
#include "support/market_settings.h"

#include "support/fake_market.h"

#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace sorvex::test {
namespace {

struct Section {
    std::string name;
    std::vector<std::string> lines; // as written, "key=value" or anything else
};

// The key is the text before the first "=", trailing spaces and tabs trimmed: "Kind = x" has key
// "Kind". Leading whitespace is kept.
std::string KeyOf(const std::string& line) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) return {};
    std::string key = line.substr(0, equals);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
        key.pop_back();
    return key;
}

// Lines before the first section header go to a section without a name.
std::vector<Section> ReadSections(const std::string& text) {
    std::vector<Section> sections;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Drops a CR so CRLF text parses like LF text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            sections.push_back({line.substr(1, line.size() - 2), {}});
        } else if (!line.empty()) {
            if (sections.empty()) sections.push_back({"", {}});
            sections.back().lines.push_back(line);
        }
    }
    return sections;
}

void Merge(Section& into, const Section& from) {
    for (const auto& line : from.lines) {
        const std::string key = KeyOf(line);
        bool replaced = false;
        // Every line with the same key is replaced, not only the first: "PageIntervalMs=200" in
        // [Search] overwrites the default "PageIntervalMs=0".
        for (auto& mine : into.lines) {
            if (!key.empty() && KeyOf(mine) == key) {
                mine = line;
                replaced = true;
            }
        }
        if (!replaced) into.lines.push_back(line);
    }
}

std::string Settings(const std::string& host, const std::string& baseUrl, const std::string& more) {
    std::vector<Section> sections = {
        {"Market", {"SearchHost=" + host, "HomeUrl=" + baseUrl + "/", "ItemHost=" + host}},
        {"Search", {"PageIntervalMs=0"}},
        {"Cookies", {"Browser=file"}},
    };
    for (const auto& extra : ReadSections(more)) {
        // Lines before any header, or under "[]", have no section to join, so they are rejected.
        if (extra.name.empty()) throw std::invalid_argument("settings lines before a section");
        bool merged = false;
        for (auto& section : sections) {
            if (section.name == extra.name) {
                Merge(section, extra);
                merged = true;
                break;
            }
        }
        // A section the defaults lack is appended after them, in the order `more` gives.
        if (!merged) sections.push_back(extra);
    }
    std::string text;
    for (const auto& section : sections) {
        text += "[" + section.name + "]\n";
        for (const auto& line : section.lines)
            text += line + "\n";
    }
    return text;
}

} // namespace

std::string MarketSettings(const FakeMarket& market, const std::string& more) {
    return Settings(market.Host(), market.BaseUrl(), more);
}

std::string MarketSettings(const std::string& host, const std::string& more) {
    // With only a host the home URL is always plain http.
    return Settings(host, "http://" + host, more);
}

std::string PageInterval(int ms) {
    return "[Search]\nPageIntervalMs=" + std::to_string(ms) + "\n";
}

} // namespace sorvex::test
