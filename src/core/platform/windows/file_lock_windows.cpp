/*
 * Windows side of the file lock: opens the lock file (creating it when it is missing), refuses a
 * link or directory at its name, and takes an exclusive lock on the file's first byte. The lock
 * lasts as long as the Handle: closing the file releases it, and moving a FileLock moves the
 * handle with it. TryLock reports a lock that is already held as a failure whose first field is
 * true; Lock waits until the lock is free.
 */
#include "core/platform/file_lock.h"

#include <windows.h>

namespace sorvex {

struct FileLock::Handle {
    HANDLE file = INVALID_HANDLE_VALUE;
    ~Handle() {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file); // closing releases the lock
    }
};

namespace {

// Fills failure only when the caller passed one, as "what path: system error N" with false in the
// first field.
void Fail(FileLockFailure* failure, const std::string& what, const std::string& path, DWORD error) {
    if (failure != nullptr)
        *failure = {false, what + " " + path + ": system error " + std::to_string(error)};
}

// Nothing when the file cannot be opened; failure then says why. A link (a reparse point)
// at the name is opened as itself and refused, never followed.
std::unique_ptr<FileLock::Handle> OpenLockFile(const std::string& path, FileLockFailure* failure) {
    auto handle = std::make_unique<FileLock::Handle>();
    // The length passed as -1 counts the terminating null. If conversion fails, size is 0 and the
    // buffer holds a single null, so the name opened is empty.
    const int size = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(size > 0 ? size : 1, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), size);
    // OPEN_ALWAYS creates the file when needed. Read and write sharing lets every copy open the
    // same file, so they contend only through the byte lock. The reparse-point flag opens a link
    // as itself.
    handle->file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle->file == INVALID_HANDLE_VALUE) {
        Fail(failure, "cannot open", path, GetLastError());
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle->file, &info)) {
        Fail(failure, "cannot open", path, GetLastError());
        return nullptr;
    }
    // Directories are refused along with links, because only a plain file is locked.
    if ((info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        if (failure != nullptr) *failure = {false, "cannot open " + path + ": a link is at its name"};
        return nullptr;
    }
    return handle;
}

bool LockHandle(HANDLE file, bool wait, const std::string& path, FileLockFailure* failure) {
    // The zeroed OVERLAPPED puts the one locked byte at offset 0.
    OVERLAPPED at{};
    const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    if (LockFileEx(file, flags, 0, 1, 0, &at) != 0) return true;
    const DWORD error = GetLastError();
    // Only a non-waiting attempt on a byte that is already held gives {true, {}}, meaning another
    // holder has it; every other error is reported with its system code.
    if (!wait && error == ERROR_LOCK_VIOLATION) {
        if (failure != nullptr) *failure = {true, {}};
    } else {
        Fail(failure, "cannot lock", path, error);
    }
    return false;
}

} // namespace

FileLock::FileLock(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
FileLock::FileLock(FileLock&&) noexcept = default;
FileLock& FileLock::operator=(FileLock&&) noexcept = default;
FileLock::~FileLock() = default;

// Returns at once, either with the lock or with failure saying why it is not held.
std::optional<FileLock> FileLock::TryLock(const std::string& path, FileLockFailure* failure) {
    auto handle = OpenLockFile(path, failure);
    if (!handle || !LockHandle(handle->file, false, path, failure)) return std::nullopt;
    return FileLock(std::move(handle));
}

// Blocks in LockFileEx until the holder closes its file.
std::optional<FileLock> FileLock::Lock(const std::string& path, FileLockFailure* failure) {
    auto handle = OpenLockFile(path, failure);
    if (!handle || !LockHandle(handle->file, true, path, failure)) return std::nullopt;
    return FileLock(std::move(handle));
}

} // namespace sorvex
