#include "core/store/block_read_vfs.h"

#include "core/store/shim_vfs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace sorvex {
namespace {

// 16 pages of the usual size: one system call instead of 16, and little read in vain when
// the walk leaves the block early.
constexpr int kBlockSize = kShimBlockSize;

struct BlockFile {
    ShimFile shim;
    sqlite3_int64 start;
    int length;
    int lock;
    bool downwards; // the last miss fell below the block
};

BlockFile* Self(sqlite3_file* file) {
    return reinterpret_cast<BlockFile*>(file);
}
void Forget(BlockFile* f) {
    f->length = 0;
}

int Close(sqlite3_file* file) {
    BlockFile* f = Self(file);
    std::free(f->shim.block);
    f->shim.block = nullptr;
    return f->shim.real->pMethods->xClose(f->shim.real);
}

int Read(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    BlockFile* f = Self(file);
    sqlite3_file* real = f->shim.real;
    if (f->shim.block == nullptr || amount > kBlockSize / 4 || offset < 0) {
        return real->pMethods->xRead(real, out, amount, offset);
    }
    const sqlite3_int64 end = offset + amount;
    if (f->length > 0 && offset >= f->start && end <= f->start + f->length) {
        std::memcpy(out, f->shim.block + (offset - f->start), static_cast<size_t>(amount));
        return SQLITE_OK;
    }
    sqlite3_int64 size = 0;
    if (real->pMethods->xFileSize(real, &size) != SQLITE_OK || end > size) {
        return real->pMethods->xRead(real, out, amount, offset);
    }
    // A walk down the table reads the pages below the block next: while misses fall below
    // the block, the new block ends with this read instead of starting with it.
    if (f->length > 0) f->downwards = offset < f->start;
    const sqlite3_int64 from = f->downwards ? std::max<sqlite3_int64>(0, end - kBlockSize) : offset;
    const sqlite3_int64 to = std::min<sqlite3_int64>(from + kBlockSize, size);
    Forget(f);
    const int rc = real->pMethods->xRead(real, f->shim.block, static_cast<int>(to - from), from);
    if (rc != SQLITE_OK) return real->pMethods->xRead(real, out, amount, offset);
    f->start = from;
    f->length = static_cast<int>(to - from);
    std::memcpy(out, f->shim.block + (offset - from), static_cast<size_t>(amount));
    return SQLITE_OK;
}

int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    Forget(Self(file));
    return RealFile(file)->pMethods->xWrite(RealFile(file), data, amount, offset);
}
int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    Forget(Self(file));
    return RealFile(file)->pMethods->xTruncate(RealFile(file), size);
}
// The block is only read while a lock keeps writers out: it is forgotten whenever the
// connection takes its first lock or gives up its last, so every read transaction starts
// from the file itself.
int Lock(sqlite3_file* file, int level) {
    BlockFile* f = Self(file);
    if (f->lock == SQLITE_LOCK_NONE) Forget(f);
    const int rc = f->shim.real->pMethods->xLock(f->shim.real, level);
    if (rc == SQLITE_OK) f->lock = level;
    return rc;
}
int Unlock(sqlite3_file* file, int level) {
    BlockFile* f = Self(file);
    const int rc = f->shim.real->pMethods->xUnlock(f->shim.real, level);
    if (level == SQLITE_LOCK_NONE || rc != SQLITE_OK) {
        Forget(f);
        f->lock = SQLITE_LOCK_NONE;
    } else {
        f->lock = level;
    }
    return rc;
}
int ShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
    // A file in WAL mode keeps its lock between read transactions while checkpoints write
    // to it, so no block is kept for it at all.
    BlockFile* f = Self(file);
    std::free(f->shim.block);
    f->shim.block = nullptr;
    return RealFile(file)->pMethods->xShmMap(RealFile(file), page, size, extend, out);
}

// The walking reads: the calls the block changes (the others go to the default file as
// they are), a block for the database file only.
ShimKind Kind() {
    ShimKind kind;
    kind.name = "sorvex-block-read";
    kind.fileBytes = sizeof(BlockFile);
    kind.own.iVersion = 3;
    kind.own.xClose = Close;
    kind.own.xRead = Read;
    kind.own.xWrite = Write;
    kind.own.xTruncate = Truncate;
    kind.own.xLock = Lock;
    kind.own.xUnlock = Unlock;
    kind.own.xShmMap = ShmMap;
    kind.blockFlags = SQLITE_OPEN_MAIN_DB;
    return kind;
}

} // namespace

const char* BlockReadVfs() {
    static ShimKind kind = Kind();
    static const char* const name = RegisterShimVfs(kind);
    return name;
}

} // namespace sorvex
