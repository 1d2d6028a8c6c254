#include "core/platform/settings_monitor.h"

#include "core/platform/program_dir.h"
#include "core/support/text.h"

#include <algorithm>
#include <filesystem>

#define SI_NO_CONVERSION
#include <SimpleIni.h>

namespace sorvex {
namespace {

constexpr const char* kSection = "Monitor";
constexpr int kMinMinutes = 1;
constexpr int kMaxMinutes = 1500;

bool ReadFlag(const CSimpleIniA& ini, const char* key, bool fallback) {
    const std::string text = Trim(ini.GetValue(kSection, key, ""));
    if (text == "1") return true;
    if (text == "0") return false;
    return fallback;
}

} // namespace

std::optional<TMonitorChoices> LoadMonitorChoices(const std::string& programDir) {
    CSimpleIniA ini;
    ini.SetUnicode(true);
    if (ini.LoadFile(JoinPath(programDir, "sorvex.ini").c_str()) < 0) return std::nullopt;
    if (ini.GetSectionSize(kSection) < 0) return std::nullopt;
    TMonitorChoices c;
    c.SearchAllKeywords = ReadFlag(ini, "SearchAllKeywords", c.SearchAllKeywords);
    c.SearchAllUserNames = ReadFlag(ini, "SearchAllUserNames", c.SearchAllUserNames);
    c.AutoSearch = ReadFlag(ini, "AutoSearch", c.AutoSearch);
    const std::string minutes = Trim(ini.GetValue(kSection, "IntervalMinutes", ""));
    if (IsInteger(minutes))
        c.IntervalMinutes =
            std::clamp(ToIntDef(minutes, c.IntervalMinutes), kMinMinutes, kMaxMinutes);
    return c;
}

bool SaveMonitorChoices(const std::string& programDir, const TMonitorChoices& choices) {
    namespace fs = std::filesystem;
    const std::string path = JoinPath(programDir, "sorvex.ini");
    CSimpleIniA ini;
    ini.SetUnicode(true);
    // A missing file starts empty; any other failure must not overwrite what is there.
    if (const SI_Error loaded = ini.LoadFile(path.c_str()); loaded < 0 && loaded != SI_FILE)
        return false;
    ini.SetValue(kSection, "SearchAllKeywords", choices.SearchAllKeywords ? "1" : "0");
    ini.SetValue(kSection, "SearchAllUserNames", choices.SearchAllUserNames ? "1" : "0");
    ini.SetValue(kSection, "AutoSearch", choices.AutoSearch ? "1" : "0");
    ini.SetValue(
        kSection, "IntervalMinutes",
        std::to_string(std::clamp(choices.IntervalMinutes, kMinMinutes, kMaxMinutes)).c_str());
    // Written beside the file and moved over it: a power cut while writing (these are
    // saved on every click) leaves the old file, never half of one.
    const std::string temp = path + ".monitor-new";
    std::error_code error;
    fs::remove(temp, error);
    if (ini.SaveFile(temp.c_str(), false) < 0) {
        fs::remove(temp, error);
        return false;
    }
    // The file may hold robot secrets: the copy keeps the old file's permissions.
    if (const fs::file_status old = fs::status(path, error); fs::exists(old))
        fs::permissions(temp, old.permissions(), fs::perm_options::replace, error);
    fs::rename(temp, path, error);
    if (error) {
        fs::remove(temp, error);
        return false;
    }
    return true;
}

} // namespace sorvex
