/*
 * Keeps the main window's placement and a set of free-form named values in the program directory's
 * sorvex.placement.ini. LoadPlacement returns a default TFormPlacement with Saved left false when
 * the file is missing or does not hold a positive width and height, and fills in every field
 * otherwise. SavePlacement writes every field afresh into a new file.
 */
#include "core/platform/placement_store.h"

#include "core/platform/program_dir.h"
#include "core/support/text.h"

#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace sorvex {
namespace {

constexpr const char* Section = "MainForm";
constexpr const char* ValuesSection = "Values";

int ReadInt(const CSimpleIniA& ini, const char* key, int fallback) {
    const char* value = ini.GetValue(Section, key, nullptr);
    // A key that is present but not an integer also gives the fallback.
    return value == nullptr ? fallback : ToIntDef(value, fallback);
}

} // namespace

std::string PlacementFilePath(const std::string& programDir) {
    return JoinPath(programDir, "sorvex.placement.ini");
}

TFormPlacement LoadPlacement(const std::string& programDir) {
    TFormPlacement p;
    CSimpleIniA ini;
    ini.SetUnicode(true);
    if (ini.LoadFile(PlacementFilePath(programDir).c_str()) < 0) return p;
    const int width = ReadInt(ini, "Width", 0);
    const int height = ReadInt(ini, "Height", 0);
    // The size check comes first, so a rejected file leaves every field at its default, not just
    // the size.
    if (width <= 0 || height <= 0) return p; // not a placement we wrote
    p.Saved = true;
    p.Width = width;
    p.Height = height;
    p.Left = ReadInt(ini, "Left", 0);
    p.Top = ReadInt(ini, "Top", 0);
    p.WindowState = ReadInt(ini, "WindowState", TFormPlacement::Normal);
    // A stored state outside the Normal..Maximized range falls back to Normal rather than being
    // passed to the window.
    if (p.WindowState < TFormPlacement::Normal || p.WindowState > TFormPlacement::Maximized) {
        p.WindowState = TFormPlacement::Normal;
    }
    p.ActiveControl = ini.GetValue(Section, "ActiveControl", "");
    CSimpleIniA::TNamesDepend keys;
    ini.GetAllKeys(ValuesSection, keys);
    // Every key of the values section is copied as text, whatever its name.
    for (const auto& key : keys) {
        p.Values[key.pItem] = ini.GetValue(ValuesSection, key.pItem, "");
    }
    return p;
}

bool SavePlacement(const std::string& programDir, const TFormPlacement& placement) {
    // Starts empty instead of loading the file, so saving replaces it: any section or key not held
    // in placement is lost.
    CSimpleIniA ini;
    ini.SetUnicode(true);
    ini.SetLongValue(Section, "WindowState", placement.WindowState);
    ini.SetLongValue(Section, "Left", placement.Left);
    ini.SetLongValue(Section, "Top", placement.Top);
    ini.SetLongValue(Section, "Width", placement.Width);
    ini.SetLongValue(Section, "Height", placement.Height);
    ini.SetValue(Section, "ActiveControl", placement.ActiveControl.c_str());
    for (const auto& [key, value] : placement.Values) {
        ini.SetValue(ValuesSection, key.c_str(), value.c_str());
    }
    // SimpleIni reports failure with a negative code, which becomes false here.
    return ini.SaveFile(PlacementFilePath(programDir).c_str()) >= 0;
}

} // namespace sorvex
