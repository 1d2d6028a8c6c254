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

std::unique_ptr<FileLock::Handle> OpenLockFile(const std::string& path) {
    auto handle = std::make_unique<FileLock::Handle>();
    const int size = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(size > 0 ? size : 1, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), size);
    handle->file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle;
}

bool LockHandle(HANDLE file, bool wait) {
    OVERLAPPED at{};
    const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    return LockFileEx(file, flags, 0, 1, 0, &at) != 0;
}

} // namespace

FileLock::FileLock(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
FileLock::FileLock(FileLock&&) noexcept = default;
FileLock& FileLock::operator=(FileLock&&) noexcept = default;
FileLock::~FileLock() = default;

std::optional<FileLock> FileLock::TryLock(const std::string& path) {
    auto handle = OpenLockFile(path);
    if (handle->file == INVALID_HANDLE_VALUE || !LockHandle(handle->file, false)) return std::nullopt;
    return FileLock(std::move(handle));
}

std::optional<FileLock> FileLock::Lock(const std::string& path) {
    auto handle = OpenLockFile(path);
    if (handle->file == INVALID_HANDLE_VALUE || !LockHandle(handle->file, true)) return std::nullopt;
    return FileLock(std::move(handle));
}

} // namespace sorvex
