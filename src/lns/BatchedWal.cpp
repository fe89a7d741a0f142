#include "lns/BatchedWal.h"

#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <sqlite3.h>
#include <utility>
#include <vector>

namespace lns {

namespace {

constexpr int kFrameHeader = 24;
// The log index (shared memory) begins with two copies of its 48-byte header; the write lock is
// lock 0 (the WAL-index format).
constexpr int kIndexHeader = 48;
constexpr int kWriteLock = 0;
// The default VFS writes less than 128 KiB in one call; a bigger transaction goes out in parts,
// none of them published before its commit frame.
constexpr size_t kMaxHeld = 96 * 1024;

struct File
{
    sqlite3_file base;
    sqlite3_file *real;
    bool wal;
    std::vector<char> held;
    sqlite3_int64 heldAt = 0;
    bool commitFrame = false; // the last frame header held is a commit frame's
    // Database files: the index's first region, and its header when the write lock was last let go.
    const volatile unsigned char *index = nullptr;
    quint64 writeReleases = 0;
    unsigned char released[kIndexHeader] = {};
};

sqlite3_vfs *g_default = nullptr;
sqlite3_vfs g_vfs;

// Guards what the logs hold: the barrier of one connection writes what every log of the process
// holds, and connections may run on other threads.
std::mutex g_lock;
std::vector<File *> g_holding;

constexpr int RealOffset()
{
    return int((sizeof(File) + 7) & ~size_t(7));
}

File *Of(sqlite3_file *file)
{
    return reinterpret_cast<File *>(file);
}

sqlite3_file *Real(sqlite3_file *file)
{
    return Of(file)->real;
}

// Writes what `file` holds; called with g_lock held.
int WriteHeld(File *file)
{
    g_holding.erase(std::remove(g_holding.begin(), g_holding.end(), file), g_holding.end());
    if (file->held.empty())
        return SQLITE_OK;
    const int rc = file->real->pMethods->xWrite(
        file->real, file->held.data(), int(file->held.size()), file->heldAt);
    file->held.clear();
    file->commitFrame = false;
    return rc;
}

int WriteHeldOf(sqlite3_file *file)
{
    File *f = Of(file);
    if (!f->wal)
        return SQLITE_OK;
    const std::lock_guard guard(g_lock);
    return WriteHeld(f);
}

int Close(sqlite3_file *file)
{
    const int held = WriteHeldOf(file);
    const int rc = Real(file)->pMethods->xClose(Real(file));
    Of(file)->~File();
    return held != SQLITE_OK ? held : rc;
}

int Read(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    if (const int rc = WriteHeldOf(file); rc != SQLITE_OK)
        return rc;
    return Real(file)->pMethods->xRead(Real(file), buffer, amount, offset);
}

int Write(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
{
    File *f = Of(file);
    if (!f->wal)
        return f->real->pMethods->xWrite(f->real, buffer, amount, offset);
    const std::lock_guard guard(g_lock);
    if (!f->held.empty()
        && (offset != f->heldAt + sqlite3_int64(f->held.size())
            || f->held.size() + size_t(amount) > kMaxHeld))
        if (const int rc = WriteHeld(f); rc != SQLITE_OK)
            return rc;
    const char *bytes = static_cast<const char *>(buffer);
    // No exception may leave for SQLite's C code: holding fails as a write would.
    try {
        if (f->held.empty()) {
            g_holding.push_back(f);
            f->heldAt = offset;
        }
        f->held.insert(f->held.end(), bytes, bytes + amount);
    } catch (const std::bad_alloc &) {
        WriteHeld(f);
        return SQLITE_IOERR_NOMEM;
    }
    if (amount == kFrameHeader) {
        // Bytes 4 to 7 of a frame header: the database size after a commit, else 0.
        f->commitFrame = (bytes[4] | bytes[5] | bytes[6] | bytes[7]) != 0;
        return SQLITE_OK;
    }
    return f->commitFrame ? WriteHeld(f) : SQLITE_OK;
}

int Truncate(sqlite3_file *file, sqlite3_int64 size)
{
    if (const int rc = WriteHeldOf(file); rc != SQLITE_OK)
        return rc;
    return Real(file)->pMethods->xTruncate(Real(file), size);
}

int Sync(sqlite3_file *file, int flags)
{
    if (const int rc = WriteHeldOf(file); rc != SQLITE_OK)
        return rc;
    return Real(file)->pMethods->xSync(Real(file), flags);
}

int FileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    if (const int rc = WriteHeldOf(file); rc != SQLITE_OK)
        return rc;
    return Real(file)->pMethods->xFileSize(Real(file), size);
}

int Lock(sqlite3_file *file, int level)
{
    return Real(file)->pMethods->xLock(Real(file), level);
}

int Unlock(sqlite3_file *file, int level)
{
    return Real(file)->pMethods->xUnlock(Real(file), level);
}

int CheckReservedLock(sqlite3_file *file, int *out)
{
    return Real(file)->pMethods->xCheckReservedLock(Real(file), out);
}

int FileControl(sqlite3_file *file, int op, void *arg)
{
    if (const int rc = WriteHeldOf(file); rc != SQLITE_OK)
        return rc;
    return Real(file)->pMethods->xFileControl(Real(file), op, arg);
}

int SectorSize(sqlite3_file *file)
{
    return Real(file)->pMethods->xSectorSize(Real(file));
}

int DeviceCharacteristics(sqlite3_file *file)
{
    return Real(file)->pMethods->xDeviceCharacteristics(Real(file));
}

int ShmMap(sqlite3_file *file, int region, int size, int extend, void volatile **out)
{
    const int rc = Real(file)->pMethods->xShmMap(Real(file), region, size, extend, out);
    if (rc == SQLITE_OK && region == 0 && size >= 2 * kIndexHeader)
        Of(file)->index = static_cast<const volatile unsigned char *>(*out);
    return rc;
}

// The header as the write lock is let go is what the last writer, this connection, left.
int ShmLock(sqlite3_file *file, int offset, int n, int flags)
{
    File *f = Of(file);
    if (offset == kWriteLock && flags == (SQLITE_SHM_UNLOCK | SQLITE_SHM_EXCLUSIVE) && f->index) {
        std::atomic_thread_fence(std::memory_order_acquire);
        std::memcpy(f->released, const_cast<const unsigned char *>(f->index), kIndexHeader);
        ++f->writeReleases;
    }
    return Real(file)->pMethods->xShmLock(Real(file), offset, n, flags);
}

// SQLite passes this barrier before it publishes a commit to the other connections: whatever a
// log still holds must be in its file by then. The commit frame is written as it comes, so this
// finds something only on a path that ends on a bare frame header (checksums rewritten in place).
// No error can be returned here; publishing a commit whose frames are missing would corrupt the
// database for every reader, so a failed write ends the process before it can.
void ShmBarrier(sqlite3_file *file)
{
    if (const std::lock_guard guard(g_lock); !g_holding.empty()) {
        const std::vector<File *> holding = std::exchange(g_holding, {});
        for (File *f : holding)
            if (WriteHeld(f) != SQLITE_OK)
                qFatal("The write-ahead log of a network database could not be written");
    }
    Real(file)->pMethods->xShmBarrier(Real(file));
}

int ShmUnmap(sqlite3_file *file, int deleteFlag)
{
    Of(file)->index = nullptr;
    ++Of(file)->writeReleases;
    return Real(file)->pMethods->xShmUnmap(Real(file), deleteFlag);
}

int Fetch(sqlite3_file *file, sqlite3_int64 offset, int amount, void **out)
{
    if (const int rc = WriteHeldOf(file); rc != SQLITE_OK)
        return rc;
    return Real(file)->pMethods->xFetch(Real(file), offset, amount, out);
}

int Unfetch(sqlite3_file *file, sqlite3_int64 offset, void *page)
{
    return Real(file)->pMethods->xUnfetch(Real(file), offset, page);
}

const sqlite3_io_methods kMethods = { 3, Close, Read, Write, Truncate, Sync, FileSize, Lock, Unlock,
    CheckReservedLock, FileControl, SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier,
    ShmUnmap, Fetch, Unfetch };

int Open(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *real = reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(file) + RealOffset());
    real->pMethods = nullptr;
    const int rc = g_default->xOpen(g_default, name, real, flags, outFlags);
    if (rc != SQLITE_OK || !real->pMethods || real->pMethods->iVersion < 3) {
        if (real->pMethods)
            real->pMethods->xClose(real);
        file->pMethods = nullptr;
        return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
    }
    new (file) File { { &kMethods }, real, (flags & SQLITE_OPEN_WAL) != 0 };
    return SQLITE_OK;
}

} // namespace

