#include "support/FullDisk.h"

#include <atomic>
#include <cstring>
#include <sqlite3.h>

namespace {

std::atomic<bool> g_full { false };
sqlite3_vfs *g_real = nullptr;
sqlite3_vfs g_vfs;

// A file of the real VFS, kept right behind ours.
struct File
{
    sqlite3_file base;
    sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};

File *Of(sqlite3_file *file)
{
    return reinterpret_cast<File *>(file);
}

int Close(sqlite3_file *f)
{
    sqlite3_file *real = Of(f)->real();
    return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
}

int Read(sqlite3_file *f, void *data, int amount, sqlite3_int64 offset)
{
    sqlite3_file *real = Of(f)->real();
    return real->pMethods->xRead(real, data, amount, offset);
}

int Write(sqlite3_file *f, const void *data, int amount, sqlite3_int64 offset)
{
    if (g_full)
        return SQLITE_FULL;
    sqlite3_file *real = Of(f)->real();
    return real->pMethods->xWrite(real, data, amount, offset);
}

int Truncate(sqlite3_file *f, sqlite3_int64 size)
{
    sqlite3_file *real = Of(f)->real();
    return real->pMethods->xTruncate(real, size);
}

int Sync(sqlite3_file *f, int flags)
{
    sqlite3_file *real = Of(f)->real();
    return real->pMethods->xSync(real, flags);
}

int FileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    sqlite3_file *real = Of(f)->real();
    return real->pMethods->xFileSize(real, size);
}

int Lock(sqlite3_file *f, int lock)
{
    sqlite3_file *real = Of(f)->real();
    return real->pMethods->xLock(real, lock);
}

int Unlock(sqlite3_file *f, int lock)
{
    sqlite3_file *real = Of(f)->real();
    return real->pMethods->xUnlock(real, lock);
}

int CheckReservedLock(sqlite3_file *f, int *out)
{
    sqlite3_file *real = Of(f)->real();
    return real->pMethods->xCheckReservedLock(real, out);
}

int FileControl(sqlite3_file *f, int op, void *arg)
{
    sqlite3_file *real = Of(f)->real();
    return real->pMethods->xFileControl(real, op, arg);
}

int SectorSize(sqlite3_file *f)
{
    sqlite3_file *real = Of(f)->real();
    return real->pMethods->xSectorSize(real);
}

int DeviceCharacteristics(sqlite3_file *f)
{
    sqlite3_file *real = Of(f)->real();
    return real->pMethods->xDeviceCharacteristics(real);
}

int ShmMap(sqlite3_file *f, int region, int size, int extend, void volatile **out)
{
    sqlite3_file *real = Of(f)->real();
    return real->pMethods->xShmMap(real, region, size, extend, out);
}

int ShmLock(sqlite3_file *f, int offset, int n, int flags)
{
    sqlite3_file *real = Of(f)->real();
    return real->pMethods->xShmLock(real, offset, n, flags);
}

void ShmBarrier(sqlite3_file *f)
{
    sqlite3_file *real = Of(f)->real();
    real->pMethods->xShmBarrier(real);
}

int ShmUnmap(sqlite3_file *f, int deleteFlag)
{
    sqlite3_file *real = Of(f)->real();
    return real->pMethods->xShmUnmap(real, deleteFlag);
}

int Fetch(sqlite3_file *f, sqlite3_int64 offset, int amount, void **out)
{
    sqlite3_file *real = Of(f)->real();
    return real->pMethods->xFetch(real, offset, amount, out);
}

int Unfetch(sqlite3_file *f, sqlite3_int64 offset, void *page)
{
    sqlite3_file *real = Of(f)->real();
    return real->pMethods->xUnfetch(real, offset, page);
}

const sqlite3_io_methods kMethods = { 3, Close, Read, Write, Truncate, Sync, FileSize, Lock, Unlock,
    CheckReservedLock, FileControl, SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier,
    ShmUnmap, Fetch, Unfetch };

int Open(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
{
    File *file = Of(f);
    file->base.pMethods = nullptr;
    const int result = g_real->xOpen(g_real, name, file->real(), flags, outFlags);
    // Only a file the real VFS opened gets methods, so that SQLite closes it.
    if (file->real()->pMethods)
        file->base.pMethods = &kMethods;
    return result;
}

int Delete(sqlite3_vfs *, const char *name, int syncDir)
{
    return g_real->xDelete(g_real, name, syncDir);
}

int Access(sqlite3_vfs *, const char *name, int flags, int *out)
{
    return g_real->xAccess(g_real, name, flags, out);
}

int FullPathname(sqlite3_vfs *, const char *name, int size, char *out)
{
    return g_real->xFullPathname(g_real, name, size, out);
}

void *DlOpen(sqlite3_vfs *, const char *name)
{
    return g_real->xDlOpen(g_real, name);
}

void DlError(sqlite3_vfs *, int size, char *out)
{
    g_real->xDlError(g_real, size, out);
}

void (*DlSym(sqlite3_vfs *, void *library, const char *symbol))(void)
{
    return g_real->xDlSym(g_real, library, symbol);
}

void DlClose(sqlite3_vfs *, void *library)
{
    g_real->xDlClose(g_real, library);
}

int Randomness(sqlite3_vfs *, int size, char *out)
{
    return g_real->xRandomness(g_real, size, out);
}

int SleepFor(sqlite3_vfs *, int microseconds)
{
    return g_real->xSleep(g_real, microseconds);
}

int CurrentTime(sqlite3_vfs *, double *out)
{
    return g_real->xCurrentTime(g_real, out);
}

int GetLastError(sqlite3_vfs *, int size, char *out)
{
    return g_real->xGetLastError(g_real, size, out);
}

int CurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *out)
{
    return g_real->xCurrentTimeInt64(g_real, out);
}

} // namespace

FullDisk::FullDisk()
{
    Install();
    g_full = true;
}

FullDisk::~FullDisk()
{
    g_full = false;
}

void FullDisk::Install()
{
    if (g_real)
        return;
    g_real = sqlite3_vfs_find(nullptr);
    std::memset(&g_vfs, 0, sizeof g_vfs);
    g_vfs.iVersion = 2;
    g_vfs.szOsFile = int(sizeof(File)) + g_real->szOsFile;
    g_vfs.mxPathname = g_real->mxPathname;
    g_vfs.zName = "test-full-disk";
    g_vfs.xOpen = Open;
    g_vfs.xDelete = Delete;
    g_vfs.xAccess = Access;
    g_vfs.xFullPathname = FullPathname;
    g_vfs.xDlOpen = DlOpen;
    g_vfs.xDlError = DlError;
    g_vfs.xDlSym = DlSym;
    g_vfs.xDlClose = DlClose;
    g_vfs.xRandomness = Randomness;
    g_vfs.xSleep = SleepFor;
    g_vfs.xCurrentTime = CurrentTime;
    g_vfs.xGetLastError = GetLastError;
    g_vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    sqlite3_vfs_register(&g_vfs, 1);
}
