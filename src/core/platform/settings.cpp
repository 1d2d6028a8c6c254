#include "core/platform/settings.h"

#include "core/platform/alert_channel.h"

#include "core/platform/program_dir.h"
#include "core/support/text.h"

#include <algorithm>
#include <filesystem>

#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

// The library's bodies are compiled here only; the autostart file uses them too, and an
// optimised build inlines what this file calls instead of emitting it: every member is
// emitted once, here.
template class CSimpleIniTempl<char, SI_GenericNoCase<char>, SI_ConvertA<char>>;

namespace sorvex {
namespace {

std::string Read(const CSimpleIniA& ini, const char* section, const char* key,
                 const std::string& fallback) {
    const char* value = ini.GetValue(section, key, nullptr);
    if (value == nullptr) return fallback;
    // An inline comment starts at a ";" that follows a blank.
    std::string_view text(value);
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == ';' && (text[i - 1] == ' ' || text[i - 1] == '\t')) {
            text = text.substr(0, i);
            break;
        }
    }
    return Trim(text);
}

// A whole number of at least 0 from the section, else the fallback.
int ReadCount(const CSimpleIniA& ini, const char* key, int fallback,
              const char* section = "Alerts") {
    const std::string text = Read(ini, section, key, "");
    return IsInteger(text) && ToIntDef(text, -1) >= 0 ? ToIntDef(text, fallback) : fallback;
}

// N of a section named "AlertN" (N from 1), else 0.
int AlertSectionNumber(std::string_view name) {
    constexpr std::string_view prefix = "Alert";
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return 0;
    const std::string_view digits = name.substr(prefix.size());
    if (digits.size() > 6 || digits.front() == '0' ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return 0;
    }
    return ToIntDef(digits, 0);
}

std::vector<TAlertChannel> ReadAlertChannels(const CSimpleIniA& ini) {
    std::vector<TAlertChannel> channels;
    CSimpleIniA::TNamesDepend sections;
    ini.GetAllSections(sections);
    for (const auto& section : sections) {
        const int number = AlertSectionNumber(section.pItem);
        if (number == 0) continue;
        const auto kind = AlertKindFromName(Read(ini, section.pItem, "Kind", ""));
        TAlertChannel channel;
        channel.Number = number;
        channel.Url = Read(ini, section.pItem, "Url", "");
        channel.Secret = Read(ini, section.pItem, "Secret", "");
        if (!kind || channel.Url.empty()) continue;
        channel.Kind = *kind;
        channels.push_back(std::move(channel));
    }
    std::sort(channels.begin(), channels.end(),
              [](const auto& a, const auto& b) { return a.Number < b.Number; });
    return channels;
}

} // namespace

std::string Settings::CookieFilePath() const {
    return CookieFile.empty() ? std::string() : JoinPath(ProgramDirectory, CookieFile);
}

std::string Settings::CaFilePath() const {
    return CaFile.empty() ? std::string() : JoinPath(ProgramDirectory, CaFile);
}

