#include "core/platform/settings.h"

#include "core/platform/program_dir.h"
#include "core/support/text.h"

#include <algorithm>

#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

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
    s.CookieFile = Read(ini, "Cookies", "File", s.CookieFile);
    s.CaFile = Read(ini, "Cookies", "CaFile", s.CaFile);
    s.SiteUrl = Read(ini, "Maker", "SiteUrl", "");
    s.AdPageUrl = Read(ini, "Maker", "AdPageUrl", "");
    s.AdListUrl = Read(ini, "Maker", "AdListUrl", "");
    s.AdClickUrl = Read(ini, "Maker", "AdClickUrl", "");
    s.HelpUrl = Read(ini, "Maker", "HelpUrl", "");
    s.UpdateListUrl = Read(ini, "Maker", "UpdateListUrl", "");
    s.UpdateKey = Read(ini, "Maker", "UpdateKey", s.UpdateKey);
    return s;
}

} // namespace sorvex
