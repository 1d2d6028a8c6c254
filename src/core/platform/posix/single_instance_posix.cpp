#include "core/platform/single_instance.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvex {
namespace {

// A directory only this account can change: nobody else can plant a link or a file of
// their own in it.
bool PrivateDirectory(const std::string& dir) {
    struct stat st {};
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Where the lock file goes; "" when there is no safe place. A directory given by the
// caller or by SORVEX_LOCK_DIR is taken as it is (the file itself is still checked).
std::string LockDirectory(const std::string& lockDir) {
    if (!lockDir.empty()) return lockDir;
    if (const char* env = std::getenv("SORVEX_LOCK_DIR"); env != nullptr && *env != '\0') {
        return env;
    }
    if (const char* run = std::getenv("XDG_RUNTIME_DIR");
        run != nullptr && run[0] == '/' && PrivateDirectory(run)) {
        return run;
    }
    // No runtime directory (a cron job, su without a login): a directory of this account's
    // own in /tmp, made private, and used only when it still is.
    const std::string dir = "/tmp/sorvex-" + std::to_string(::geteuid());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return PrivateDirectory(dir) ? dir : std::string();
}

} // namespace

SingleInstance::SingleInstance(const std::string& guid, const std::string& lockDir) {
    const std::string dir = LockDirectory(lockDir);
    if (dir.empty()) return; // no safe lock: run as the first copy
    const std::string path = dir + "/sorvex-" + guid + ".lock";
    // Never through a link, and never a file of another account's: either could point the
    // open at a file this account owns elsewhere.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) return; // a link, a file not ours, no directory: run as the first copy
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        st.st_nlink != 1) {
        ::close(fd_);
        fd_ = -1;
        return;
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
