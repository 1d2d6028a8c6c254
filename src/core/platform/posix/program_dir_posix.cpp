/*
 * Finds the running program through the /proc/self/exe link and picks the directory for the
 * program's files: SORVEX_DIR when set, else a per-user data folder in packaged builds, else the
 * executable's own directory.
 */
#include "core/platform/program_dir.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace sorvex {

std::string ProgramFilePath() {
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the returned length builds the string; a failure
    // gives an empty path.
    const ssize_t len = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return len > 0 ? std::string(buffer, static_cast<std::size_t>(len)) : std::string();
}

std::string ProgramDir() {
    std::string dir;
    if (const char* env = std::getenv("SORVEX_DIR"); env != nullptr && *env != '\0') {
        dir = env;
    } else {
#ifdef SORVEX_PACKAGED
        // Installed into a system folder: each user keeps their own data.
        const char* data = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        // A relative XDG_DATA_HOME is ignored, as with XDG_CONFIG_HOME elsewhere.
        if (data != nullptr && *data == '/') {
            dir = std::string(data) + "/sorvex/";
        } else {
            dir = std::string(home != nullptr ? home : "") + "/.local/share/sorvex/";
        }
        std::error_code ignored;
        std::filesystem::create_directories(dir, ignored);
#else
        char buffer[PATH_MAX];
        const ssize_t len = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (len > 0) {
            dir.assign(buffer, static_cast<std::size_t>(len));
            // This keeps the text up to and including the last '/', so "/opt/sorvex/sorvex"
            // becomes "/opt/sorvex/".
            dir.erase(dir.find_last_of('/') + 1);
        } else {
            dir = "./";
        }
#endif
    }
    // Every branch leaves dir non-empty before back() is read, and a SORVEX_DIR without a closing
    // slash gets one here.
    if (dir.back() != '/') dir += '/';
    return dir;
}

} // namespace sorvex
