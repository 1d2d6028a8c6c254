#include "core/update/file_utils.h"

#include <filesystem>
#include <system_error>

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

} // namespace

void ClearReadOnly(const std::string& path) {
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (ec || !fs::exists(status)) return;
    if ((status.permissions() & fs::perms::owner_write) == fs::perms::none) {
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
    }
}

void ListFilesRecursive(const std::string& folder, std::vector<std::string>& list) {
    const std::string dir = folder.empty() ? std::string("./") : WithTrailingDelimiter(folder);
    std::vector<std::string> subFolders;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string full = dir + name;
        std::error_code typeError;
        if (it->is_directory(typeError) && !it->is_symlink(typeError)) {
            subFolders.push_back(full);
        } else if (!it->is_directory(typeError)) {
            list.push_back(full);
        }
    }
    for (const auto& sub : subFolders)
        ListFilesRecursive(sub, list);
}

std::string WithTrailingDelimiter(const std::string& path) {
    if (path.empty() || IsSeparator(path.back())) return path;
    return path + "/";
}

bool DeleteTree(const std::string& folder, bool removeFolder) {
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(folder, ec))) return false;
    const std::string dir = WithTrailingDelimiter(folder);
    bool allGone = true;
    std::vector<std::string> entries;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        entries.push_back(dir + it->path().filename().string());
    }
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

} // namespace sorvex
