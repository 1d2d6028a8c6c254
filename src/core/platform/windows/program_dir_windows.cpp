/*
 * Finds the running program's file and the program directory on Windows, converting the wide names
 * to UTF-8.
 */
#include "core/platform/program_dir.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace sorvex {

namespace {

std::string Utf8(const std::wstring& wide) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()),
                                          nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()), text.data(), bytes,
                        nullptr, nullptr);
    return text;
}

// GetModuleFileNameW returns the full buffer size when it truncates, so a length below the size
// means the name fits. Otherwise the buffer doubles, for example from 260 to 520 characters, and
// the call is tried again.
std::wstring ModulePath() {
    // Paths may be longer than MAX_PATH; grow until the name fits.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD len =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (len < buffer.size()) {
            buffer.resize(len);
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

std::string ProgramFilePath() {
    return Utf8(ModulePath());
}

std::string ProgramDir() {
    std::string dir;
    // A non-empty SORVEX_DIR takes the place of the program's own directory and is used as
    // written.
    if (const char* env = std::getenv("SORVEX_DIR"); env != nullptr && *env != '\0') {
        dir = env;
    } else {
        std::wstring path = ModulePath();
        // Cuts after the last separator. With none, npos + 1 is 0, so the whole name is erased and
        // the empty case below applies.
        path.erase(path.find_last_of(L"\\/") + 1);
        dir = Utf8(path);
    }
    if (dir.empty()) dir = ".\\";
    // The result always ends in a separator: "C:\\app" becomes "C:\\app\\".
    if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
    return dir;
}

} // namespace sorvex
