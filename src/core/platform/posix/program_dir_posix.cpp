#include "core/platform/program_dir.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace sorvex {

std::string ProgramFilePath() {
    char buffer[PATH_MAX];
    const ssize_t len = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return len > 0 ? std::string(buffer, static_cast<std::size_t>(len)) : std::string();
}

std::string ProgramDir() {
    std::string dir;
    if (const char* env = std::getenv("SORVEX_DIR"); env != nullptr && *env != '\0') {
        dir = env;
    } else {
        char buffer[PATH_MAX];
        const ssize_t len = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (len > 0) {
            dir.assign(buffer, static_cast<std::size_t>(len));
            dir.erase(dir.find_last_of('/') + 1);
        } else {
            dir = "./";
        }
    }
    if (dir.back() != '/') dir += '/';
    return dir;
}

} // namespace sorvex
