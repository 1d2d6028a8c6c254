// An exclusive lock on a file, held for the life of the object: keeps two searches of one
// program directory from interleaving their transactions.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace sorvex {

class FileLock {
public:
    // Takes the lock, or nothing at once when another process holds it (or the file
    // cannot be opened: then there is nothing to share it with).
    static std::optional<FileLock> TryLock(const std::string& path);
    // Takes the lock, waiting as long as another process holds it. Nothing when the file
    // cannot be opened.
    static std::optional<FileLock> Lock(const std::string& path);

    FileLock(FileLock&&) noexcept;
    FileLock& operator=(FileLock&&) noexcept;
    ~FileLock();

    struct Handle; // the platform's open file

private:
    explicit FileLock(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> handle_;
};

} // namespace sorvex
