/*
 * Registers a SQLite VFS that stands in front of the default one and forwards its calls, adding
 * faults on the way. Opening a file builds a wrapper around the real file, and later I/O on it
 * passes through the wrapper's method table to the real one. Writes, syncs and shared-memory
 * mapping first consult one global plan, which tests change through the reference they get from
 * the class. The constructor must run before a database is opened, because that is when SQLite
 * picks its default VFS.
 */
#include "FaultVfs.h"

#include <csignal>
#include <cstring>
#include <string_view>

namespace vx::testing {
namespace {

FaultPlan gPlan;
sqlite3_vfs* gReal = nullptr;
sqlite3_vfs gVfs;

// SQLite sees only the address of `base`, so it must stay the first member for the casts back to
// FaultFile to hold.
struct FaultFile {
    sqlite3_file base;
    sqlite3_file* real;  // follows this struct in the same allocation
    std::string* name;
};

sqlite3_file* realOf(sqlite3_file* f) {
    return reinterpret_cast<FaultFile*>(f)->real;
}

// Plain substring match: "-wal" selects "/tmp/a.db-wal" but not "/tmp/a.db", while "a.db" selects
// both. A file opened without a name has an empty one, so it matches only when the filter is
// empty.
bool watched(sqlite3_file* f) {
    const std::string& name = *reinterpret_cast<FaultFile*>(f)->name;
    return gPlan.onlyFiles.empty() || name.find(gPlan.onlyFiles) != std::string::npos;
}

// The count rises before the comparison, so with killAt 3 two events go through and the third dies
// before reaching the real file. A killAt of 0 never fires. Disarming pauses the count without
// resetting it.
void killIfDue() {
    if (gPlan.armed && ++gPlan.events == gPlan.killAt) raise(SIGKILL);
}

int xClose(sqlite3_file* f) {
    auto* ff = reinterpret_cast<FaultFile*>(f);
    // The real file closes first. SQLite owns the memory block itself, so only the name string is
    // freed here.
    const int rc = ff->real->pMethods ? ff->real->pMethods->xClose(ff->real) : SQLITE_OK;
    delete ff->name;
    ff->name = nullptr;
    return rc;
}
int xRead(sqlite3_file* f, void* p, int n, sqlite3_int64 off) {
    return realOf(f)->pMethods->xRead(realOf(f), p, n, off);
}
int xWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 off) {
    sqlite3_file* r = realOf(f);
    if (watched(f)) {
        killIfDue();
        if (gPlan.full) {
            sqlite3_int64 size = 0;
            // In a file of 8192 bytes, 4096 bytes at offset 4096 end at 8192 and pass; at offset
            // 8192 they would end at 12288 and are refused. A size that can't be read also counts
            // as full. Refused writes have already been counted as events.
            if (r->pMethods->xFileSize(r, &size) != SQLITE_OK || off + n > size) return SQLITE_FULL;
        }
    }
    return r->pMethods->xWrite(r, p, n, off);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int xSync(sqlite3_file* f, int flags) {
    if (watched(f)) killIfDue();
    return realOf(f)->pMethods->xSync(realOf(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int xLock(sqlite3_file* f, int level) {
    return realOf(f)->pMethods->xLock(realOf(f), level);
}
int xUnlock(sqlite3_file* f, int level) {
    return realOf(f)->pMethods->xUnlock(realOf(f), level);
}
int xCheckReservedLock(sqlite3_file* f, int* out) {
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg) {
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int xSectorSize(sqlite3_file* f) {
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}
int xDeviceCharacteristics(sqlite3_file* f) {
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    // A full disk cannot give the shared-memory file its pages.
    if (gPlan.full && watched(f)) return SQLITE_IOERR_SHMSIZE;
    return realOf(f)->pMethods->xShmMap(realOf(f), region, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) {
    realOf(f)->pMethods->xShmBarrier(realOf(f));
}
int xShmUnmap(sqlite3_file* f, int deleteFlag) {
    return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag);
}
int xFetch(sqlite3_file* f, sqlite3_int64 off, int n, void** out) {
    return realOf(f)->pMethods->xFetch(realOf(f), off, n, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 off, void* p) {
    return realOf(f)->pMethods->xUnfetch(realOf(f), off, p);
}

// SQLite decides by iVersion which methods it may call, so a wrapper must not offer more than the
// real file has: the forwarders would call pointers that aren't there.
sqlite3_io_methods makeMethods(int version) {
    sqlite3_io_methods m{};
    m.iVersion = version;
    m.xClose = xClose;
    m.xRead = xRead;
    m.xWrite = xWrite;
    m.xTruncate = xTruncate;
    m.xSync = xSync;
    m.xFileSize = xFileSize;
    m.xLock = xLock;
    m.xUnlock = xUnlock;
    m.xCheckReservedLock = xCheckReservedLock;
    m.xFileControl = xFileControl;
    m.xSectorSize = xSectorSize;
    m.xDeviceCharacteristics = xDeviceCharacteristics;
    if (version >= 2) {
        m.xShmMap = xShmMap;
        m.xShmLock = xShmLock;
        m.xShmBarrier = xShmBarrier;
        m.xShmUnmap = xShmUnmap;
    }
    if (version >= 3) {
        m.xFetch = xFetch;
        m.xUnfetch = xUnfetch;
    }
    return m;
}

// Open files keep pointers into this table, so it has to outlive them. Version v sits at index v -
// 1.
const sqlite3_io_methods kMethods[] = {makeMethods(1), makeMethods(2), makeMethods(3)};

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* ff = reinterpret_cast<FaultFile*>(f);
    // The real file's state starts right after the wrapper, in the extra room that szOsFile asks
    // for.
    ff->real = reinterpret_cast<sqlite3_file*>(ff + 1);
    ff->name = new std::string(name ? name : "");
    ff->base.pMethods = nullptr;
    // The real layer gets the original pointer, not the copy, because a sqlite3_filename can carry
    // URI parameters beyond its terminator.
    const int rc = gReal->xOpen(gReal, name, ff->real, flags, outFlags);
    // SQLite calls xClose whenever pMethods is set, even after a failed open, so the name is then
    // freed there. Otherwise no close follows and it must be freed here.
    if (ff->real->pMethods) {
        const int v = ff->real->pMethods->iVersion;
        // Clamps to the three tables: version 0 uses the first, version 4 the third.
        ff->base.pMethods = &kMethods[(v < 1 ? 1 : v > 3 ? 3 : v) - 1];
    } else {
        delete ff->name;
        ff->name = nullptr;
    }
    return rc;
}
int xDelete(sqlite3_vfs*, const char* name, int syncDir) {
    return gReal->xDelete(gReal, name, syncDir);
}
int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return gReal->xAccess(gReal, name, flags, out);
}
int xFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return gReal->xFullPathname(gReal, name, n, out);
}
void* xDlOpen(sqlite3_vfs*, const char* name) {
    return gReal->xDlOpen(gReal, name);
}
void xDlError(sqlite3_vfs*, int n, char* out) {
    gReal->xDlError(gReal, n, out);
}
void (*xDlSym(sqlite3_vfs*, void* h, const char* sym))(void) {
    return gReal->xDlSym(gReal, h, sym);
}
void xDlClose(sqlite3_vfs*, void* h) {
    gReal->xDlClose(gReal, h);
}
int xRandomness(sqlite3_vfs*, int n, char* out) {
    return gReal->xRandomness(gReal, n, out);
}
int xSleep(sqlite3_vfs*, int us) {
    return gReal->xSleep(gReal, us);
}
int xCurrentTime(sqlite3_vfs*, double* out) {
    return gReal->xCurrentTime(gReal, out);
}
int xGetLastError(sqlite3_vfs*, int n, char* out) {
    // This method may be null in a VFS, and 0 then stands for no error code.
    return gReal->xGetLastError ? gReal->xGetLastError(gReal, n, out) : 0;
}
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return gReal->xCurrentTimeInt64(gReal, out);
}

}  // namespace

FaultVfs::FaultVfs() {
    gPlan = FaultPlan{};
    // Must come before registering: once gVfs is the default, this lookup would return the wrapper
    // and it would forward to itself.
    gReal = sqlite3_vfs_find(nullptr);
    std::memset(&gVfs, 0, sizeof gVfs);
    gVfs.iVersion = 2;
    gVfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + gReal->szOsFile;
    gVfs.mxPathname = gReal->mxPathname;
    gVfs.zName = "vx-fault";
    gVfs.xOpen = xOpen;
    gVfs.xDelete = xDelete;
    gVfs.xAccess = xAccess;
    gVfs.xFullPathname = xFullPathname;
    gVfs.xDlOpen = xDlOpen;
    gVfs.xDlError = xDlError;
    gVfs.xDlSym = xDlSym;
    gVfs.xDlClose = xDlClose;
    gVfs.xRandomness = xRandomness;
    gVfs.xSleep = xSleep;
    gVfs.xCurrentTime = xCurrentTime;
    gVfs.xGetLastError = xGetLastError;
    gVfs.xCurrentTimeInt64 = xCurrentTimeInt64;
    sqlite3_vfs_register(&gVfs, 1);
}

FaultVfs::~FaultVfs() {
    // Making the real layer the default first means SQLite never has to choose a replacement when
    // the wrapper goes.
    sqlite3_vfs_register(gReal, 1);
    sqlite3_vfs_unregister(&gVfs);
    gPlan = FaultPlan{};
}

// The plan is read afresh on each call, so changes also affect files already open.
FaultPlan& FaultVfs::plan() {
    return gPlan;
}

}  // namespace vx::testing
