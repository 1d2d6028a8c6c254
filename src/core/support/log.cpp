#include "core/support/log.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <memory>
#include <mutex>
#include <vector>

namespace sorvex {
namespace {

// The log's state; the updater's thread logs too.
struct LogState {
    std::mutex mutex;
    LogOptions options;
    bool started = false;
    std::string directory;  // where the file goes; none yet when empty
    bool fileTried = false; // opening the file was tried (once per directory)
    std::shared_ptr<spdlog::logger> logger;
};

LogState& State() {
    static LogState state;
    return state;
}

// Builds the logger from what is known now: stderr when asked, the file once a directory
// is set and a line is about to be written.
void Rebuild(LogState& s) {
    std::vector<spdlog::sink_ptr> sinks;
    if (s.options.warningsToStderr) {
        // The bare text: lines such as "database error: ..." read as they always have.
        auto err = std::make_shared<spdlog::sinks::stderr_sink_mt>();
        err->set_level(spdlog::level::warn);
        err->set_pattern("%v");
        sinks.push_back(err);
    }
    if (!s.directory.empty()) {
        s.fileTried = true;
        try {
            // rotating_file_sink counts the rotated files besides the current one.
            auto file = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
                s.directory + kLogFileName, s.options.fileBytes,
                s.options.files > 1 ? s.options.files - 1 : 1);
            file->set_pattern("%Y-%m-%d %H:%M:%S.%e %n[%P] %l: %v");
            sinks.push_back(file);
        } catch (const std::exception&) {
            // A read-only program directory: nothing to keep the trace in.
        }
    }
    s.logger = std::make_shared<spdlog::logger>(s.options.program, sinks.begin(), sinks.end());
    s.logger->set_level(spdlog::level::info);
    // Every line reaches the file at once: the trace must survive a crash or a kill.
    s.logger->flush_on(spdlog::level::info);
}

void Write(spdlog::level::level_enum level, std::string_view text) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.started) return;
    try {
        if (!s.logger || (!s.directory.empty() && !s.fileTried)) Rebuild(s);
        s.logger->log(level, "{}", text);
    } catch (const std::exception&) {
        // A log that cannot be written must never stop what it traces.
    }
}

} // namespace

void StartLog(const LogOptions& options) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.options = options;
    s.started = true;
    s.directory.clear();
    s.fileTried = false;
    s.logger.reset();
}

void SetLogDirectory(const std::string& directory) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    std::string dir = directory;
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    if (dir == s.directory) return;
    s.directory = dir;
    s.fileTried = false;
    s.logger.reset();
}

void StopLog() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.started = false;
    s.directory.clear();
    s.fileTried = false;
    s.logger.reset();
}

void LogInfo(std::string_view text) {
    Write(spdlog::level::info, text);
}
void LogWarn(std::string_view text) {
    Write(spdlog::level::warn, text);
}
void LogError(std::string_view text) {
    Write(spdlog::level::err, text);
}

} // namespace sorvex
