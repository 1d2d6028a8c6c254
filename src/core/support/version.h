// The program's version: four decimal numbers joined by points. It comes from the project
// version in the top CMakeLists.txt, the one place it is written; the window title, the
// command line's --version and the Debian package all take it from there.
#pragma once

#include <string>

namespace sorvex {

inline std::string ProgramVersion() {
    return SORVEX_VERSION;
}

} // namespace sorvex
