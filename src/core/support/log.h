// The program's log: a trace of what unattended searches did, kept in a small rotating
// file in the program directory, and echoed to stderr by the command-line program. The
// rest of the program writes through these few calls only; what does the writing stays
// behind them.
//
// Never log cookie values or cookie headers: the log is a plain file anyone helping the
// seller may be sent.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sorvex {

inline constexpr const char* kLogFileName = "sorvex.log";
// sorvex.log plus sorvex.1.log and sorvex.2.log: at most three files of 1 MiB each.
inline constexpr std::size_t kLogFileBytes = 1024 * 1024;
inline constexpr std::size_t kLogFiles = 3;

struct LogOptions {
    std::string program;           // who writes ("sorvex", "sorvex-cli"), in every line
    bool warningsToStderr = false; // warnings and errors also go to stderr, as their bare text
    std::size_t fileBytes = kLogFileBytes;
    std::size_t files = kLogFiles;
};

// Starts the log (again); until a directory is set, lines go to stderr only, if at all.
void StartLog(const LogOptions& options);
// The program directory whose log file takes the lines from now on. The file is opened
// with the first line, so a command that logs nothing leaves no file behind; a directory
// where it cannot be written is no failure, the lines then go to stderr only (if there).
void SetLogDirectory(const std::string& directory);
// Ends the log: the file is closed and later lines go nowhere.
void StopLog();

void LogInfo(std::string_view text);
void LogWarn(std::string_view text);
void LogError(std::string_view text);

} // namespace sorvex
