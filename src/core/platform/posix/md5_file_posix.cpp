#include "core/support/md5.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvex {

std::optional<TMD5Digest> MD5File(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // Writers that play by the rules (advisory locks) are kept out while we read.
    flock(fd, LOCK_SH | LOCK_NB);
    struct stat info {};
    const off_t size = fstat(fd, &info) == 0 ? info.st_size : -1;
    MD5 md5;
    std::uint8_t block[4096];
    off_t total = 0;
    bool failed = false;
    while (size < 0 || total < size) {
        const ssize_t got = read(fd, block, sizeof block);
        if (got < 0) {
            failed = true;
            break;
        }
        if (got == 0) break;
        md5.Update(block, static_cast<std::size_t>(got));
        total += got;
    }
    close(fd);
    if (failed) return std::nullopt;
    return md5.Final();
}

} // namespace sorvex
