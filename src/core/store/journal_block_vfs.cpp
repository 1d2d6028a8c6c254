#include "core/store/journal_block_vfs.h"

#include "core/store/shim_vfs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace sorvex {
namespace {

// 64 KiB: 15 journal records of 4 KiB pages a write. The default file system writes at
// most 128 KiB in one call and reports a longer write as a full disk.
constexpr int kBlockSize = kShimBlockSize;

struct JournalFile {
    ShimFile shim;
    sqlite3_int64 start;
    int length;
};

JournalFile* Self(sqlite3_file* file) {
    return reinterpret_cast<JournalFile*>(file);
}

// Writes what was gathered. On a failure it is dropped all the same: the engine rolls
// the transaction back on the error, and the journal is not used any further.
int Flush(sqlite3_file* file) {
    JournalFile* f = Self(file);
    if (f->length == 0) return SQLITE_OK;
    const int length = std::exchange(f->length, 0);
    return f->shim.real->pMethods->xWrite(f->shim.real, f->shim.block, length, f->start);
}

int Close(sqlite3_file* file) {
    JournalFile* f = Self(file);
    const int flushed = Flush(file);
    std::free(f->shim.block);
    f->shim.block = nullptr;
    const int rc = f->shim.real->pMethods->xClose(f->shim.real);
    return flushed != SQLITE_OK ? flushed : rc;
}

int Read(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    const int rc = Flush(file);
    return rc != SQLITE_OK ? rc
                           : RealFile(file)->pMethods->xRead(RealFile(file), out, amount, offset);
}

int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    JournalFile* f = Self(file);
    if (f->shim.block == nullptr)
        return f->shim.real->pMethods->xWrite(f->shim.real, data, amount, offset);
    // Appended right after what was gathered: kept for later.
    if (f->length > 0 && offset == f->start + f->length && amount <= kBlockSize - f->length) {
        std::memcpy(f->shim.block + f->length, data, static_cast<size_t>(amount));
        f->length += amount;
        return SQLITE_OK;
    }
    // Anything else first writes what was gathered, so writes reach the file in order.
    const int rc = Flush(file);
    if (rc != SQLITE_OK) return rc;
    if (amount > kBlockSize / 2)
        return f->shim.real->pMethods->xWrite(f->shim.real, data, amount, offset);
    std::memcpy(f->shim.block, data, static_cast<size_t>(amount));
    f->start = offset;
    f->length = amount;
    return SQLITE_OK;
}

int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    const int rc = Flush(file);
    return rc != SQLITE_OK ? rc : RealFile(file)->pMethods->xTruncate(RealFile(file), size);
}
int Sync(sqlite3_file* file, int flags) {
    const int rc = Flush(file);
    return rc != SQLITE_OK ? rc : RealFile(file)->pMethods->xSync(RealFile(file), flags);
}
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    const int rc = Flush(file);
    return rc != SQLITE_OK ? rc : RealFile(file)->pMethods->xFileSize(RealFile(file), size);
}
int Unlock(sqlite3_file* file, int level) {
    const int rc = Flush(file);
    const int unlocked = RealFile(file)->pMethods->xUnlock(RealFile(file), level);
    return rc != SQLITE_OK ? rc : unlocked;
}
int FileControl(sqlite3_file* file, int op, void* arg) {
    const int rc = Flush(file);
    return rc != SQLITE_OK ? rc : RealFile(file)->pMethods->xFileControl(RealFile(file), op, arg);
}
int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    const int rc = Flush(file);
    if (rc != SQLITE_OK) return rc;
    return RealFile(file)->pMethods->xFetch(RealFile(file), offset, amount, out);
}

// The gathered journal: the calls the gathering changes (the others go to the default file
// as they are), a block for the main journal only.
ShimKind Kind() {
    ShimKind kind;
    kind.name = "sorvex-journal-block";
    kind.fileBytes = sizeof(JournalFile);
    kind.own.iVersion = 3;
    kind.own.xClose = Close;
    kind.own.xRead = Read;
    kind.own.xWrite = Write;
    kind.own.xTruncate = Truncate;
    kind.own.xSync = Sync;
    kind.own.xFileSize = FileSize;
    kind.own.xUnlock = Unlock;
    kind.own.xFileControl = FileControl;
    kind.own.xFetch = Fetch;
    kind.blockFlags = SQLITE_OPEN_MAIN_JOURNAL;
    return kind;
}

} // namespace

const char* JournalBlockVfs() {
    static ShimKind kind = Kind();
    static const char* const name = RegisterShimVfs(kind);
    return name;
}

} // namespace sorvex
