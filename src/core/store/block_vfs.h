// Two file systems of ours over SQLite's default one for connections that move much of a
// file at once, so that the engine's page-sized reads and writes cost one system call a
// block of 64 KiB instead of one a page:
// - reads: a miss reads the block around the page, and the following pages that fall in
//   it are copied from it. A block is only kept while the connection holds its lock on the
//   file (dropped when it takes its first lock and when it gives up its last), never for a
//   file in WAL mode, and is dropped where the connection itself writes into it, so every
//   page read is the file's own.
// - writes: a write that follows the last one is gathered; whatever was gathered goes to
//   the file before anything that could see it or depend on it (a read of its range, a
//   read that misses the block, a sync, a size query, a truncation, a file control, the
//   lock given up, the close). The file on the disk at each sync is the one without the
//   gathering. When writing what was gathered fails, that call and every later one of the
//   file fail until it is closed, so no later step can go on as if the pages were there.
#pragma once

namespace sorvex {

// For connections that walk through a file: the database file and an attached one read
// in blocks, and a temporary database reads and writes in blocks. Journals go as they are.
// Null when SQLite has no default file system to build on.
const char* WalkVfs();

// For a connection that rewrites much of a file in one transaction (SqliteDb::ReplaceWith):
// the database file as above, and the rollback journal's appends (a page number, the page
// and a checksum, three writes a page) gathered too. The journal is written out before it
// is synced, so the file is only written after every record covering it is on the disk.
// Only for connections that sync (synchronous NORMAL or FULL, SQLite's default): without
// the syncs, a process that died after its commit could leave pages only gathered. Null as
// above.
const char* RewriteVfs();

} // namespace sorvex
