// The small file utilities of the updater. Paths use "/"; on POSIX a file is read-only
// when its owner may not write it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorvex {

// Makes an existing read-only file or folder writable again; other bits are kept. A link is
// left alone: its target may lie outside.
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

// Deletes a file after making it writable; nothing happens when it does not exist. A link
// is removed itself, never followed.
void DeleteFileIfExists(const std::string& path);

// The links anywhere below the folder (the folder itself not counted), as paths relative
// to it; a link to a folder is listed, never entered. An update writes nothing while there
// is one: through it, a file or a folder outside the program directory would be changed.
std::vector<std::string> FindLinks(const std::string& folder);

// Makes the folders of `relative` (a path of folders separated by "/") below root, one at a
// time. False when one of them is a link or no folder, or cannot be made.
bool MakeFoldersBelow(const std::string& root, const std::string& relative);

// Writes bytes as the file at path with exactly `mode`; an old file there is replaced, a
// link or a folder there refused.
bool WriteOwnFile(const std::string& path, std::string_view bytes, unsigned mode);

// Copies the file `from` to the new file `to` (whatever was at `to` removed first, a link
// itself), following a link at neither name; the copy gets the permission bits of `from`.
bool CopyFileNoLinks(const std::string& from, const std::string& to);

} // namespace sorvex
