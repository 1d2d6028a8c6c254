// Where the program keeps its files: the program file's directory, or SORVEX_DIR.
#pragma once

#include <string>

namespace sorvex {

// The program directory with a trailing "/". SORVEX_DIR, when set and not empty, wins
// over the directory of the running executable.
std::string ProgramDir();

// The full path of the running program file (what the run entry starts). SORVEX_DIR does
// not change it.
std::string ProgramFilePath();

// Joins a directory and a file name with exactly one separator.
std::string JoinPath(const std::string& dir, const std::string& name);

} // namespace sorvex
