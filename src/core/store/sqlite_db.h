// RAII wrapper of one SQLite connection and its prepared statements.
//
// Text crosses this boundary as UTF-8 and is stored as GBK bytes in TEXT values (never
// BLOB), so files written by older versions of the program read back unchanged:
//  - Bind(index|name, text) converts UTF-8 to GBK and binds it with sqlite3_bind_text;
//    an empty text is bound as '' (never NULL).
//  - ColumnText decodes the stored GBK bytes to UTF-8 (NULL reads as ""); ColumnRaw gives
//    the bytes as stored.
// Every failure throws DbError with SQLite's own message. Using a closed connection throws
// DbError as well, so a store that failed to open fails later operations instead of
// crashing.
//
// Typical use:
//     SqliteTransaction transaction(db);
//     auto st = db.Prepare("select Idx from KeyWords where UserName=:UserName");
//     st.Bind(":UserName", name);
//     while (st.Step()) { auto idx = st.ColumnInt64(0); ... }
//     transaction.Commit(); // leaving the scope without it rolls back
//
// This is the program's only way to SQLite: the store, the recorder, the history queries
// and their band readers all go through these three types.
#pragma once

#include "core/support/date_time.h"

#include <atomic>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace sorvex {

// Takes the rows of a statement from SqliteDb::PrepareRows, a whole row per call, from
// inside SQLite's engine.
class SqliteRowSink {
public:
    // The row's values in select-list order, valid during the call only. May throw: the
    // step that handed the row over throws it on.
    virtual void Row(int count, sqlite3_value** values) = 0;

protected:
    ~SqliteRowSink() = default;
};

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters are 1-based, or named with their prefix (":UserName").
    SqliteStatement& Bind(int index, std::string_view utf8Text);
    SqliteStatement& Bind(int index, const char* utf8Text) {
        return Bind(index, std::string_view(utf8Text));
    }
    SqliteStatement& Bind(int index, const std::string& utf8Text) {
        return Bind(index, std::string_view(utf8Text));
    }
    SqliteStatement& Bind(int index, double value);
    template <std::integral T> SqliteStatement& Bind(int index, T value) {
        return BindInt64(index, static_cast<std::int64_t>(value));
    }
    SqliteStatement& BindInt64(int index, std::int64_t value);
    SqliteStatement& BindNull(int index);
    // The stored date-time form "yyyy-mm-dd hh:nn:ss:zzz".
    SqliteStatement& BindDateTime(int index, TDateTime value);
    // Bytes exactly as given, still as TEXT (for values that already are GBK).
    SqliteStatement& BindRawText(int index, std::string_view bytes);

    template <typename T> SqliteStatement& Bind(std::string_view name, const T& value) {
        return Bind(ParameterIndex(name), value);
    }
    SqliteStatement& BindDateTime(std::string_view name, TDateTime value) {
        return BindDateTime(ParameterIndex(name), value);
    }
    SqliteStatement& BindNull(std::string_view name) { return BindNull(ParameterIndex(name)); }
    int ParameterIndex(std::string_view name) const;

    // One step: true while a row is available, false when the statement is done.
    bool Step();
    // One step of a statement from SqliteDb::PrepareRows: its row, when there is one, went
    // to sink. Throws std::logic_error for a statement that hands no row over.
    bool StepInto(SqliteRowSink& sink);
    // Steps to the end, for statements that return no rows.
    void Run();
    // Back to the start with the bindings kept, so the statement can run again.
    void Reset();

    int ColumnCount() const;
    std::string ColumnName(int column) const;
    bool ColumnIsNull(int column) const;
    std::string ColumnText(int column) const; // GBK decoded to UTF-8; NULL as ""
    std::string ColumnRaw(int column) const;  // bytes as stored; NULL as ""
    std::int64_t ColumnInt64(int column) const;
    int ColumnInt(int column) const;
    double ColumnDouble(int column) const;
    // A stored date-time text read back; nothing for NULL or a text of another form.
    std::optional<TDateTime> ColumnDateTime(int column) const;

    // One value with its stored type (a large history load reads millions). A blob counts
    // as text; bytes stay valid while the value does. Defined in core/store/sqlite_cells.h,
    // inline: the call alone cost a tenth of a load.
    struct Cell {
        enum Kind { Integer, Real, Text, Null } kind = Null;
        std::int64_t integer = 0;
        double real = 0;
        std::string_view bytes; // Text: as stored (GBK)
    };
    static inline Cell ValueCell(sqlite3_value* value);

private:
    void Check(int rc) const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

// A table, index or column name as an SQL identifier: in double quotes, inner ones doubled.
std::string QuoteIdentifier(std::string_view name);

class SqliteDb {
public:
    // Milliseconds a statement waits for another connection's lock before it fails.
    static constexpr int kBusyTimeoutMs = 5000;

