#include "core/platform/file_lock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace sorvex {

struct FileLock::Handle {
    int fd = -1;
    ~Handle() {
        if (fd >= 0) ::close(fd); // closing releases the lock
    }
};

FileLock::FileLock(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
FileLock::FileLock(FileLock&&) noexcept = default;
FileLock& FileLock::operator=(FileLock&&) noexcept = default;
FileLock::~FileLock() = default;

std::optional<FileLock> FileLock::TryLock(const std::string& path) {
    auto handle = std::make_unique<Handle>();
    handle->fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (handle->fd < 0) return std::nullopt;
    if (::flock(handle->fd, LOCK_EX | LOCK_NB) != 0) return std::nullopt;
    return FileLock(std::move(handle));
}

std::optional<FileLock> FileLock::Lock(const std::string& path) {
    auto handle = std::make_unique<Handle>();
    handle->fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (handle->fd < 0) return std::nullopt;
    int rc;
    do {
        rc = ::flock(handle->fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return std::nullopt;
    return FileLock(std::move(handle));
}

} // namespace sorvex
