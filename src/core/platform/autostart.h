// The two stored choices behind the tray menu: the run entry that starts the program with
// the system (with "-autorun", which switches automatic searching on), and the
// start-hidden value. Windows keeps both in the registry; POSIX keeps them in the user's
// XDG config folder (an autostart desktop entry and a small settings file).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvex {

// The run entry's fixed name: the registry value name on Windows, the desktop file's base
// name on POSIX.
inline constexpr const char* RunEntryName = "Sorvex";

// What the run entry starts: the program path in double quotes, then " -autorun".
std::string RunEntryCommand(std::string_view programPath);

// Whether a stored entry starts this program: the lower-cased entry contains the
// lower-cased program path (ASCII letters fold, like every comparison of the program).
bool RunEntryNamesProgram(std::string_view entry, std::string_view programPath);

// The stored entry's command line; nothing when it is missing or cannot be read. Never
// writes.
std::optional<std::string> ReadRunEntry();

// Writes the entry for programPath. Returns the system's message when the write is
// refused, nothing when it was written.
std::optional<std::string> WriteRunEntry(const std::string& programPath);

// Removes the entry. Removing an entry that does not exist is no failure.
std::optional<std::string> DeleteRunEntry();

// The start-up reading of the start-with-the-system tick: the entry exists and names the
// program. A missing or unreadable entry gives false.
bool ReadAutoStartState(const std::string& programPath);

// The start-hidden choice: ticked writes the value StartHidden = "1" (creating its key),
// unticked removes the key. Removing a key that does not exist is no failure. Returns the
// system's message on failure.
std::optional<std::string> WriteStartHidden(bool hidden);

// The stored start-hidden value; nothing when its key is missing. The program never reads
// it at start (the tray item starts ticked); it is here so the stored state can be checked.
std::optional<std::string> ReadStartHidden();

#ifndef _WIN32
// Where the POSIX backend keeps the two choices (for documentation and tests):
// $XDG_CONFIG_HOME (else ~/.config) + "/autostart/Sorvex.desktop" and
// + "/Kelvo/Sorvex.conf".
std::string AutoStartFilePath();
std::string StartHiddenFilePath();
#endif

} // namespace sorvex
