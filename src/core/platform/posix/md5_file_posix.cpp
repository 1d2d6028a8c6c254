#include "core/support/md5.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace sorvex {

std::optional<TMD5Digest> MD5File(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // Writers that play by the rules (advisory locks) are kept out while we read.
    flock(fd, LOCK_SH | LOCK_NB);
    struct stat info {};
    const off_t size = fstat(fd, &info) == 0 ? info.st_size : -1;
    MD5 md5;
    // The digest is fed in 4096-byte blocks; the file is read sixteen blocks at a time so
    // that system calls do not cost more than the hashing.
    constexpr std::size_t kBlock = 4096;
    auto buffer = std::make_unique<std::uint8_t[]>(16 * kBlock);
    off_t total = 0;
    bool failed = false;
    while (size < 0 || total < size) {
        const ssize_t got = read(fd, buffer.get(), 16 * kBlock);
        if (got < 0) {
            failed = true;
            break;
        }
        if (got == 0) break;
        for (ssize_t pos = 0; pos < got; pos += kBlock) {
            md5.Update(buffer.get() + pos, std::min<std::size_t>(kBlock, static_cast<std::size_t>(got - pos)));
        }
        total += got;
    }
    close(fd);
    if (failed) return std::nullopt;
    return md5.Final();
}

} // namespace sorvex
