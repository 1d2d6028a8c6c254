// What our file systems built on SQLite's default one share: each open file keeps the
// default file right after its own state, and every call a file system does not make its
// own, of a file or of the file system itself, goes to the default one as it is.
#pragma once

#include <sqlite3.h>

#include <cstddef>

namespace sorvex {

// The head of every file of such a file system. The engine allocates szOsFile bytes a
// file: the file system's own struct (this head first, then its state), then the default
// file.
struct ShimFile {
    sqlite3_file base; // first, so that a sqlite3_file* is a ShimFile*
    sqlite3_io_methods methods;
    sqlite3_file* real;
};

inline sqlite3_file* RealFile(sqlite3_file* file) {
    return reinterpret_cast<ShimFile*>(file)->real;
}

using ShimOpen = int (*)(sqlite3_vfs*, sqlite3_filename, sqlite3_file*, int, int*);

// Fills `vfs` as a file system named `name` over the default one, whose files are structs
// of fileBytes opened by `open`, and registers it (not as the default). Gives the name, or
// null when SQLite has no default file system or refuses it. Once per file system.
const char* RegisterShimVfs(sqlite3_vfs& vfs, const char* name, std::size_t fileBytes,
                            ShimOpen open);

// Opens the default file of `name` behind a struct of fileBytes at `file` (zeroed first)
// and gives it the methods of `own`, whose null entries go to the default file as they
// are. As the default xOpen, it may fail with methods set: the engine then closes the file.
int OpenShimFile(sqlite3_vfs* vfs, std::size_t fileBytes, const sqlite3_io_methods& own,
                 sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags);

} // namespace sorvex
