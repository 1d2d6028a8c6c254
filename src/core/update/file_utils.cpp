/*
 * File-system helpers for the updater that do not follow symbolic links. Status is read with
 * symlink_status, links are removed or listed rather than entered, and files are opened through
 * OpenOwnFile. Paths are built as strings with "/" between parts, and WithTrailingDelimiter and
 * WithoutTrailingDelimiter normalise their ends before paths are joined or examined.
 */
#include "core/update/file_utils.h"

#include "core/support/own_file.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvex {
namespace fs = std::filesystem;

namespace {

bool IsSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\' || c == ':';
#else
    return c == '/';
#endif
}

// The path without separators at its end: "temp/" names the link itself as "temp", where a
// trailing separator would resolve it.
std::string WithoutTrailingDelimiter(std::string path) {
    // A lone "/" is kept, so the root does not become an empty path.
    while (path.size() > 1 && IsSeparator(path.back()))
        path.pop_back();
    return path;
}

} // namespace

void ClearReadOnly(const std::string& path) {
    std::error_code ec;
    const auto status = fs::symlink_status(WithoutTrailingDelimiter(path), ec);
    // An error, a missing path and a link all end here, so only a real file or folder is changed.
    if (ec || !fs::exists(status) || fs::is_symlink(status)) return;
    if ((status.permissions() & fs::perms::owner_write) == fs::perms::none) {
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
    }
}

void ListFilesRecursive(const std::string& folder, std::vector<std::string>& list) {
    const std::string dir = folder.empty() ? std::string("./") : WithTrailingDelimiter(folder);
    std::vector<std::string> subFolders;
    std::error_code ec;
    // A folder that cannot be read, or an error while reading it, ends its listing quietly,
    // keeping what was gathered so far.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string full = dir + name;
        std::error_code typeError;
        // is_directory follows a link. A link to a folder fails both tests, so it is neither
        // listed nor entered, while a link to a file or a dangling link reads as a file and is
        // listed.
        if (it->is_directory(typeError) && !it->is_symlink(typeError)) {
            subFolders.push_back(full);
        } else if (!it->is_directory(typeError)) {
            list.push_back(full);
        }
    }
    // Sub-folders are visited only after every file of this folder has been appended.
    for (const auto& sub : subFolders)
        ListFilesRecursive(sub, list);
}

std::string WithTrailingDelimiter(const std::string& path) {
    if (path.empty() || IsSeparator(path.back())) return path;
    return path + "/";
}

bool DeleteTree(const std::string& folder, bool removeFolder) {
    std::error_code ec;
    // symlink_status keeps a link to a folder from counting as a folder, so its target is never
    // emptied.
    if (!fs::is_directory(fs::symlink_status(WithoutTrailingDelimiter(folder), ec))) return false;
    const std::string dir = WithTrailingDelimiter(folder);
    bool allGone = true;
    std::vector<std::string> entries;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        entries.push_back(dir + it->path().filename().string());
    }
    // A reading error keeps the tree from counting as gone, yet the entries already read are still
    // deleted.
    if (ec) allGone = false;
    for (const auto& entry : entries) {
        std::error_code typeError;
        const auto status = fs::symlink_status(entry, typeError);
        if (fs::is_directory(status)) {
            if (!DeleteTree(entry, true)) allGone = false;
            continue;
        }
        if (!fs::is_symlink(status)) ClearReadOnly(entry);
        std::error_code removeError;
        if (!fs::remove(entry, removeError)) allGone = false;
    }
    if (removeFolder && allGone) {
        std::error_code removeError;
        if (!fs::remove(folder, removeError)) allGone = false;
    }
    return allGone;
}

void DeleteFileIfExists(const std::string& path) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return;
    ClearReadOnly(path);
    fs::remove(path, ec);
}

std::vector<std::string> FindLinks(const std::string& folder) {
    std::vector<std::string> links;
    // A stack of folder paths relative to the root, starting with the root itself as "". Each
    // holds a trailing "/", so names can be appended directly.
    std::vector<std::string> pending{""};
    const std::string root = WithTrailingDelimiter(folder);
    while (!pending.empty()) {
        const std::string relative = pending.back();
        pending.pop_back();
        std::error_code ec;
        for (fs::directory_iterator it(root + relative, ec), end; !ec && it != end;
             it.increment(ec)) {
            const std::string name = relative + it->path().filename().string();
            std::error_code typeError;
            const auto status = it->symlink_status(typeError);
            if (fs::is_symlink(status)) {
                links.push_back(name);
            } else if (fs::is_directory(status)) {
                pending.push_back(name + "/");
            }
        }
    }
    // Sorting makes the result independent of the order the file system gives.
    std::sort(links.begin(), links.end());
    return links;
}

bool MakeFoldersBelow(const std::string& root, const std::string& relative) {
    std::string path = WithoutTrailingDelimiter(root);
    std::size_t start = 0;
    while (start < relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        // Empty parts are skipped: "a//b/" below "/opt/p/" makes "/opt/p/a" and then "/opt/p/a/b".
        if (end > start) {
            path += "/" + relative.substr(start, end - start);
            std::error_code ec;
            auto status = fs::symlink_status(path, ec);
            if (!fs::exists(status)) {
                // A failed creation is not reported here; the status read again below decides.
                fs::create_directory(path, ec);
                status = fs::symlink_status(path, ec);
            }
            if (!fs::is_directory(status)) return false; // a link reads as no folder here
        }
        start = end + 1;
    }
    return true;
}

namespace {

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as a failure, which also keeps the loop from spinning.
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

bool WriteOwnFile(const std::string& path, std::string_view bytes, unsigned mode) {
    const int fd = OpenOwnFile(path, O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (fd < 0) return false;
    const bool written = WriteAll(fd, bytes);
    // The file is closed even after a failed write, and a failing close also reports failure.
    return ::close(fd) == 0 && written;
}

bool CopyFileNoLinks(const std::string& from, const std::string& to) {
    const int in = OpenOwnFile(from, O_RDONLY, 0);
    if (in < 0) return false;
    struct stat st{};
    std::error_code ec;
    // A folder at the target is refused before anything there is removed.
    if (::fstat(in, &st) != 0 || fs::is_directory(fs::symlink_status(to, ec))) {
        ::close(in);
        return false;
    }
    fs::remove(to, ec); // a link is removed itself
    // O_EXCL makes the open fail if something has reappeared at `to` since the removal. The 07777
    // mask passes on the set-id and sticky bits along with the permission bits.
    const int out = OpenOwnFile(to, O_WRONLY | O_CREAT | O_EXCL, st.st_mode & 07777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool copied = true;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // A read error ends the copy as end of file would, but marks it failed.
        if (n < 0) copied = false;
        if (n <= 0) break;
        if (!WriteAll(out, std::string_view(buffer, static_cast<std::size_t>(n)))) {
            copied = false;
            break;
        }
    }
    ::close(in);
    return ::close(out) == 0 && copied;
}

} // namespace sorvex
