#include "core/store/block_vfs.h"

#include "core/store/shim_vfs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace sorvex {
namespace {

// 16 pages of the usual size: one system call instead of 16, and little read in vain when
// a walk leaves the block early. The default file system writes at most 128 KiB in one
// call and reports a longer write as a full disk.
constexpr int kBlockSize = kShimBlockSize;

struct BlockFile {
    ShimFile shim; // block: the gathered writes; readBlock: the block read
    sqlite3_int64 writeStart;
    int writeLength;
    sqlite3_int64 readStart;
    int readLength;
    bool downwards; // the last read miss fell below the block
    int lock;
    int failed; // the error of a failed write of gathered pages, then of every call
};

BlockFile* Self(sqlite3_file* file) {
    return reinterpret_cast<BlockFile*>(file);
}

bool Overlap(sqlite3_int64 start, sqlite3_int64 length, sqlite3_int64 otherStart,
             sqlite3_int64 otherLength) {
    return start < otherStart + otherLength && otherStart < start + length;
}

void Forget(BlockFile* f) {
    f->readLength = 0;
}

// Writes what was gathered. A failure is kept: the pages are not in the file, so nothing
// of the file may be read, written or synced any more as if they were.
int Flush(BlockFile* f) {
    if (f->failed != SQLITE_OK) return f->failed;
    if (f->writeLength == 0) return SQLITE_OK;
    const int length = std::exchange(f->writeLength, 0);
    const int rc =
        f->shim.real->pMethods->xWrite(f->shim.real, f->shim.block, length, f->writeStart);
    if (rc != SQLITE_OK) f->failed = rc;
    return rc;
}

int Close(sqlite3_file* file) {
    BlockFile* f = Self(file);
    const int flushed = Flush(f);
    std::free(f->shim.block);
    std::free(f->shim.readBlock);
    f->shim.block = nullptr;
    f->shim.readBlock = nullptr;
    const int rc = f->shim.real->pMethods->xClose(f->shim.real);
    return flushed != SQLITE_OK ? flushed : rc;
}

// A read miss fills the block from the file, after writing what was gathered.
int Fill(BlockFile* f, void* out, int amount, sqlite3_int64 offset) {
    sqlite3_file* real = f->shim.real;
    const int rc = Flush(f);
    if (rc != SQLITE_OK) return rc;
    const sqlite3_int64 end = offset + amount;
    sqlite3_int64 size = 0;
    if (real->pMethods->xFileSize(real, &size) != SQLITE_OK || end > size) {
        return real->pMethods->xRead(real, out, amount, offset);
    }
    // A walk down the table reads the pages below the block next: while misses fall below
    // the block, the new block ends with this read instead of starting with it.
    if (f->readLength > 0) f->downwards = offset < f->readStart;
    const sqlite3_int64 from = f->downwards ? std::max<sqlite3_int64>(0, end - kBlockSize) : offset;
    const sqlite3_int64 to = std::min<sqlite3_int64>(from + kBlockSize, size);
    Forget(f);
    if (real->pMethods->xRead(real, f->shim.readBlock, static_cast<int>(to - from), from) !=
        SQLITE_OK)
        return real->pMethods->xRead(real, out, amount, offset);
    f->readStart = from;
    f->readLength = static_cast<int>(to - from);
    std::memcpy(out, f->shim.readBlock + (offset - from), static_cast<size_t>(amount));
    return SQLITE_OK;
}

int Read(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    BlockFile* f = Self(file);
    if (f->failed != SQLITE_OK) return f->failed;
    if (f->writeLength > 0 && Overlap(offset, amount, f->writeStart, f->writeLength)) {
        const int rc = Flush(f);
        if (rc != SQLITE_OK) return rc;
    }
    if (f->shim.readBlock == nullptr || amount > kBlockSize / 4 || offset < 0) {
        return f->shim.real->pMethods->xRead(f->shim.real, out, amount, offset);
    }
    if (f->readLength > 0 && offset >= f->readStart &&
        offset + amount <= f->readStart + f->readLength) {
        std::memcpy(out, f->shim.readBlock + (offset - f->readStart), static_cast<size_t>(amount));
        return SQLITE_OK;
    }
    return Fill(f, out, amount, offset);
}

int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    BlockFile* f = Self(file);
    if (f->failed != SQLITE_OK) return f->failed;
    if (f->readLength > 0 && Overlap(offset, amount, f->readStart, f->readLength)) Forget(f);
    if (f->shim.block == nullptr)
        return f->shim.real->pMethods->xWrite(f->shim.real, data, amount, offset);
    // Right after what was gathered: kept for later.
    if (f->writeLength > 0 && offset == f->writeStart + f->writeLength &&
        amount <= kBlockSize - f->writeLength) {
        std::memcpy(f->shim.block + f->writeLength, data, static_cast<size_t>(amount));
        f->writeLength += amount;
        return SQLITE_OK;
    }
    // Anything else first writes what was gathered, so writes reach the file in order.
    const int rc = Flush(f);
    if (rc != SQLITE_OK) return rc;
    if (amount > kBlockSize / 2)
        return f->shim.real->pMethods->xWrite(f->shim.real, data, amount, offset);
    std::memcpy(f->shim.block, data, static_cast<size_t>(amount));
    f->writeStart = offset;
    f->writeLength = amount;
    return SQLITE_OK;
}

