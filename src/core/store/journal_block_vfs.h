// A file system for SQLite connections that rewrite much of a file in one transaction:
// the rollback journal's appends (a page number, the page and a checksum, three writes a
// page) are gathered and written a block at a time, instead of three system calls a page.
// Whatever was gathered is written before the journal is synced, read, measured, truncated
// or closed, so the journal on the disk is the same at every sync as without the blocks,
// and the database file is only written once the journal is synced, as ever. Only for
// connections that sync the journal (synchronous NORMAL or FULL, SQLite's default).
#pragma once

namespace sorvex {

// The file system's name for sqlite3_open_v2, registered on the first call; null when
// SQLite has no default file system to build on.
const char* JournalBlockVfs();

} // namespace sorvex
