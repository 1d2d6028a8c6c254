#include "core/store/block_vfs.h"

#include "core/store/shim_vfs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace sorvex {
namespace {

// 16 pages of the usual size: one system call instead of 16, and little read in vain when
// a walk leaves the block early.
constexpr int kBlockSize = kShimBlockSize;

struct BlockFile {
    ShimFile shim; // readBlock: the block read
    sqlite3_int64 readStart;
    int readLength;
    bool downwards; // the last read miss fell below the block
    int lock;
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

void FreeBlock(BlockFile* f) {
    Forget(f);
    std::free(f->shim.readBlock);
    f->shim.readBlock = nullptr;
}

int Close(sqlite3_file* file) {
    FreeBlock(Self(file));
    return RealFile(file)->pMethods->xClose(RealFile(file));
}

// A read miss fills the block from the file.
int Fill(BlockFile* f, void* out, int amount, sqlite3_int64 offset) {
    sqlite3_file* real = f->shim.real;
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
    if (f->readLength > 0 && Overlap(offset, amount, f->readStart, f->readLength)) Forget(f);
    return f->shim.real->pMethods->xWrite(f->shim.real, data, amount, offset);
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
    // to it, so it keeps no block at all.
    FreeBlock(Self(file));
    return RealFile(file)->pMethods->xShmMap(RealFile(file), page, size, extend, out);
}

} // namespace

const char* WalkVfs() {
    static ShimKind kind = [] {
        ShimKind k;
        k.name = "sorvex-walk";
        k.fileBytes = sizeof(BlockFile);
        k.own.iVersion = 3;
        k.own.xClose = Close;
        k.own.xRead = Read;
        k.own.xWrite = Write;
        k.own.xTruncate = Truncate;
        k.own.xLock = Lock;
        k.own.xUnlock = Unlock;
        k.own.xShmMap = ShmMap;
        k.readBlockFlags = SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_TEMP_DB;
        return k;
    }();
    static const char* const name = RegisterShimVfs(kind);
    return name;
}

} // namespace sorvex
