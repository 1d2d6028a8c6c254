#include "core/support/own_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace sorvex {

#ifdef _WIN32

// Links there are reparse points; one at the name is refused rather than opened. Modes are
// the owner's read and write bits only.
int OpenOwnFile(const std::string& path, int flags, unsigned mode) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(size > 0 ? size : 1, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), size);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            errno = ELOOP;
            return -1;
        }
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            errno = EISDIR;
            return -1;
        }
    }
    const int permission = (mode & 0200) != 0 ? (_S_IREAD | _S_IWRITE) : _S_IREAD;
    return _wopen(wide.c_str(), flags | _O_BINARY | _O_NOINHERIT, permission);
}

#else

namespace {

// A pipe at the name must not hold the open up; the flag is dropped again once open.
constexpr int kOpenFlags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

int Refuse(int fd, int error) {
    ::close(fd);
    errno = error;
    return -1;
}

} // namespace

int OpenOwnFile(const std::string& path, int flags, unsigned mode) {
    bool created = false;
    int fd = -1;
    if ((flags & O_CREAT) != 0 && (flags & O_EXCL) == 0) {
        // Made here or opened as it is: only a file made here gets the mode, so the
        // exclusive create comes first.
        for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
            fd = ::open(path.c_str(), flags | O_EXCL | kOpenFlags, static_cast<mode_t>(mode));
            if (fd >= 0) {
                created = true;
                break;
            }
            if (errno != EEXIST) return -1;
            fd = ::open(path.c_str(), (flags & ~O_CREAT) | kOpenFlags);
            if (fd < 0 && errno != ENOENT) return -1; // ENOENT: removed meanwhile, again
        }
        if (fd < 0) return -1;
    } else {
        fd = ::open(path.c_str(), flags | kOpenFlags, static_cast<mode_t>(mode));
        if (fd < 0) return -1;
        created = (flags & O_EXCL) != 0;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0) return Refuse(fd, errno);
    if (S_ISDIR(st.st_mode)) return Refuse(fd, EISDIR);
    if (!S_ISREG(st.st_mode)) return Refuse(fd, ENXIO);
    // The umask took bits away from the mode when the file was made: set it as asked.
    if (created && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) return Refuse(fd, errno);
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

#endif

std::string OpenFailureText(const std::string& path, int error) {
    std::string reason;
    switch (error) {
    case ELOOP:
        reason = "a link is at its name";
        break;
    case EISDIR:
        reason = "a folder is at its name";
        break;
    case ENXIO:
        reason = "it is not a regular file";
        break;
    default:
        reason = std::strerror(error);
        break;
    }
    return "cannot open " + path + ": " + reason;
}

} // namespace sorvex
