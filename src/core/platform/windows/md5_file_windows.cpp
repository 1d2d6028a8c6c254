/*
 * Hashes a file's content with MD5, reading 4096-byte blocks up to the size the file had once
 * opened. Gives nothing when it cannot be opened or a read fails.
 */
#include "core/support/md5.h"

#include <windows.h>

namespace sorvex {

std::optional<TMD5Digest> MD5File(const std::string& path) {
    const int wlen = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wlen), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), wlen);
    // Readers may share the file, writers may not.
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    LARGE_INTEGER size{};
    // This size bounds the loop: a file that shrinks ends at a zero-byte read, and one that grows
    // is hashed only up to this size.
    GetFileSizeEx(file, &size);
    MD5 md5;
    std::uint8_t block[4096];
    long long total = 0;
    bool failed = false;
    while (total < size.QuadPart) {
        DWORD got = 0;
        if (!ReadFile(file, block, sizeof block, &got, nullptr)) {
            failed = true;
            break;
        }
        if (got == 0) break;
        md5.Update(block, got);
        total += got;
    }
    CloseHandle(file);
    if (failed) return std::nullopt;
    return md5.Final();
}

} // namespace sorvex
