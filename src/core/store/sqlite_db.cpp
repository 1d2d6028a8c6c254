/*
 * Implements the connection, statement and transaction wrappers declared in sqlite_db.h. SqliteDb
 * opens connections through OpenWith and hands out SqliteStatement objects that own a prepared
 * statement and keep the raw connection for error messages. Text is converted from UTF-8 to GBK on
 * bind and back on read. Each open takes a new number from a process-wide counter, and
 * SqliteTransaction compares it to tell whether the connection it began on is still the one open.
 * SQLite failures reported by these wrappers become a DbError carrying SQLite's message, or its
 * generic text for the code.
 */
#include "core/store/sqlite_db.h"

#include "core/store/sqlite_rows.h"
#include "core/support/errors.h"
#include "core/support/gbk.h"
#include "core/support/text.h"

#include <sqlite3.h>

#include <atomic>
#include <climits>
#include <utility>

namespace sorvex {
namespace {

// With a connection, its errmsg describes the latest failure on it; without one, only the generic
// text for rc is available.
[[noreturn]] void ThrowFor(sqlite3* db, int rc) {
    if (db != nullptr) throw DbError(sqlite3_errmsg(db));
    throw DbError(sqlite3_errstr(rc));
}

// It is pre-incremented on each open, so the first open gets 1 and 0 can mean closed. Being
// atomic, opens on different threads still get distinct numbers.
std::atomic<std::uint64_t> lastGeneration{0};

// SQLite takes text lengths as int, so a larger value throws rather than being truncated.
int TextLength(std::string_view bytes) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) throw DbError("string or blob too big");
    return static_cast<int>(bytes.size());
}

} // namespace

// ---- SqliteStatement ----

