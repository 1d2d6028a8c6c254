// A file system for SQLite connections that walk through much of a file: the database's
// pages are read from the disk cache a block of many pages at a time, and each following
// page that falls in the block is copied from it, instead of one system call per page.
// The block is only used while the connection holds its lock on the file, and never for
// a file in WAL mode, so every page read is the file's own.
#pragma once

namespace sorvex {

// The file system's name for sqlite3_open_v2, registered on the first call; null when
// SQLite has no default file system to build on.
const char* BlockReadVfs();

} // namespace sorvex
