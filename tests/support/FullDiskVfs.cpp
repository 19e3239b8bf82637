/*
 * Wraps SQLite's default VFS so that writes can be refused on demand. The constructor registers a
 * copy of that VFS whose xOpen is Open; Open has the system open the real file and attaches
 * kMethods, whose functions pass each call on to it. Write alone looks at g_full first. The state
 * is global because SQLite's callbacks receive no FullDiskVfs, which is why only one may exist at
 * a time.
 */
#include "support/FullDiskVfs.h"

#include <sqlite3.h>

#include <cstdlib>

namespace test
{
namespace
{

// Set while a FullDiskVfs lives and null otherwise; the constructor uses it to detect a second
// one.
sqlite3_vfs* g_base = nullptr;
// SQLite keeps the pointer it is given at registration, so this needs storage that outlasts the
// constructor.
sqlite3_vfs g_vfs;
bool g_full = false;
int g_refused = 0;

// Our file: the system's own file follows this header in the same allocation.
struct File
{
    // Must stay the first member: SQLite holds a sqlite3_file pointer to the start of the
    // allocation, and Of casts it straight back.
    sqlite3_file base;
    sqlite3_file* Inner() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
File* Of(sqlite3_file* f)
{
    return reinterpret_cast<File*>(f);
}
const sqlite3_io_methods* InnerMethods(sqlite3_file* f)
{
    // The inner methods must be given the inner file, never f, since they treat the pointer as
    // their own larger struct.
    return Of(f)->Inner()->pMethods;
}

int Close(sqlite3_file* f)
{
    return InnerMethods(f)->xClose(Of(f)->Inner());
}
int Read(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset)
{
    return InnerMethods(f)->xRead(Of(f)->Inner(), out, amount, offset);
}
int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset)
{
    // A refused write never reaches the inner file, so its bytes stay as they were.
    if (g_full)
    {
        ++g_refused;
        return SQLITE_FULL;
    }
    return InnerMethods(f)->xWrite(Of(f)->Inner(), data, amount, offset);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size)
{
    // Passed on even while full, as cutting a file short needs no new space.
    return InnerMethods(f)->xTruncate(Of(f)->Inner(), size);
}
int Sync(sqlite3_file* f, int flags)
{
    return InnerMethods(f)->xSync(Of(f)->Inner(), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return InnerMethods(f)->xFileSize(Of(f)->Inner(), size);
}
int Lock(sqlite3_file* f, int level)
{
    return InnerMethods(f)->xLock(Of(f)->Inner(), level);
}
int Unlock(sqlite3_file* f, int level)
{
    return InnerMethods(f)->xUnlock(Of(f)->Inner(), level);
}
int CheckReservedLock(sqlite3_file* f, int* out)
{
    return InnerMethods(f)->xCheckReservedLock(Of(f)->Inner(), out);
}
int FileControl(sqlite3_file* f, int op, void* arg)
{
    return InnerMethods(f)->xFileControl(Of(f)->Inner(), op, arg);
}
int SectorSize(sqlite3_file* f)
{
    return InnerMethods(f)->xSectorSize(Of(f)->Inner());
}
int DeviceCharacteristics(sqlite3_file* f)
{
    return InnerMethods(f)->xDeviceCharacteristics(Of(f)->Inner());
}
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    return InnerMethods(f)->xShmMap(Of(f)->Inner(), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return InnerMethods(f)->xShmLock(Of(f)->Inner(), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f)
{
    InnerMethods(f)->xShmBarrier(Of(f)->Inner());
}
int ShmUnmap(sqlite3_file* f, int deleteFlag)
{
    return InnerMethods(f)->xShmUnmap(Of(f)->Inner(), deleteFlag);
}
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out)
{
    return InnerMethods(f)->xFetch(Of(f)->Inner(), offset, amount, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* p)
{
    return InnerMethods(f)->xUnfetch(Of(f)->Inner(), offset, p);
}

// Version 3 tells SQLite that the shared-memory and fetch entries are present, so the inner
// methods must have them too: the functions above call through without checking. The entries are
// positional and must keep the struct's order.
const sqlite3_io_methods kMethods = {3,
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
                                     ShmMap,
                                     ShmLock,
                                     ShmBarrier,
                                     ShmUnmap,
                                     Fetch,
                                     Unfetch};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    File* file = Of(f);
    // Cleared before the inner open, because SQLite calls xClose after a failed open if pMethods
    // is set.
    file->base.pMethods = nullptr;
    // The system's xOpen gets its own VFS rather than the registered copy, and only the inner part
    // of the allocation.
    int rc = g_base->xOpen(g_base, name, file->Inner(), flags, outFlags);
    // Without inner methods there is nothing to forward to, and SQLite must not call xClose.
    if (file->Inner()->pMethods) file->base.pMethods = &kMethods;
    return rc;
}

} // namespace

FullDiskVfs::FullDiskVfs()
{
    if (g_base) std::abort(); // one at a time
    m_base = sqlite3_vfs_find(nullptr);
    g_base = m_base;
    // Copying the whole struct keeps the system's other entries, such as deletion and access
    // checks, working unchanged.
    g_vfs = *m_base;
    g_vfs.zName = "catjar-test-full-disk";
    // SQLite allocates this many bytes per file, so it must cover the header and the system's
    // file; too small a size would let the inner open write past the end.
    g_vfs.szOsFile = static_cast<int>(sizeof(File)) + m_base->szOsFile;
    g_vfs.xOpen = Open;
    g_vfs.pNext = nullptr;
    g_full = false;
    g_refused = 0;
    sqlite3_vfs_register(&g_vfs, 1);
}

FullDiskVfs::~FullDiskVfs()
{
    sqlite3_vfs_unregister(&g_vfs);
    sqlite3_vfs_register(m_base, 1); // the system's is the default again
    // Open reads g_base, so connections made through this VFS have to be closed before this point.
    g_base = nullptr;
    g_full = false;
}

void FullDiskVfs::SetFull(bool full)
{
    g_full = full;
}

// Only the constructor resets the count; turning Full off keeps it.
int FullDiskVfs::RefusedWrites() const
{
    return g_refused;
}

} // namespace test