int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    BlockFile* f = Self(file);
    const int rc = Flush(f);
    if (rc != SQLITE_OK) return rc;
    Forget(f);
    return RealFile(file)->pMethods->xTruncate(RealFile(file), size);
}
int Sync(sqlite3_file* file, int flags) {
    const int rc = Flush(Self(file));
    return rc != SQLITE_OK ? rc : RealFile(file)->pMethods->xSync(RealFile(file), flags);
}
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    const int rc = Flush(Self(file));
    return rc != SQLITE_OK ? rc : RealFile(file)->pMethods->xFileSize(RealFile(file), size);
}
// The block is only read while a lock keeps writers out: it is forgotten whenever the
// connection takes its first lock or gives up its last, so every read transaction starts
// from the file itself. What was gathered is written before the lock is given up.
int Lock(sqlite3_file* file, int level) {
    BlockFile* f = Self(file);
    if (f->lock == SQLITE_LOCK_NONE) Forget(f);
    const int rc = f->shim.real->pMethods->xLock(f->shim.real, level);
    if (rc == SQLITE_OK) f->lock = level;
    return rc;
}
int Unlock(sqlite3_file* file, int level) {
    BlockFile* f = Self(file);
    const int flushed = Flush(f);
    const int rc = f->shim.real->pMethods->xUnlock(f->shim.real, level);
    if (level == SQLITE_LOCK_NONE || rc != SQLITE_OK) {
        Forget(f);
        f->lock = SQLITE_LOCK_NONE;
    } else {
        f->lock = level;
    }
    return flushed != SQLITE_OK ? flushed : rc;
}
int FileControl(sqlite3_file* file, int op, void* arg) {
    const int rc = Flush(Self(file));
    return rc != SQLITE_OK ? rc : RealFile(file)->pMethods->xFileControl(RealFile(file), op, arg);
}
int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    const int rc = Flush(Self(file));
    if (rc != SQLITE_OK) {
        *out = nullptr;
        return rc;
    }
    return RealFile(file)->pMethods->xFetch(RealFile(file), offset, amount, out);
}
int ShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
    // A file in WAL mode keeps its lock between read transactions while checkpoints write
    // to it, so it keeps no blocks at all.
    BlockFile* f = Self(file);
    const int rc = Flush(f);
    if (rc != SQLITE_OK) return rc;
    Forget(f);
    std::free(f->shim.block);
    std::free(f->shim.readBlock);
    f->shim.block = nullptr;
    f->shim.readBlock = nullptr;
    return RealFile(file)->pMethods->xShmMap(RealFile(file), page, size, extend, out);
}

// The calls the blocks change (the others go to the default file as they are); which
// files get which blocks is the kind's.
ShimKind Kind(const char* name, int writeBlockFlags, int readBlockFlags) {
    ShimKind kind;
    kind.name = name;
    kind.fileBytes = sizeof(BlockFile);
    kind.own.iVersion = 3;
    kind.own.xClose = Close;
    kind.own.xRead = Read;
    kind.own.xWrite = Write;
    kind.own.xTruncate = Truncate;
    kind.own.xSync = Sync;
    kind.own.xFileSize = FileSize;
    kind.own.xLock = Lock;
    kind.own.xUnlock = Unlock;
    kind.own.xFileControl = FileControl;
    kind.own.xShmMap = ShmMap;
    kind.own.xFetch = Fetch;
    kind.blockFlags = writeBlockFlags;
    kind.readBlockFlags = readBlockFlags;
    return kind;
}

} // namespace

const char* WalkVfs() {
    // Writes are only gathered where no other process looks and no journal orders them.
    static ShimKind kind =
        Kind("sorvex-walk", SQLITE_OPEN_TEMP_DB, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_TEMP_DB);
    static const char* const name = RegisterShimVfs(kind);
    return name;
}

const char* RewriteVfs() {
    static ShimKind kind =
        Kind("sorvex-rewrite", SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL, SQLITE_OPEN_MAIN_DB);
    static const char* const name = RegisterShimVfs(kind);
    return name;
}

} // namespace sorvex