Settings LoadSettings(const std::string& programDir) {
    Settings s;
    s.ProgramDirectory = programDir;
    CSimpleIniA ini;
    ini.SetUnicode(true);
    if (ini.LoadFile(JoinPath(programDir, "sorvex.ini").c_str()) < 0) return s;
    s.SearchHost = Read(ini, "Market", "SearchHost", s.SearchHost);
    s.HomeUrl = Read(ini, "Market", "HomeUrl", s.HomeUrl);
    s.ItemHost = Read(ini, "Market", "ItemHost", s.ItemHost);
    const std::string interval = Read(ini, "Search", "PageIntervalMs", "");
    // A negative or unreadable value keeps the default; a larger one the longest pacing.
    if (const int value = ToIntDef(interval, -1); value >= kMinPageIntervalMs) {
        s.PageIntervalMs = std::min(value, kMaxPageIntervalMs);
    }
    const std::string rankDrop = Read(ini, "Alerts", "RankDrop", "");
    if (IsInteger(rankDrop) && ToIntDef(rankDrop, -1) >= 0) s.RankDrop = ToIntDef(rankDrop, 10);
    s.RankRise = ReadCount(ini, "RankRise", s.RankRise);
    s.FailStreak = ReadCount(ini, "FailStreak", s.FailStreak);
    // Only an explicit 0 turns the confirmation off: a false alarm costs more than a search.
    s.ConfirmChanges = Read(ini, "Alerts", "Confirm", "1") != "0";
    s.StaleHours = ReadCount(ini, "StaleHours", s.StaleHours);
    s.AlertChannels = ReadAlertChannels(ini);
    // Only an explicit 0 turns the shelf off, as with the confirmation.
    s.KeepShelf = Read(ini, "Shelf", "Keep", "1") != "0";
    s.ShelfDays = ReadCount(ini, "Days", s.ShelfDays, "Shelf");
    s.CookieFile = Read(ini, "Cookies", "File", s.CookieFile);
    s.CookieBrowser = Read(ini, "Cookies", "Browser", s.CookieBrowser);
    s.CaFile = Read(ini, "Cookies", "CaFile", s.CaFile);
    s.SiteUrl = Read(ini, "Maker", "SiteUrl", "");
    s.AdPageUrl = Read(ini, "Maker", "AdPageUrl", "");
    s.AdListUrl = Read(ini, "Maker", "AdListUrl", "");
    s.AdClickUrl = Read(ini, "Maker", "AdClickUrl", "");
    s.HelpUrl = Read(ini, "Maker", "HelpUrl", "");
    s.UpdateListUrl = Read(ini, "Maker", "UpdateListUrl", "");
    s.UpdateKey = Read(ini, "Maker", "UpdateKey", s.UpdateKey);
    s.FleetDatabase = Read(ini, "Fleet", "Database", "");
    s.FleetHost = Read(ini, "Fleet", "Host", "");
    s.FleetSourceAddress = Read(ini, "Fleet", "SourceAddress", "");
    return s;
}

std::vector<TAlertChannel> LoadAlertChannels(const std::string& programDir) {
    CSimpleIniA ini;
    ini.SetUnicode(true);
    if (ini.LoadFile(JoinPath(programDir, "sorvex.ini").c_str()) < 0) return {};
    return ReadAlertChannels(ini);
}

bool SaveAlertChannels(const std::string& programDir, std::vector<TAlertChannel>& channels) {
    const std::string path = JoinPath(programDir, "sorvex.ini");
    CSimpleIniA ini;
    ini.SetUnicode(true);
    // A missing file starts empty; any other failure must not overwrite what is there.
    if (const SI_Error loaded = ini.LoadFile(path.c_str()); loaded < 0 && loaded != SI_FILE) {
        return false;
    }
    CSimpleIniA::TNamesDepend sections;
    ini.GetAllSections(sections);
    std::vector<std::string> old;
    for (const auto& section : sections) {
        if (AlertSectionNumber(section.pItem) != 0) old.emplace_back(section.pItem);
    }
    for (const auto& name : old)
        ini.Delete(name.c_str(), nullptr);
    int number = 0;
    for (auto& channel : channels) {
        channel.Number = ++number;
        const std::string section = "Alert" + std::to_string(number);
        ini.SetValue(section.c_str(), "Kind", AlertKindName(channel.Kind));
        ini.SetValue(section.c_str(), "Url", channel.Url.c_str());
        if (!channel.Secret.empty())
            ini.SetValue(section.c_str(), "Secret", channel.Secret.c_str());
    }
    if (ini.SaveFile(path.c_str(), false) < 0) return false;
    // The file now holds robot secrets and access tokens: the owner's to read only.
    std::error_code ignored;
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
        std::filesystem::perm_options::replace, ignored);
    return true;
}

} // namespace sorvex
