// An exclusive lock on a file, held for the life of the object: keeps two searches of one
// program directory from interleaving their transactions.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace sorvex {

// Why no lock was taken: another holder has it, or the file could not be opened or locked
// at all (a read-only folder, a folder or a link at its name, another account's file).
struct FileLockFailure {
    bool HeldElsewhere = false;
    std::string Reason; // what failed, naming the file; empty when HeldElsewhere
};

class FileLock {
public:
    // Takes the lock, or nothing at once when another process holds it or the file cannot
    // be opened; failure, when given, says which. A link at the path is never followed,
    // and a file made here is readable and writable by its owner only.
    static std::optional<FileLock> TryLock(const std::string& path,
                                           FileLockFailure* failure = nullptr);
    // Takes the lock, waiting as long as another process holds it. Nothing when the file
    // cannot be opened or locked (then failure says what failed).
    static std::optional<FileLock> Lock(const std::string& path,
                                        FileLockFailure* failure = nullptr);

    FileLock(FileLock&&) noexcept;
    FileLock& operator=(FileLock&&) noexcept;
    ~FileLock();

    struct Handle; // the platform's open file

private:
    explicit FileLock(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> handle_;
};

} // namespace sorvex
