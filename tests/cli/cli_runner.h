// Runs the real sorvex-cli binary and collects what it printed and its exit code.
#pragma once

#include <string>
#include <vector>

namespace sorvex::test {

struct CliResult {
    int exitCode = -1; // 128 + signal when the program was killed
    std::string out;
    std::string err;
};

struct CliRunOptions {
    // Drop to the "nobody" user first when running as root, so file permissions hold.
    bool unprivileged = false;
    // The file the program reads as its stdin; empty: the test's own.
    std::string stdinPath = {};
    // "NAME=value" entries added to the program's environment.
    std::vector<std::string> environment = {};
};

CliResult RunCli(const std::vector<std::string>& args, const CliRunOptions& options = {});

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text);

} // namespace sorvex::test
