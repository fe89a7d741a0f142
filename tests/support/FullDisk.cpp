/*
 * Wraps SQLite's default VFS in a pass-through VFS, registered as the new default, so that file
 * writes can be made to fail with SQLITE_FULL on demand. Install registers it once. Open has the
 * real VFS open its file in the memory just after our File header, and every file method then
 * forwards to that real file. Only Write reads the shared state: while g_full is set and g_when is
 * empty or returns true, it returns SQLITE_FULL without writing. The FullDisk constructors set
 * that state and the destructor clears it, so the failures last exactly as long as the object.
 */
#include "support/FullDisk.h"

#include <atomic>
#include <cstring>
#include <sqlite3.h>

namespace {

std::atomic<bool> g_full { false };
std::function<bool()> g_when; // empty: full at once
sqlite3_vfs *g_real = nullptr;
sqlite3_vfs g_vfs;

// A file of the real VFS, kept right behind ours.
struct File
{
    sqlite3_file base;
    // this + 1 is the first byte past the File header, and szOsFile reserves room for the real
    // VFS's file there.
    sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};

File *Of(sqlite3_file *file)
{
    return reinterpret_cast<File *>(file);
}

int Close(sqlite3_file *f)
{
    sqlite3_file *real = Of(f)->real();
    // If the real open left no methods, there is nothing to close and SQLITE_OK is reported.
    return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
}

int Write(sqlite3_file *f, const void *data, int amount, sqlite3_int64 offset)
{
    // g_when is asked at every write, so a predicate that counts its calls and returns true from
    // the third on lets two writes through and fails every later one.
    if (g_full && (!g_when || g_when()))
        return SQLITE_FULL;
    sqlite3_file *real = Of(f)->real();
    return real->pMethods->xWrite(real, data, amount, offset);
}

// Every other method of a file passes straight to the real file's.
template <auto Method> struct ToFile;
// The return and argument types are deduced from the member-pointer type, so this one template
// serves every file method whose first parameter is the file.
template <class R, class... A, R (*sqlite3_io_methods::*Method)(sqlite3_file *, A...)>
struct ToFile<Method>
{
    static R Call(sqlite3_file *f, A... args)
    {
        sqlite3_file *real = Of(f)->real();
        return (real->pMethods->*Method)(real, args...);
    }
};

// And every method of the VFS but opening a file to the real VFS's.
template <auto Method> struct ToVfs;
template <class R, class... A, R (*sqlite3_vfs::*Method)(sqlite3_vfs *, A...)> struct ToVfs<Method>
{
    // The VFS pointer SQLite passes, which is ours, is dropped, and the real VFS is handed to its
    // own method.
    static R Call(sqlite3_vfs *, A... args) { return (g_real->*Method)(g_real, args...); }
};

using M = sqlite3_io_methods;
// Version 3 lets SQLite call the shared-memory and fetch methods; the entries follow the field
// order of sqlite3_io_methods.
const sqlite3_io_methods kMethods = { 3, Close, ToFile<&M::xRead>::Call, Write,
    ToFile<&M::xTruncate>::Call, ToFile<&M::xSync>::Call, ToFile<&M::xFileSize>::Call,
    ToFile<&M::xLock>::Call, ToFile<&M::xUnlock>::Call, ToFile<&M::xCheckReservedLock>::Call,
    ToFile<&M::xFileControl>::Call, ToFile<&M::xSectorSize>::Call,
    ToFile<&M::xDeviceCharacteristics>::Call, ToFile<&M::xShmMap>::Call, ToFile<&M::xShmLock>::Call,
    ToFile<&M::xShmBarrier>::Call, ToFile<&M::xShmUnmap>::Call, ToFile<&M::xFetch>::Call,
    ToFile<&M::xUnfetch>::Call };

int Open(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
{
    File *file = Of(f);
    // Cleared first, so that a failed real open leaves SQLite with no methods to call on this
    // file.
    file->base.pMethods = nullptr;
    const int result = g_real->xOpen(g_real, name, file->real(), flags, outFlags);
    // Only a file the real VFS opened gets methods, so that SQLite closes it.
    if (file->real()->pMethods)
        file->base.pMethods = &kMethods;
    return result;
}

} // namespace

FullDisk::FullDisk()
{
    Install();
    g_full = true;
}

FullDisk::FullDisk(std::function<bool()> full)
{
    Install();
    g_when = std::move(full);
    g_full = true;
}

FullDisk::~FullDisk()
{
    g_full = false;
    g_when = nullptr;
}

void FullDisk::Install()
{
    // Later calls return at once, and g_real stays the VFS that was the default at the first call.
    if (g_real)
        return;
    g_real = sqlite3_vfs_find(nullptr);
    std::memset(&g_vfs, 0, sizeof g_vfs);
    // Version 2 covers xCurrentTimeInt64; the version-3 system-call members stay zero from the
    // memset.
    g_vfs.iVersion = 2;
    // If the real VFS needs N bytes per file, SQLite allocates sizeof(File) + N, and the real file
    // starts at real().
    g_vfs.szOsFile = int(sizeof(File)) + g_real->szOsFile;
    g_vfs.mxPathname = g_real->mxPathname;
    g_vfs.zName = "test-full-disk";
    g_vfs.xOpen = Open;
    g_vfs.xDelete = ToVfs<&sqlite3_vfs::xDelete>::Call;
    g_vfs.xAccess = ToVfs<&sqlite3_vfs::xAccess>::Call;
    g_vfs.xFullPathname = ToVfs<&sqlite3_vfs::xFullPathname>::Call;
    g_vfs.xDlOpen = ToVfs<&sqlite3_vfs::xDlOpen>::Call;
    g_vfs.xDlError = ToVfs<&sqlite3_vfs::xDlError>::Call;
    g_vfs.xDlSym = ToVfs<&sqlite3_vfs::xDlSym>::Call;
    g_vfs.xDlClose = ToVfs<&sqlite3_vfs::xDlClose>::Call;
    g_vfs.xRandomness = ToVfs<&sqlite3_vfs::xRandomness>::Call;
    g_vfs.xSleep = ToVfs<&sqlite3_vfs::xSleep>::Call;
    g_vfs.xCurrentTime = ToVfs<&sqlite3_vfs::xCurrentTime>::Call;
    g_vfs.xGetLastError = ToVfs<&sqlite3_vfs::xGetLastError>::Call;
    g_vfs.xCurrentTimeInt64 = ToVfs<&sqlite3_vfs::xCurrentTimeInt64>::Call;
    // The second argument 1 makes this VFS the default for connections opened afterwards.
    sqlite3_vfs_register(&g_vfs, 1);
}
