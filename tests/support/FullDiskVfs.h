// A full disk on demand, for the stores' tests: a SQLite file layer over the system's that, while
// Full, fails every write as a full disk does (SQLITE_FULL). Registered as the default while it
// lives, so the files opened meanwhile go through it; main thread only, one at a time.
#pragma once

struct sqlite3_vfs;

namespace test
{

class FullDiskVfs
{
public:
    FullDiskVfs();
    ~FullDiskVfs();
    FullDiskVfs(const FullDiskVfs&) = delete;
    FullDiskVfs& operator=(const FullDiskVfs&) = delete;

    void SetFull(bool full);
    // Writes refused since this was made.
    int RefusedWrites() const;

private:
    sqlite3_vfs* m_base = nullptr;
};

} // namespace test
