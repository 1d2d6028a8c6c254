// A file system of ours over SQLite's default one for connections that walk through much
// of a file, so that the engine's page-sized reads cost one system call a block of 64 KiB
// instead of one a page: a miss reads the block around the page, and the following pages
// that fall in it are copied from it. A block is only kept while the connection holds its
// lock on the file (dropped when it takes its first lock and when it gives up its last),
// never for a file in WAL mode, and is dropped where the connection itself writes into it,
// so every page read is the file's own. Writes, syncs and everything else go to the
// default file as they are: SQLite's own write order stands.
#pragma once

namespace sorvex {

// The database file, an attached one and a temporary database read in blocks; journals
// read as they are. Null when SQLite has no default file system to build on.
const char* WalkVfs();

} // namespace sorvex