quint64 WriteLockReleases(sqlite3_file *database)
{
    return database && database->pMethods == &kMethods ? Of(database)->writeReleases : 0;
}

bool UnchangedSinceWriteLockRelease(sqlite3_file *database)
{
    if (!database || database->pMethods != &kMethods || !Of(database)->index
        || Of(database)->writeReleases == 0)
        return false;
    const File *f = Of(database);
    unsigned char now[2 * kIndexHeader];
    std::atomic_thread_fence(std::memory_order_acquire);
    std::memcpy(now, const_cast<const unsigned char *>(f->index), sizeof now);
    // A writer publishes the second copy first: both must still be the header seen then.
    return std::memcmp(now, f->released, kIndexHeader) == 0
        && std::memcmp(now + kIndexHeader, f->released, kIndexHeader) == 0;
}

const char *BatchedWalVfs()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        g_default = sqlite3_vfs_find(nullptr);
        if (!g_default)
            qFatal("SQLite has no default VFS");
        // Everything but opening a file is the default VFS's own, with its own data.
        g_vfs = *g_default;
        g_vfs.pNext = nullptr;
        g_vfs.zName = "lns-batched-wal";
        g_vfs.szOsFile = RealOffset() + g_default->szOsFile;
        g_vfs.xOpen = Open;
        sqlite3_vfs_register(&g_vfs, 0);
    });
    return g_vfs.zName;
}

} // namespace lns
