// The main window's placement across restarts: window state, position, the control that
// had the focus, and a few named ticks. Kept in a small INI file in the program directory.
#pragma once

#include <map>
#include <string>

namespace sorvex {

struct TFormPlacement {
    enum State { Normal = 0, Minimized = 1, Maximized = 2 };

    bool Saved = false; // false: nothing stored yet (first start, unreadable file)
    int WindowState = Normal;
    int Left = 0;
    int Top = 0;
    int Width = 0; // client area of the normal (restored) window
    int Height = 0;
    std::string ActiveControl;                 // objectName of the focused control
    std::map<std::string, std::string> Values; // further named values (e.g. menu ticks)
};

// The file that holds the placement: programDir + "sorvex.placement.ini".
std::string PlacementFilePath(const std::string& programDir);

// Reads the stored placement; Saved is false when there is none.
TFormPlacement LoadPlacement(const std::string& programDir);

// Writes the placement; false when the file cannot be written (nothing is reported: a
// lost placement only means the window opens centred next time).
bool SavePlacement(const std::string& programDir, const TFormPlacement& placement);

} // namespace sorvex
