#include "core/support/log.h"
#include "core/support/own_file.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvex {
namespace {

// The log names hosts and keywords: its files are the owner's alone, whatever the umask,
// and a link planted at one of their names is never written through. Each line is written
// at once (the trace must survive a crash or a kill); past the cap the files move up one
// name (sorvex.log -> sorvex.1.log -> sorvex.2.log), which renames links, never follows them.
class OwnRotatingSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    OwnRotatingSink(std::string directory, std::size_t maxBytes, std::size_t rotated)
        : directory_(std::move(directory)), maxBytes_(maxBytes), rotated_(rotated) {
        Open(); // throws when the file cannot be opened: then there is no file sink
    }
    ~OwnRotatingSink() override { Close(); }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        spdlog::memory_buf_t line;
        formatter_->format(msg, line);
        if (size_ > 0 && size_ + line.size() > maxBytes_) Rotate();
        if (fd_ < 0) return;
        const char* data = line.data();
        std::size_t left = line.size();
        while (left > 0) {
            const ssize_t n = ::write(fd_, data, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return; // a full disk loses the line, never the program
            data += n;
            left -= static_cast<std::size_t>(n);
            size_ += static_cast<std::size_t>(n);
        }
    }
    void flush_() override {}

private:
    std::string Name(std::size_t index) const {
        return directory_ + (index == 0 ? std::string(kLogFileName)
                                        : "sorvex." + std::to_string(index) + ".log");
    }
    void Open() {
        fd_ = OpenOwnFile(Name(0), O_WRONLY | O_APPEND | O_CREAT, 0600);
        if (fd_ < 0) throw std::runtime_error(OpenFailureText(Name(0), errno));
        struct stat st{};
        size_ = ::fstat(fd_, &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
    }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    void Rotate() {
        Close();
        for (std::size_t i = rotated_; i > 0; --i)
            std::rename(Name(i - 1).c_str(), Name(i).c_str());
        try {
            Open();
        } catch (const std::exception&) {
            // Nothing to write to until the next start; the lines still reach stderr.
        }
    }

    std::string directory_;
    std::size_t maxBytes_;
    std::size_t rotated_;
    int fd_ = -1;
    std::size_t size_ = 0;
};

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
            // The rotated files besides the current one.
            auto file = std::make_shared<OwnRotatingSink>(
                s.directory, s.options.fileBytes, s.options.files > 1 ? s.options.files - 1 : 1);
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
