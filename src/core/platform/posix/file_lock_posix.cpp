/*
 * Holds an exclusive flock on a lock file for as long as a FileLock owns its Handle, and the
 * handle's destructor closes the descriptor, which releases the lock. TryLock gives up at once
 * when another holder has the file, Lock waits for it, and both use the optional failure to report
 * why no lock was taken.
 */
#include "core/platform/file_lock.h"
#include "core/support/own_file.h"

#include <cerrno>
#include <cstring>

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

namespace {

// Nothing when the file cannot be opened; failure then says why.
std::unique_ptr<FileLock::Handle> OpenLockFile(const std::string& path, FileLockFailure* failure) {
    auto handle = std::make_unique<FileLock::Handle>();
    handle->fd = OpenOwnFile(path, O_RDWR | O_CREAT, 0600);
    if (handle->fd >= 0) return handle;
    if (failure != nullptr) *failure = {false, OpenFailureText(path, errno)};
    return nullptr;
}

bool LockFailed(const std::string& path, int error, FileLockFailure* failure) {
    // EWOULDBLOCK alone means another holder, so it sets the flag with no text; any other error
    // gets a message.
    if (failure != nullptr) {
        *failure = error == EWOULDBLOCK
                       ? FileLockFailure{true, {}}
                       : FileLockFailure{false, "cannot lock " + path + ": " + std::strerror(error)};
    }
    return false;
}

} // namespace

FileLock::FileLock(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
FileLock::FileLock(FileLock&&) noexcept = default;
FileLock& FileLock::operator=(FileLock&&) noexcept = default;
// These are defined here, where Handle is complete, because the unique_ptr's deleter needs it.
FileLock::~FileLock() = default;

std::optional<FileLock> FileLock::TryLock(const std::string& path, FileLockFailure* failure) {
    auto handle = OpenLockFile(path, failure);
    if (!handle) return std::nullopt;
    // LOCK_NB turns a held lock into an immediate EWOULDBLOCK instead of a wait.
    if (::flock(handle->fd, LOCK_EX | LOCK_NB) != 0) {
        LockFailed(path, errno, failure);
        return std::nullopt;
    }
    return FileLock(std::move(handle));
}

std::optional<FileLock> FileLock::Lock(const std::string& path, FileLockFailure* failure) {
    auto handle = OpenLockFile(path, failure);
    if (!handle) return std::nullopt;
    int rc;
    // A signal that interrupts the wait makes flock fail with EINTR, and the loop waits again.
    do {
        rc = ::flock(handle->fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // A blocking lock that fails is never "held elsewhere".
        const int error = errno == EWOULDBLOCK ? ENOLCK : errno;
        LockFailed(path, error, failure);
        return std::nullopt;
    }
    return FileLock(std::move(handle));
}

} // namespace sorvex
