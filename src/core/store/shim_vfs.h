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
    // kShimBlockSize bytes for the files opened with one of the kind's read block flags,
    // else null; the file system's own xClose frees it.
    char* readBlock;
};

inline constexpr int kShimBlockSize = 64 << 10;

inline sqlite3_file* RealFile(sqlite3_file* file) {
    return reinterpret_cast<ShimFile*>(file)->real;
}

// One such file system: its files are structs of fileBytes, `own` holds the calls it
// makes its own (null entries go to the default file as they are), and the files opened
// with any of readBlockFlags get a read block. Lives
// as long as the program: SQLite keeps `vfs`.
struct ShimKind {
    const char* name = nullptr;
    std::size_t fileBytes = 0;
    sqlite3_io_methods own{};
    int readBlockFlags = 0;
    sqlite3_vfs vfs{};
    sqlite3_vfs* under = nullptr;
};

// Registers the kind's file system over the default one (not as the default). Gives its
// name, or null when SQLite has no default file system or refuses it. Once per kind.
const char* RegisterShimVfs(ShimKind& kind);

} // namespace sorvex
