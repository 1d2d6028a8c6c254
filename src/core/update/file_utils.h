// The small file utilities of the updater. Paths use "/"; on POSIX a file is read-only
// when its owner may not write it.
#pragma once

#include <string>
#include <vector>

namespace sorvex {

// Makes an existing read-only file or folder writable again; other bits are kept.
void ClearReadOnly(const std::string& path);

// Appends the full path of every file in the folder (in the order the file system gives
// them), then does the same for each sub-folder. Links to folders are not followed.
// An empty folder name means the current folder.
void ListFilesRecursive(const std::string& folder, std::vector<std::string>& list);

// "" stays ""; a path that already ends in a separator stays; anything else gets "/".
std::string WithTrailingDelimiter(const std::string& path);

// Deletes everything inside the folder (links are removed, never followed) and, when
// removeFolder is set and all of it went, the folder itself. False when the folder does not
// exist or any deletion failed.
bool DeleteTree(const std::string& folder, bool removeFolder);

// Deletes a file after making it writable; nothing happens when it does not exist.
void DeleteFileIfExists(const std::string& path);

} // namespace sorvex
