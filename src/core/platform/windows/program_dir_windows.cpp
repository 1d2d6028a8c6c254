#include "core/platform/program_dir.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace sorvex {

std::string ProgramDir() {
    std::string dir;
    if (const char* env = std::getenv("SORVEX_DIR"); env != nullptr && *env != '\0') {
        dir = env;
    } else {
        wchar_t buffer[MAX_PATH];
        const DWORD len = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
        std::wstring path(buffer, len);
        path.erase(path.find_last_of(L"\\/") + 1);
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, path.c_str(), static_cast<int>(path.size()),
                                              nullptr, 0, nullptr, nullptr);
        dir.resize(static_cast<std::size_t>(bytes));
        WideCharToMultiByte(CP_UTF8, 0, path.c_str(), static_cast<int>(path.size()), dir.data(),
                            bytes, nullptr, nullptr);
    }
    if (dir.empty()) dir = ".\\";
    if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
    return dir;
}

} // namespace sorvex
