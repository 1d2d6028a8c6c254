/*
 * Builds a file system layered over SQLite's default one. RegisterShimVfs fills the kind's
 * sqlite3_vfs so that every call except xOpen goes straight to the default file system, which it
 * finds through pAppData. Open lays each file out as the kind's own struct followed by the default
 * file, and opens the default file there. It then gives the file a method table of its own: the
 * kind's own call wherever one is set, and a pass-through call otherwise. The pass-through file
 * calls reach the default file through ShimFile::real, so they only work on files that Open set
 * up.
 */
#include "core/store/shim_vfs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace sorvex {
namespace {

// pAppData is the ShimKind that RegisterShimVfs stored, so every call of the file system relies on
// that kind outliving the registration.
const ShimKind& KindOf(sqlite3_vfs* vfs) {
    return *static_cast<const ShimKind*>(vfs->pAppData);
}
sqlite3_vfs* Under(sqlite3_vfs* vfs) {
    return KindOf(vfs).under;
}

// A file's calls as they are.
int Close(sqlite3_file* file) {
    // Closes only the default file. Per the header, freeing readBlock is left to the kind's own
    // xClose.
    return RealFile(file)->pMethods->xClose(RealFile(file));
}
int Read(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    return RealFile(file)->pMethods->xRead(RealFile(file), out, amount, offset);
}
int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    return RealFile(file)->pMethods->xWrite(RealFile(file), data, amount, offset);
}
int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    return RealFile(file)->pMethods->xTruncate(RealFile(file), size);
}
int Sync(sqlite3_file* file, int flags) {
    return RealFile(file)->pMethods->xSync(RealFile(file), flags);
}
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    return RealFile(file)->pMethods->xFileSize(RealFile(file), size);
}
int Lock(sqlite3_file* file, int level) {
    return RealFile(file)->pMethods->xLock(RealFile(file), level);
}
int Unlock(sqlite3_file* file, int level) {
    return RealFile(file)->pMethods->xUnlock(RealFile(file), level);
}
int CheckReservedLock(sqlite3_file* file, int* out) {
    return RealFile(file)->pMethods->xCheckReservedLock(RealFile(file), out);
}
int FileControl(sqlite3_file* file, int op, void* arg) {
    return RealFile(file)->pMethods->xFileControl(RealFile(file), op, arg);
}
int SectorSize(sqlite3_file* file) {
    return RealFile(file)->pMethods->xSectorSize(RealFile(file));
}
int DeviceCharacteristics(sqlite3_file* file) {
    return RealFile(file)->pMethods->xDeviceCharacteristics(RealFile(file));
}
// The four shared-memory calls are only put into a file's table when the default file's methods
// are version 2 or later.
int ShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
    return RealFile(file)->pMethods->xShmMap(RealFile(file), page, size, extend, out);
}
int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
    return RealFile(file)->pMethods->xShmLock(RealFile(file), offset, n, flags);
}
void ShmBarrier(sqlite3_file* file) {
    RealFile(file)->pMethods->xShmBarrier(RealFile(file));
}
int ShmUnmap(sqlite3_file* file, int deleteFlag) {
    return RealFile(file)->pMethods->xShmUnmap(RealFile(file), deleteFlag);
}
// Fetch and Unfetch are only put into the table when the default file's methods are version 3.
int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    return RealFile(file)->pMethods->xFetch(RealFile(file), offset, amount, out);
}
int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
    return RealFile(file)->pMethods->xUnfetch(RealFile(file), offset, page);
}

// The file system's calls as they are.
int Delete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    return Under(vfs)->xDelete(Under(vfs), name, syncDir);
}
int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    return Under(vfs)->xAccess(Under(vfs), name, flags, out);
}
int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    return Under(vfs)->xFullPathname(Under(vfs), name, size, out);
}
void* DlOpen(sqlite3_vfs* vfs, const char* name) {
    return Under(vfs)->xDlOpen(Under(vfs), name);
}
void DlError(sqlite3_vfs* vfs, int size, char* out) {
    Under(vfs)->xDlError(Under(vfs), size, out);
}
// DlSym returns a pointer to a function taking and returning nothing, the same type as the default
// file system's xDlSym.
void (*DlSym(sqlite3_vfs* vfs, void* library, const char* symbol))(void) {
    return Under(vfs)->xDlSym(Under(vfs), library, symbol);
}
void DlClose(sqlite3_vfs* vfs, void* library) {
    Under(vfs)->xDlClose(Under(vfs), library);
}
int Randomness(sqlite3_vfs* vfs, int size, char* out) {
    return Under(vfs)->xRandomness(Under(vfs), size, out);
}
int Sleep(sqlite3_vfs* vfs, int microseconds) {
    return Under(vfs)->xSleep(Under(vfs), microseconds);
}
int CurrentTime(sqlite3_vfs* vfs, double* out) {
    return Under(vfs)->xCurrentTime(Under(vfs), out);
}
int GetLastError(sqlite3_vfs* vfs, int size, char* out) {
    return Under(vfs)->xGetLastError(Under(vfs), size, out);
}
int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    return Under(vfs)->xCurrentTimeInt64(Under(vfs), out);
}

