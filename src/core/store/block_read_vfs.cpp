#include "core/store/block_read_vfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace sorvex {
namespace {

// 16 pages of the usual size: one system call instead of 16, and little read in vain when
// the walk leaves the block early.
constexpr int kBlockSize = 64 << 10;

// The engine allocates szOsFile bytes per open file: ours first, the default file after.
struct BlockFile {
    sqlite3_file base; // first, so that a sqlite3_file* is a BlockFile*
    sqlite3_io_methods methods;
    sqlite3_file* real;
    char* block; // null: reads go straight to the real file
    sqlite3_int64 start;
    int length;
    int lock;
    bool downwards; // the last miss fell below the block
};

sqlite3_vfs* realVfs = nullptr;
sqlite3_vfs blockVfs;

BlockFile* Self(sqlite3_file* file) {
    return reinterpret_cast<BlockFile*>(file);
}
sqlite3_file* Real(sqlite3_file* file) {
    return Self(file)->real;
}
void Forget(BlockFile* f) {
    f->length = 0;
}

int Close(sqlite3_file* file) {
    BlockFile* f = Self(file);
    std::free(f->block);
    f->block = nullptr;
    return f->real->pMethods->xClose(f->real);
}

int Read(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    BlockFile* f = Self(file);
    sqlite3_file* real = f->real;
    if (f->block == nullptr || amount > kBlockSize / 4 || offset < 0) {
        return real->pMethods->xRead(real, out, amount, offset);
    }
    const sqlite3_int64 end = offset + amount;
    if (f->length > 0 && offset >= f->start && end <= f->start + f->length) {
        std::memcpy(out, f->block + (offset - f->start), static_cast<size_t>(amount));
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
    const int rc = real->pMethods->xRead(real, f->block, static_cast<int>(to - from), from);
    if (rc != SQLITE_OK) return real->pMethods->xRead(real, out, amount, offset);
    f->start = from;
    f->length = static_cast<int>(to - from);
    std::memcpy(out, f->block + (offset - from), static_cast<size_t>(amount));
    return SQLITE_OK;
}

int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    Forget(Self(file));
    return Real(file)->pMethods->xWrite(Real(file), data, amount, offset);
}
int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    Forget(Self(file));
    return Real(file)->pMethods->xTruncate(Real(file), size);
}
int Sync(sqlite3_file* file, int flags) {
    return Real(file)->pMethods->xSync(Real(file), flags);
}
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    return Real(file)->pMethods->xFileSize(Real(file), size);
}
// The block is only read while a lock keeps writers out: it is forgotten whenever the
// connection takes its first lock or gives up its last, so every read transaction starts
// from the file itself.
int Lock(sqlite3_file* file, int level) {
    BlockFile* f = Self(file);
    if (f->lock == SQLITE_LOCK_NONE) Forget(f);
    const int rc = f->real->pMethods->xLock(f->real, level);
    if (rc == SQLITE_OK) f->lock = level;
    return rc;
}
int Unlock(sqlite3_file* file, int level) {
    BlockFile* f = Self(file);
    const int rc = f->real->pMethods->xUnlock(f->real, level);
    if (level == SQLITE_LOCK_NONE || rc != SQLITE_OK) {
        Forget(f);
        f->lock = SQLITE_LOCK_NONE;
    } else {
        f->lock = level;
    }
    return rc;
}
int CheckReservedLock(sqlite3_file* file, int* out) {
    return Real(file)->pMethods->xCheckReservedLock(Real(file), out);
}
int FileControl(sqlite3_file* file, int op, void* arg) {
    return Real(file)->pMethods->xFileControl(Real(file), op, arg);
}
int SectorSize(sqlite3_file* file) {
    return Real(file)->pMethods->xSectorSize(Real(file));
}
int DeviceCharacteristics(sqlite3_file* file) {
    return Real(file)->pMethods->xDeviceCharacteristics(Real(file));
}
int ShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
    // A file in WAL mode keeps its lock between read transactions while checkpoints write
    // to it, so no block is kept for it at all.
    BlockFile* f = Self(file);
    std::free(f->block);
    f->block = nullptr;
    return Real(file)->pMethods->xShmMap(Real(file), page, size, extend, out);
}
int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
    return Real(file)->pMethods->xShmLock(Real(file), offset, n, flags);
}
void ShmBarrier(sqlite3_file* file) {
    Real(file)->pMethods->xShmBarrier(Real(file));
}
int ShmUnmap(sqlite3_file* file, int deleteFlag) {
    return Real(file)->pMethods->xShmUnmap(Real(file), deleteFlag);
}
int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    return Real(file)->pMethods->xFetch(Real(file), offset, amount, out);
}
int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
    return Real(file)->pMethods->xUnfetch(Real(file), offset, page);
}

