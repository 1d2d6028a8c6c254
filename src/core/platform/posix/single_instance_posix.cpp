#include "core/platform/single_instance.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvex {
namespace {

std::string LockDirectory(const std::string& lockDir) {
    if (!lockDir.empty()) return lockDir;
    if (const char* env = std::getenv("SORVEX_LOCK_DIR"); env != nullptr && *env != '\0') {
        return env;
    }
    return "/tmp";
}

} // namespace

SingleInstance::SingleInstance(const std::string& guid, const std::string& lockDir) {
    const std::string path = LockDirectory(lockDir) + "/sorvex-" + guid + ".lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
        // Other accounts must be able to open the file to test the lock.
        ::fchmod(fd_, 0666);
    } else if (errno == EACCES || errno == EPERM) {
        // Another account's file in a sticky directory: reading is enough to test its lock.
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            // The lock exists but may not be looked at: count it as a running copy.
            another_ = errno == EACCES || errno == EPERM;
            return;
        }
    } else {
        return; // no lock possible: run as the first copy
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        owned_ = true;
        return;
    }
    another_ = errno == EWOULDBLOCK;
    ::close(fd_);
    fd_ = -1;
}

SingleInstance::~SingleInstance() {
    // The file stays: removing it would race with a copy that just opened it.
    if (fd_ >= 0) ::close(fd_);
}

} // namespace sorvex
