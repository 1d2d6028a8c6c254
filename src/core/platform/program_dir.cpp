/*
 * Joins paths. An empty directory, or a name starting with '/' or having ':' as its second
 * character, returns the name unchanged.
 */
#include "core/platform/program_dir.h"

namespace sorvex {

std::string JoinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (!name.empty() && (name.front() == '/' || (name.size() > 1 && name[1] == ':'))) return name;
    const char last = dir.back();
    if (last == '/' || last == '\\') return dir + name;
    return dir + "/" + name;
}

} // namespace sorvex
