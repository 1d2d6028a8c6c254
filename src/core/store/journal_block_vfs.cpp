#include "core/store/journal_block_vfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace sorvex {
namespace {

// 64 KiB: 15 journal records of 4 KiB pages a write. The default file system writes at
// most 128 KiB in one call and reports a longer write as a full disk.
constexpr int kBlockSize = 64 << 10;

// The engine allocates szOsFile bytes per open file: ours first, the default file after.
struct JournalFile {
    sqlite3_file base; // first, so that a sqlite3_file* is a JournalFile*
    sqlite3_io_methods methods;
    sqlite3_file* real;
    char* block; // null: writes go straight to the real file
    sqlite3_int64 start;
    int length;
};

sqlite3_vfs* realVfs = nullptr;
sqlite3_vfs journalVfs;

JournalFile* Self(sqlite3_file* file) {
    return reinterpret_cast<JournalFile*>(file);
}
sqlite3_file* Real(sqlite3_file* file) {
    return Self(file)->real;
}

// Writes what was gathered. On a failure it is dropped all the same: the engine rolls
// the transaction back on the error, and the journal is not used any further.
int Flush(sqlite3_file* file) {
    JournalFile* f = Self(file);
    if (f->length == 0) return SQLITE_OK;
    const int length = std::exchange(f->length, 0);
    return f->real->pMethods->xWrite(f->real, f->block, length, f->start);
}

int Close(sqlite3_file* file) {
    JournalFile* f = Self(file);
    const int flushed = Flush(file);
    std::free(f->block);
    f->block = nullptr;
    const int rc = f->real->pMethods->xClose(f->real);
    return flushed != SQLITE_OK ? flushed : rc;
}

int Read(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    const int rc = Flush(file);
    return rc != SQLITE_OK ? rc : Real(file)->pMethods->xRead(Real(file), out, amount, offset);
}

int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    JournalFile* f = Self(file);
    if (f->block == nullptr) return f->real->pMethods->xWrite(f->real, data, amount, offset);
    // Appended right after what was gathered: kept for later.
    if (f->length > 0 && offset == f->start + f->length && amount <= kBlockSize - f->length) {
        std::memcpy(f->block + f->length, data, static_cast<size_t>(amount));
        f->length += amount;
        return SQLITE_OK;
    }
    // Anything else first writes what was gathered, so writes reach the file in order.
    const int rc = Flush(file);
    if (rc != SQLITE_OK) return rc;
    if (amount > kBlockSize / 2) return f->real->pMethods->xWrite(f->real, data, amount, offset);
    std::memcpy(f->block, data, static_cast<size_t>(amount));
    f->start = offset;
    f->length = amount;
    return SQLITE_OK;
}

int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    const int rc = Flush(file);
    return rc != SQLITE_OK ? rc : Real(file)->pMethods->xTruncate(Real(file), size);
}
int Sync(sqlite3_file* file, int flags) {
    const int rc = Flush(file);
    return rc != SQLITE_OK ? rc : Real(file)->pMethods->xSync(Real(file), flags);
}
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    const int rc = Flush(file);
    return rc != SQLITE_OK ? rc : Real(file)->pMethods->xFileSize(Real(file), size);
}
int Lock(sqlite3_file* file, int level) {
    return Real(file)->pMethods->xLock(Real(file), level);
}
int Unlock(sqlite3_file* file, int level) {
    const int rc = Flush(file);
    const int unlocked = Real(file)->pMethods->xUnlock(Real(file), level);
    return rc != SQLITE_OK ? rc : unlocked;
}
int CheckReservedLock(sqlite3_file* file, int* out) {
    return Real(file)->pMethods->xCheckReservedLock(Real(file), out);
}
int FileControl(sqlite3_file* file, int op, void* arg) {
    const int rc = Flush(file);
    return rc != SQLITE_OK ? rc : Real(file)->pMethods->xFileControl(Real(file), op, arg);
}
int SectorSize(sqlite3_file* file) {
    return Real(file)->pMethods->xSectorSize(Real(file));
}
int DeviceCharacteristics(sqlite3_file* file) {
    return Real(file)->pMethods->xDeviceCharacteristics(Real(file));
}
int ShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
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
    const int rc = Flush(file);
    if (rc != SQLITE_OK) return rc;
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
    JournalFile* f = Self(file);
    std::memset(f, 0, sizeof *f);
    f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + sizeof(JournalFile));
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
    // The database, its temporary files and a WAL are written as they are.
    if (rc == SQLITE_OK && (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0) {
        f->block = static_cast<char*>(std::malloc(kBlockSize));
    }
    return rc;
}

} // namespace

const char* JournalBlockVfs() {
    static std::once_flag once;
    static const char* name = nullptr;
    std::call_once(once, [] {
        realVfs = sqlite3_vfs_find(nullptr);
        if (realVfs == nullptr) return;
        journalVfs = sqlite3_vfs{};
        journalVfs.iVersion = std::min(realVfs->iVersion, 2);
        journalVfs.szOsFile = static_cast<int>(sizeof(JournalFile)) + realVfs->szOsFile;
        journalVfs.mxPathname = realVfs->mxPathname;
        journalVfs.zName = "sorvex-journal-block";
        journalVfs.xOpen = Open;
        journalVfs.xDelete = Delete;
        journalVfs.xAccess = Access;
        journalVfs.xFullPathname = FullPathname;
        journalVfs.xDlOpen = DlOpen;
        journalVfs.xDlError = DlError;
        journalVfs.xDlSym = DlSym;
        journalVfs.xDlClose = DlClose;
        journalVfs.xRandomness = Randomness;
        journalVfs.xSleep = Sleep;
        journalVfs.xCurrentTime = CurrentTime;
        journalVfs.xGetLastError = GetLastError;
        if (realVfs->iVersion >= 2) journalVfs.xCurrentTimeInt64 = CurrentTimeInt64;
        if (sqlite3_vfs_register(&journalVfs, 0) == SQLITE_OK) name = journalVfs.zName;
    });
    return name;
}

} // namespace sorvex