    SqliteDb() = default;
    ~SqliteDb();
    SqliteDb(SqliteDb&& other) noexcept;
    SqliteDb& operator=(SqliteDb&& other) noexcept;
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // Opens (creating when missing) the file at a UTF-8 path, with the busy timeout set.
    // A file that cannot be written opens read-only; writes then fail with DbError.
    void Open(const std::string& path);
    // Opens an existing file for reading only.
    void OpenReadOnly(const std::string& path);
    // Opens an existing file for reading and writing, never creating it: for rewriting much
    // of it in one transaction (ReplaceWith).
    void OpenForRewrite(const std::string& path);
    // Opens a private temporary database, removed when closed, for building a copy of much
    // of a file (ATTACH it).
    void OpenScratch();
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    const std::string& Path() const { return path_; }

    // Runs one or more statements that return no rows.
    void Exec(std::string_view sql);
    SqliteStatement Prepare(std::string_view sql);
    // A statement "select <columns> from ..." (each column an expression, maybe "as" a
    // name; no DISTINCT) whose rows StepInto hands over whole: SQLite calls back once a row
    // with all its values, where reading them one by one takes four calls a value. Rows
    // arrive in the statement's order: where its plan sorts them, the sorted rows are
    // handed over from a subquery. Throws std::invalid_argument for another shape.
    SqliteStatement PrepareRows(std::string_view select);

    // True while a transaction begun on this connection is open.
    bool InTransaction() const;
    std::int64_t LastInsertRowId() const;
    int Changes() const;

    // Names of the file's tables ("type='table'" rows of sqlite_master, in name order).
    std::vector<std::string> TableNames();
    // Column names of a table (table_info pragma).
    std::vector<std::string> ColumnNames(std::string_view table);
    // The collating sequence of a table's column ("BINARY" unless declared otherwise);
    // nothing for a table or column the file does not have.
    std::optional<std::string> ColumnCollation(const std::string& table, const std::string& column);

    // True while this connection holds a transaction that has read but written nothing.
    bool InReadTransaction() const;
    // The file's full name as SQLite resolved it; "" for a temporary or in-memory database.
    std::string FileName() const;
    void SetBusyTimeout(int ms);
    // Makes the statement running on this connection fail with DbError soon after *flag
    // turns true (checked every few thousand steps of SQLite's engine, so also during a
    // long scan that returns no rows, and while it waits for another connection's lock,
    // which it does for kBusyTimeoutMs; a later SetBusyTimeout sets a wait that ignores
    // the flag). nullptr ends the checks. Another thread may set the flag; it must
    // outlive the connection or the next call.
    void StopWhen(const std::atomic<bool>* flag);
    // Calls firstWait (on this connection's thread) when a statement starts waiting for
    // another connection's lock, then waits kBusyTimeoutMs as ever: the owner of the
    // other connection can let go of the file meanwhile. It must not use this
    // connection and must not throw. Holds until the connection is opened again.
    void OnWait(std::function<void()> firstWait);

    // A number that changes whenever the main database's content changes, through this
    // connection or any other, in this process or another (SQLite's data version of the
    // file, brought up to date each time the connection takes a lock on it).
    std::uint32_t DataVersion() const;
    // Writes source's main database over this connection's main database page for page
    // (SQLite's online backup) as one transaction of this file: its rollback journal makes
    // it whole or nothing after a crash or a full disk, and other connections see the new
    // content, never a mix, once it commits. Refused (false, nothing written) when, with
    // the write lock held, DataVersion() is no longer expectedVersion: something was
    // committed since the source was made from the file. Throws DbError when the file
    // cannot be locked within the busy timeout, when this connection has a statement or
    // a transaction open, and on any failure of the copy (nothing written).
    bool ReplaceWith(SqliteDb& source, std::uint32_t expectedVersion);

    // Changes with every open, across all connections of the process: statements and
    // transactions compare it to tell whether they belong to the connection now open.
    // 0 while closed.
    std::uint64_t Generation() const { return generation_; }

    sqlite3* Handle() const { return db_; }

private:
    sqlite3* Require() const;
    void OpenWith(const std::string& path, int flags);

    sqlite3* db_ = nullptr;
    std::string path_;
    std::uint64_t generation_ = 0;
    // Where SQLite's wait handler finds OnWait's call; moves with the connection.
    std::unique_ptr<std::function<void()>> firstWait_;
};

// A transaction on one connection: begun by the constructor, ended by Commit() or, when
// that never happened or failed, rolled back by the destructor. The destructor never
// throws and leaves alone a transaction SQLite already ended itself (a full disk does)
// and a connection that was closed or reopened meanwhile.
class SqliteTransaction {
public:
    // beginSql: "begin transaction", or "begin immediate" to take the write lock at once.
    explicit SqliteTransaction(SqliteDb& db, std::string_view beginSql = "begin transaction");
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    // Throws DbError when the commit fails; the transaction then stays for the destructor
    // (or Rollback) to roll back.
    void Commit();
    // Rolls back now; nothing when already ended. Throws DbError when the rollback fails.
    void Rollback();
    // True until committed or rolled back.
    bool Open() const;

private:
    SqliteDb& db_;
    std::uint64_t generation_;
    bool ended_ = false;
};

// True when name is among names, letters compared without regard to ASCII case.
bool ContainsName(const std::vector<std::string>& names, std::string_view name);

} // namespace sorvex
