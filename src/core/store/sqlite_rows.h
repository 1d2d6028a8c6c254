// The function through which statements from SqliteDb::PrepareRows hand their rows over.
#pragma once

struct sqlite3;

namespace sorvex {

// Registers it on a connection just opened; an SQLite result code.
int AddRowFunction(sqlite3* db);

} // namespace sorvex