// The rest of the engine's calls go to the default file system as they are.
int Delete(sqlite3_vfs*, const char* name, int syncDir) {
    return realVfs->xDelete(realVfs, name, syncDir);
}
int Access(sqlite3_vfs*, const char* name, int flags, int* out) {
    return realVfs->xAccess(realVfs, name, flags, out);
}
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return realVfs->xFullPathname(realVfs, name, size, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) {
    return realVfs->xDlOpen(realVfs, name);
}
void DlError(sqlite3_vfs*, int size, char* out) {
    realVfs->xDlError(realVfs, size, out);
}
void (*DlSym(sqlite3_vfs*, void* library, const char* symbol))(void) {
    return realVfs->xDlSym(realVfs, library, symbol);
}
void DlClose(sqlite3_vfs*, void* library) {
    realVfs->xDlClose(realVfs, library);
}
int Randomness(sqlite3_vfs*, int size, char* out) {
    return realVfs->xRandomness(realVfs, size, out);
}
int Sleep(sqlite3_vfs*, int microseconds) {
    return realVfs->xSleep(realVfs, microseconds);
}
int CurrentTime(sqlite3_vfs*, double* out) {
    return realVfs->xCurrentTime(realVfs, out);
}
int GetLastError(sqlite3_vfs*, int size, char* out) {
    return realVfs->xGetLastError(realVfs, size, out);
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return realVfs->xCurrentTimeInt64(realVfs, out);
}

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    BlockFile* f = Self(file);
    std::memset(f, 0, sizeof *f);
    f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + sizeof(BlockFile));
    const int rc = realVfs->xOpen(realVfs, name, f->real, flags, outFlags);
    const sqlite3_io_methods* real = f->real->pMethods;
    if (real == nullptr) return rc; // nothing opened: the engine calls no method
    f->methods = {std::min(real->iVersion, 3),
                  Close,
                  Read,
                  Write,
                  Truncate,
                  Sync,
                  FileSize,
                  Lock,
                  Unlock,
                  CheckReservedLock,
                  FileControl,
                  SectorSize,
                  DeviceCharacteristics,
                  real->iVersion >= 2 ? ShmMap : nullptr,
                  real->iVersion >= 2 ? ShmLock : nullptr,
                  real->iVersion >= 2 ? ShmBarrier : nullptr,
                  real->iVersion >= 2 ? ShmUnmap : nullptr,
                  real->iVersion >= 3 ? Fetch : nullptr,
                  real->iVersion >= 3 ? Unfetch : nullptr};
    f->base.pMethods = &f->methods;
    // Only the database itself is walked; journals and temporary files read as they are.
    if (rc == SQLITE_OK && (flags & SQLITE_OPEN_MAIN_DB) != 0) {
        f->block = static_cast<char*>(std::malloc(kBlockSize));
    }
    return rc;
}

} // namespace

const char* BlockReadVfs() {
    static std::once_flag once;
    static const char* name = nullptr;
    std::call_once(once, [] {
        realVfs = sqlite3_vfs_find(nullptr);
        if (realVfs == nullptr) return;
        blockVfs = sqlite3_vfs{};
        blockVfs.iVersion = std::min(realVfs->iVersion, 2);
        blockVfs.szOsFile = static_cast<int>(sizeof(BlockFile)) + realVfs->szOsFile;
        blockVfs.mxPathname = realVfs->mxPathname;
        blockVfs.zName = "sorvex-block-read";
        blockVfs.xOpen = Open;
        blockVfs.xDelete = Delete;
        blockVfs.xAccess = Access;
        blockVfs.xFullPathname = FullPathname;
        blockVfs.xDlOpen = DlOpen;
        blockVfs.xDlError = DlError;
        blockVfs.xDlSym = DlSym;
        blockVfs.xDlClose = DlClose;
        blockVfs.xRandomness = Randomness;
        blockVfs.xSleep = Sleep;
        blockVfs.xCurrentTime = CurrentTime;
        blockVfs.xGetLastError = GetLastError;
        if (realVfs->iVersion >= 2) blockVfs.xCurrentTimeInt64 = CurrentTimeInt64;
        if (sqlite3_vfs_register(&blockVfs, 0) == SQLITE_OK) name = blockVfs.zName;
    });
    return name;
}

} // namespace sorvex