SqliteStatement::~SqliteStatement() {
    // A moved-from statement holds null and finalizes nothing.
    if (stmt_ != nullptr) sqlite3_finalize(stmt_);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        // The statement already held is finalized before the other one is taken over; otherwise it
        // would stay allocated.
        if (stmt_ != nullptr) sqlite3_finalize(stmt_);
        db_ = std::exchange(other.db_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

void SqliteStatement::Check(int rc) const {
    if (rc != SQLITE_OK) ThrowFor(db_, rc);
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view utf8Text) {
    // The bytes are converted to GBK first and then bound as TEXT by BindRawText.
    return BindRawText(index, Utf8ToGbk(utf8Text));
}

SqliteStatement& SqliteStatement::BindRawText(int index, std::string_view bytes) {
    // A null data pointer would bind NULL; an empty text must stay ''.
    const char* data = bytes.data() != nullptr ? bytes.data() : "";
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the temporary string from Utf8ToGbk may end
    // once the call returns.
    Check(sqlite3_bind_text(stmt_, index, data, TextLength(bytes), SQLITE_TRANSIENT));
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, double value) {
    Check(sqlite3_bind_double(stmt_, index, value));
    return *this;
}

SqliteStatement& SqliteStatement::BindInt64(int index, std::int64_t value) {
    Check(sqlite3_bind_int64(stmt_, index, value));
    return *this;
}

SqliteStatement& SqliteStatement::BindNull(int index) {
    Check(sqlite3_bind_null(stmt_, index));
    return *this;
}

SqliteStatement& SqliteStatement::BindDateTime(int index, TDateTime value) {
    return BindRawText(index, DateTimeToText(value));
}

int SqliteStatement::ParameterIndex(std::string_view name) const {
    // The name must include its prefix, as in ":UserName". SQLite returns 0 for an unknown name.
    const int index = sqlite3_bind_parameter_index(stmt_, std::string(name).c_str());
    if (index == 0) throw DbError("no parameter named " + std::string(name));
    return index;
}

bool SqliteStatement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Reset so that the statement does not keep a read lock after a failure.
    const std::string message = sqlite3_errmsg(db_);
    sqlite3_reset(stmt_);
    throw DbError(message);
}

void SqliteStatement::Run() {
    // Any rows the statement yields are stepped past and dropped.
    while (Step()) {
    }
}

void SqliteStatement::Reset() {
    sqlite3_reset(stmt_);
}

int SqliteStatement::ColumnCount() const {
    return sqlite3_column_count(stmt_);
}

std::string SqliteStatement::ColumnName(int column) const {
    const char* name = sqlite3_column_name(stmt_, column);
    return name != nullptr ? std::string(name) : std::string();
}

bool SqliteStatement::ColumnIsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::string SqliteStatement::ColumnRaw(int column) const {
    // Text is taken before its length, so the length counts the bytes of that same text. A NULL
    // gives a null pointer and so reads as "".
    const auto* text = sqlite3_column_text(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    if (text == nullptr) return {};
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
}

std::string SqliteStatement::ColumnText(int column) const {
    return GbkToUtf8(ColumnRaw(column));
}

std::int64_t SqliteStatement::ColumnInt64(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

int SqliteStatement::ColumnInt(int column) const {
    return sqlite3_column_int(stmt_, column);
}

double SqliteStatement::ColumnDouble(int column) const {
    return sqlite3_column_double(stmt_, column);
}

std::optional<TDateTime> SqliteStatement::ColumnDateTime(int column) const {
    if (ColumnIsNull(column)) return std::nullopt;
    // The stored date-time form is read as raw bytes with no GBK decoding, and TextToDateTime
    // turns it into an optional value.
    return TextToDateTime(ColumnRaw(column));
}

// For example, a"b becomes "a""b", so the name can never end the identifier early.
std::string QuoteIdentifier(std::string_view name) {
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    return quoted + '"';
}

// ---- SqliteDb ----

SqliteDb::~SqliteDb() {
    Close();
}

SqliteDb::SqliteDb(SqliteDb&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), path_(std::move(other.path_)),
      generation_(std::exchange(other.generation_, 0)), firstWait_(std::move(other.firstWait_)) {}

SqliteDb& SqliteDb::operator=(SqliteDb&& other) noexcept {
    if (this != &other) {
        // The connection held so far is closed first; otherwise it would stay open with nothing
        // pointing to it.
        Close();
        db_ = std::exchange(other.db_, nullptr);
        path_ = std::move(other.path_);
        generation_ = std::exchange(other.generation_, 0);
        firstWait_ = std::move(other.firstWait_);
    }
    return *this;
}

void SqliteDb::Open(const std::string& path) {
    OpenWith(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

void SqliteDb::OpenReadOnly(const std::string& path) {
    OpenWith(path, SQLITE_OPEN_READONLY);
}

void SqliteDb::OpenForRewrite(const std::string& path) {
    OpenWith(path, SQLITE_OPEN_READWRITE);
}

void SqliteDb::OpenScratch() {
    // An empty path makes SQLite open a private temporary database that is deleted on close.
    OpenWith("", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

void SqliteDb::OpenWith(const std::string& path, int flags) {
    // Counting the memory in use takes one mutex of the whole process around every
    // allocation of every connection, and connections reading on several threads at once
    // then wait for each other; nothing here asks for the count. The setting only takes
    // before SQLite initialises: later the call is refused, and changes nothing.
    static const bool uncounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    (void)uncounted;
    // Reopening closes the current connection first, so any statement or transaction from it sees
    // a changed generation.
    Close();
    sqlite3* db = nullptr;
    // One thread uses a connection, so SQLite's per-call locking only costs time on
    // every column read of a large history load.
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite can hand back a handle even when the open fails. Its message is taken before
        // closing it, and close_v2 does nothing for null.
        const std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw DbError(message);
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // On failure the fresh handle is closed and db_ stays null, since the earlier connection was
    // already closed above.
    const int added = AddRowFunction(db);
    if (added != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(db);
        sqlite3_close_v2(db);
        throw DbError(message);
    }
    db_ = db;
    path_ = path;
    // Set only after everything succeeded, so a failed open leaves generation_ at 0.
    generation_ = ++lastGeneration;
}

void SqliteDb::StopWhen(const std::atomic<bool>* flag) {
    // A few thousand engine steps take microseconds: the check costs nothing measurable
    // and a stop takes effect well within a millisecond.
    constexpr int kStepsPerCheck = 4000;
    constexpr int kWaitStepMs = 10;
    sqlite3* db = Require();
    if (flag == nullptr) {
        // Clears the progress handler. sqlite3_busy_timeout replaces any busy handler, including
        // one set by OnWait.
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        return;
    }
    // The cast only lets the pointer pass as void*; both handlers only load from it.
    void* stop = const_cast<std::atomic<bool>*>(flag);
    sqlite3_progress_handler(
        db, kStepsPerCheck,
        [](void* stop) {
            // A nonzero return interrupts the running statement, which then fails and Step throws
            // DbError.
            return static_cast<const std::atomic<bool>*>(stop)->load(std::memory_order_relaxed) ? 1
                                                                                                : 0;
        },
        stop);
    // The wait for another connection's lock ends with the stop too (the engine steps
    // do not run while it waits).
    sqlite3_busy_handler(
        db,
        [](void* stop, int waits) {
            // Returning 0 ends the wait with SQLITE_BUSY. The cap is 5000 / 10 = 500 waits of 10
            // ms, about the same as the busy timeout. This handler replaces any hook set by
            // OnWait.
            if (static_cast<const std::atomic<bool>*>(stop)->load(std::memory_order_relaxed) ||
                waits >= kBusyTimeoutMs / kWaitStepMs)
                return 0;
            sqlite3_sleep(kWaitStepMs);
            return 1;
        },
        stop);
}

void SqliteDb::OnWait(std::function<void()> firstWait) {
    constexpr int kWaitStepMs = 10;
    sqlite3* db = Require();
    // The function is kept on the heap, so the pointer given to SQLite stays the same when
    // SqliteDb is moved.
    firstWait_ = std::make_unique<std::function<void()>>(std::move(firstWait));
    sqlite3_busy_handler(
        db,
        [](void* hook, int waits) {
            // waits is 0 only on the first call of each wait, so the hook runs once per wait.
            if (waits == 0) (*static_cast<std::function<void()>*>(hook))();
            if (waits >= kBusyTimeoutMs / kWaitStepMs) return 0;
            sqlite3_sleep(kWaitStepMs);
            return 1;
        },
        firstWait_.get());
}

std::uint32_t SqliteDb::DataVersion() const {
    unsigned int version = 0;
    const int rc = sqlite3_file_control(Require(), "main", SQLITE_FCNTL_DATA_VERSION, &version);
    if (rc != SQLITE_OK) ThrowFor(db_, rc);
    return version;
}

bool SqliteDb::ReplaceWith(SqliteDb& source, std::uint32_t expectedVersion) {
    sqlite3* db = Require();
    // Copies source's main database into this connection's main database.
    sqlite3_backup* backup = sqlite3_backup_init(db, "main", source.Require(), "main");
    if (backup == nullptr) ThrowFor(db, sqlite3_errcode(db));
    // A step of no pages only takes the write lock, and with it brings the data version
    // up to date: from here on nothing else can commit to the file until this ends.
    int rc = sqlite3_backup_step(backup, 0);
    // When the empty step fails, current is true, so the error is reported below. For example,
    // SQLITE_BUSY skips the copy and then throws.
    const bool current = rc != SQLITE_OK || DataVersion() == expectedVersion;
    // -1 copies all remaining pages, and a complete copy returns SQLITE_DONE, not SQLITE_OK.
    if (rc == SQLITE_OK && current) rc = sqlite3_backup_step(backup, -1);
    // Finishing rolls back whatever did not complete.
    const int finished = sqlite3_backup_finish(backup);
    // A refusal returns only after finish, so the write lock taken by the empty step is released.
    if (!current) return false;
    if (rc != SQLITE_DONE) ThrowFor(db, rc);
    if (finished != SQLITE_OK) ThrowFor(db, finished);
    return true;
}

void SqliteDb::Close() {
    if (db_ == nullptr) return;
    // close_v2 waits for statements still alive; an open transaction is rolled back.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    // A closed connection reports generation 0, so transactions begun on it no longer count as
    // open.
    generation_ = 0;
}

sqlite3* SqliteDb::Require() const {
    if (db_ == nullptr) throw DbError("database is not open");
    return db_;
}

void SqliteDb::Exec(std::string_view sql) {
    sqlite3* db = Require();
    char* error = nullptr;
    // The view is copied because sqlite3_exec needs a null-terminated string. The error text is
    // allocated by SQLite and freed with sqlite3_free.
    const int rc = sqlite3_exec(db, std::string(sql).c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const std::string message = error != nullptr ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        throw DbError(message);
    }
}

SqliteStatement SqliteDb::Prepare(std::string_view sql) {
    sqlite3* db = Require();
    if (sql.size() > static_cast<std::size_t>(INT_MAX)) throw DbError("statement too long");
    sqlite3_stmt* stmt = nullptr;
    // The explicit length removes the need for a terminator. The tail pointer is ignored, so only
    // the first statement of sql is prepared.
    const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) ThrowFor(db, rc);
    // SQL with no statement, such as blank text or only a comment, returns OK with a null
    // statement.
    if (stmt == nullptr) throw DbError("empty statement");
    return SqliteStatement(db, stmt);
}

bool SqliteDb::InTransaction() const {
    // Autocommit is off exactly while a transaction is open on the connection.
    return db_ != nullptr && sqlite3_get_autocommit(db_) == 0;
}

bool SqliteDb::InReadTransaction() const {
    return db_ != nullptr && sqlite3_txn_state(db_, "main") == SQLITE_TXN_READ;
}

std::string SqliteDb::FileName() const {
    const char* name = sqlite3_db_filename(Require(), "main");
    return name != nullptr ? std::string(name) : std::string();
}

void SqliteDb::SetBusyTimeout(int ms) {
    sqlite3_busy_timeout(Require(), ms);
}

std::int64_t SqliteDb::LastInsertRowId() const {
    return sqlite3_last_insert_rowid(Require());
}

int SqliteDb::Changes() const {
    return sqlite3_changes(Require());
}

std::vector<std::string> SqliteDb::TableNames() {
    // ColumnText decodes each stored name from GBK.
    auto st = Prepare("select name from sqlite_master where type='table' order by name");
    std::vector<std::string> names;
    while (st.Step())
        names.push_back(st.ColumnText(0));
    return names;
}

std::vector<std::string> SqliteDb::ColumnNames(std::string_view table) {
    // Column 1 of table_info is the column's name.
    auto st = Prepare("PRAGMA table_info(" + QuoteIdentifier(table) + ")");
    std::vector<std::string> names;
    while (st.Step())
        names.push_back(st.ColumnText(1));
    return names;
}

std::optional<std::string> SqliteDb::ColumnCollation(const std::string& table,
                                                     const std::string& column) {
    const char* collation = nullptr;
    // The call fails for a table or column that the file lacks, which gives nothing rather than
    // throwing.
    if (sqlite3_table_column_metadata(Require(), "main", table.c_str(), column.c_str(), nullptr,
                                      &collation, nullptr, nullptr, nullptr) != SQLITE_OK ||
        collation == nullptr) {
        return std::nullopt;
    }
    return std::string(collation);
}

// ---- SqliteTransaction ----

SqliteTransaction::SqliteTransaction(SqliteDb& db, std::string_view beginSql)
    : db_(db), generation_(db.Generation()) {
    // If the begin throws, the constructor fails and no destructor runs, so nothing is rolled
    // back.
    db_.Exec(beginSql);
}

SqliteTransaction::~SqliteTransaction() {
    if (!Open()) return;
    try {
        db_.Exec("rollback transaction");
    } catch (...) {
        // Nothing better to do on the way out; whatever failed first is being reported.
    }
}

bool SqliteTransaction::Open() const {
    // All three must hold: not already ended, still the same connection, and SQLite still holding
    // a transaction, since it may have rolled one back itself.
    return !ended_ && db_.Generation() == generation_ && db_.InTransaction();
}

void SqliteTransaction::Commit() {
    // A reopened connection has a different generation, and the commit would otherwise apply to
    // some other transaction.
    if (db_.Generation() != generation_) throw DbError("the connection was closed");
    db_.Exec("commit transaction");
    // Marked ended only after the commit succeeds, so a failed commit is left for Rollback or the
    // destructor.
    ended_ = true;
}

void SqliteTransaction::Rollback() {
    if (!Open()) return;
    db_.Exec("rollback transaction");
    ended_ = true;
}

bool ContainsName(const std::vector<std::string>& names, std::string_view name) {
    for (const auto& n : names) {
        if (TextEquals(n, name)) return true;
    }
    return false;
}

} // namespace sorvex
