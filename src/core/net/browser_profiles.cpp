#include "core/net/browser_profiles.h"

// profiles.ini is UTF-8 and read as bytes.
#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace sorvex {
namespace {

namespace fs = std::filesystem;

bool IsPlainFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

void AddProfile(std::vector<BrowserProfile>& profiles, ProfileBrowser browser,
                const fs::path& folder, const fs::path& cookieDb) {
    if (!IsPlainFile(cookieDb)) return;
    const std::string db = cookieDb.lexically_normal().string();
    for (const auto& known : profiles) {
        if (known.cookieDb == db) return;
    }
    profiles.push_back({browser, folder.filename().string(), db});
}

void AddFirefoxProfiles(std::vector<BrowserProfile>& profiles, const fs::path& root) {
    CSimpleIniA ini;
    ini.SetUnicode(true);
    if (!IsPlainFile(root / "profiles.ini") ||
        ini.LoadFile((root / "profiles.ini").string().c_str()) < 0)
        return;
    auto add = [&](const char* path, bool relative) {
        if (path == nullptr || *path == '\0') return;
        const fs::path folder = relative ? root / path : fs::path(path);
        AddProfile(profiles, ProfileBrowser::Firefox, folder, folder / "cookies.sqlite");
    };
    CSimpleIniA::TNamesDepend sections;
    ini.GetAllSections(sections);
    sections.sort(CSimpleIniA::Entry::LoadOrder());
    // What each installation starts with (always relative to the root).
    for (const auto& section : sections) {
        if (std::string_view(section.pItem).rfind("Install", 0) == 0)
            add(ini.GetValue(section.pItem, "Default"), true);
    }
    std::vector<const char*> others;
    for (const auto& section : sections) {
        if (std::string_view(section.pItem).rfind("Profile", 0) != 0) continue;
        const bool relative =
            std::string_view(ini.GetValue(section.pItem, "IsRelative", "1")) != "0";
        if (std::string_view(ini.GetValue(section.pItem, "Default", "0")) == "1") {
            add(ini.GetValue(section.pItem, "Path"), relative);
        } else {
            others.push_back(section.pItem);
        }
    }
    for (const char* section : others) {
        add(ini.GetValue(section, "Path"),
            std::string_view(ini.GetValue(section, "IsRelative", "1")) != "0");
    }
}

void AddChromiumProfiles(std::vector<BrowserProfile>& profiles, ProfileBrowser browser,
                         const fs::path& root) {
    std::error_code error;
    if (!fs::is_directory(root, error)) return;
    std::vector<fs::path> folders;
    for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (it->is_directory(typeError)) folders.push_back(it->path());
    }
    std::sort(folders.begin(), folders.end(), [](const fs::path& a, const fs::path& b) {
        const auto an = a.filename().string();
        const auto bn = b.filename().string();
        if ((an == "Default") != (bn == "Default")) return an == "Default";
        if (an.size() != bn.size()) return an.size() < bn.size();
        return an < bn;
    });
    for (const auto& folder : folders) {
        // Newer versions keep the database under Network/.
        if (IsPlainFile(folder / "Network" / "Cookies")) {
            AddProfile(profiles, browser, folder, folder / "Network" / "Cookies");
        } else {
            AddProfile(profiles, browser, folder, folder / "Cookies");
        }
    }
}

} // namespace

const char* ProfileBrowserName(ProfileBrowser browser) {
    switch (browser) {
    case ProfileBrowser::Firefox:
        return "Firefox";
    case ProfileBrowser::Chromium:
        return "Chromium";
    case ProfileBrowser::Chrome:
        return "Chrome";
    }
    return "";
}

ProfileHome ProfileHome::FromEnvironment() {
    ProfileHome where;
    where.home = Env("HOME");
    where.configHome = Env("XDG_CONFIG_HOME");
    if (where.configHome.empty() || where.configHome.front() != '/') {
        where.configHome = where.home.empty() ? std::string() : where.home + "/.config";
    }
    return where;
}

std::vector<BrowserProfile> FindProfiles(ProfileBrowser browser, const ProfileHome& where) {
    std::vector<BrowserProfile> profiles;
    const fs::path home = where.home;
    const fs::path config = where.configHome;
    // An unset HOME must not make the search look in the working folder.
    const bool haveHome = !where.home.empty();
    const bool haveConfig = !where.configHome.empty();
    switch (browser) {
    case ProfileBrowser::Firefox:
        if (haveHome) AddFirefoxProfiles(profiles, home / ".mozilla" / "firefox");
        if (haveConfig) AddFirefoxProfiles(profiles, config / "mozilla" / "firefox");
        if (haveHome) {
            AddFirefoxProfiles(profiles, home / "snap/firefox/common/.mozilla/firefox");
            AddFirefoxProfiles(profiles, home / ".var/app/org.mozilla.firefox/.mozilla/firefox");
        }
        break;
    case ProfileBrowser::Chromium:
        if (haveConfig) AddChromiumProfiles(profiles, browser, config / "chromium");
        if (haveHome) {
            AddChromiumProfiles(profiles, browser, home / "snap/chromium/common/chromium");
            AddChromiumProfiles(profiles, browser,
                                home / ".var/app/org.chromium.Chromium/config/chromium");
        }
        break;
    case ProfileBrowser::Chrome:
        if (haveConfig) AddChromiumProfiles(profiles, browser, config / "google-chrome");
        if (haveHome) {
            AddChromiumProfiles(profiles, browser,
                                home / ".var/app/com.google.Chrome/config/google-chrome");
        }
        break;
    }
    return profiles;
}

} // namespace sorvex