// Picks the kind's own call when it set one, else the pass-through. For example, a kind with only
// xRead and xClose set keeps the default behaviour for every other call.
template <typename F> F Either(F own, F passed) {
    return own != nullptr ? own : passed;
}

// Opens the default file behind the kind's struct (zeroed first) and gives it the kind's
// calls. As the default xOpen, it may fail with methods set: the engine then closes it.
int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    const ShimKind& kind = KindOf(vfs);
    const sqlite3_io_methods& own = kind.own;
    auto* f = reinterpret_cast<ShimFile*>(file);
    // Zeroes the kind's whole struct, so readBlock starts null and base.pMethods stays null until
    // the table is complete. fileBytes must cover at least a ShimFile.
    std::memset(static_cast<void*>(file), 0, kind.fileBytes);
    // The default file sits right after the kind's struct. For example, with fileBytes 200 it
    // starts at byte 200, which fits because szOsFile is fileBytes plus the default file's size.
    f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kind.fileBytes);
    // The default xOpen sets its own pMethods inside f->real, which is what the check below reads.
    const int rc = Under(vfs)->xOpen(Under(vfs), name, f->real, flags, outFlags);
    const sqlite3_io_methods* real = f->real->pMethods;
    // base.pMethods is still null from the memset, so the engine will not call xClose on this file
    // either.
    if (real == nullptr) return rc; // nothing opened: the engine calls no method
    // The table is filled only up to version 3 fields. For example, a default file at version 1
    // gets a version-1 table with the shared-memory and fetch entries null.
    const int version = std::min(real->iVersion, 3);
    f->methods = {version,
                  Either(own.xClose, Close),
                  Either(own.xRead, Read),
                  Either(own.xWrite, Write),
                  Either(own.xTruncate, Truncate),
                  Either(own.xSync, Sync),
                  Either(own.xFileSize, FileSize),
                  Either(own.xLock, Lock),
                  Either(own.xUnlock, Unlock),
                  Either(own.xCheckReservedLock, CheckReservedLock),
                  Either(own.xFileControl, FileControl),
                  Either(own.xSectorSize, SectorSize),
                  Either(own.xDeviceCharacteristics, DeviceCharacteristics),
                  version >= 2 ? Either(own.xShmMap, ShmMap) : nullptr,
                  version >= 2 ? Either(own.xShmLock, ShmLock) : nullptr,
                  version >= 2 ? Either(own.xShmBarrier, ShmBarrier) : nullptr,
                  version >= 2 ? Either(own.xShmUnmap, ShmUnmap) : nullptr,
                  version >= 3 ? Either(own.xFetch, Fetch) : nullptr,
                  version >= 3 ? Either(own.xUnfetch, Unfetch) : nullptr};
    // Each file carries its own table, because which entries are set depends on that file's
    // default methods.
    f->base.pMethods = &f->methods;
    // The read block is only allocated for a successful open whose flags share a bit with
    // readBlockFlags. If malloc returns null, readBlock stays null, as for every other file.
    if (rc == SQLITE_OK && (flags & kind.readBlockFlags) != 0) {
        f->readBlock = static_cast<char*>(std::malloc(kShimBlockSize));
    }
    return rc;
}

} // namespace

const char* RegisterShimVfs(ShimKind& kind) {
    // A null name asks SQLite for its default file system.
    sqlite3_vfs* under = sqlite3_vfs_find(nullptr);
    if (under == nullptr) return nullptr;
    kind.under = under;
    sqlite3_vfs& vfs = kind.vfs;
    // Starts from a zeroed struct, so every field not set below, such as those of version 3, stays
    // null.
    vfs = sqlite3_vfs{};
    // Capped at 2, since only fields up to xCurrentTimeInt64 are filled in.
    vfs.iVersion = std::min(under->iVersion, 2);
    // Each file gets the kind's struct plus the default file, the layout that Open relies on.
    vfs.szOsFile = static_cast<int>(kind.fileBytes) + under->szOsFile;
    vfs.mxPathname = under->mxPathname;
    vfs.zName = kind.name;
    vfs.pAppData = &kind;
    vfs.xOpen = Open;
    vfs.xDelete = Delete;
    vfs.xAccess = Access;
    vfs.xFullPathname = FullPathname;
    vfs.xDlOpen = DlOpen;
    vfs.xDlError = DlError;
    vfs.xDlSym = DlSym;
    vfs.xDlClose = DlClose;
    vfs.xRandomness = Randomness;
    vfs.xSleep = Sleep;
    vfs.xCurrentTime = CurrentTime;
    vfs.xGetLastError = GetLastError;
    // xCurrentTimeInt64 is forwarded only when the default file system has it; otherwise it stays
    // null.
    if (under->iVersion >= 2) vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    // The second argument 0 keeps the default file system as it is, so connections reach this one
    // only by its name.
    return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? kind.name : nullptr;
}

} // namespace sorvex
