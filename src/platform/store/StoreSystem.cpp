#include "platform/store/StoreSystem.h"

#include "platform/app/Paths.h"
#include "platform/log/Log.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"

#include <cassert>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform
{

namespace
{
StoreSystem* s_current = nullptr;
constexpr double kRetryInterval = 0.5;        // s of real time
constexpr double kRefusedRetryInterval = 5.0; // a full disk: each new save tries as well
constexpr int kSafeMomentBusyTimeoutMs = 100; // pause and quit may wait a little for the lock

// Called from the members' initialisers, so the directory exists before each store opens. A directory
// that cannot be made is logged by EnsureDir; the stores then fall back to memory by themselves.
std::string StoreFile(const std::string& dir, const char* name)
{
    Paths::EnsureDir(dir);
    return dir + "/" + name;
}
} // namespace

StoreSystem::StoreSystem(const std::string& dir)
    : m_saves(StoreFile(dir, "save.db")), m_settings(StoreFile(dir, "settings.db"))
{
    s_current = this;
    // The lock is the kernel's: it goes with the process, however that ends.
    const std::string lockPath = dir + "/catjar.lock";
    m_lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFd >= 0 && ::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0)
    {
        m_secondCopy = errno == EWOULDBLOCK;
        if (m_secondCopy)
            LogWarning(
                Str("STORE: another copy of the game is running on ", dir, "; both write the same progress"));
        ::close(m_lockFd);
        m_lockFd = -1;
    }
    // Only a second copy of the game writes these saves behind this one's back.
    if (m_lockFd >= 0) m_saves.KeepReadsInMemory();
    m_saves.HoldSyncs(); // until the first frame is out
}

StoreSystem::~StoreSystem()
{
    OnShutdown();
    if (m_lockFd >= 0) ::close(m_lockFd);
    if (s_current == this) s_current = nullptr;
}

void StoreSystem::OnUpdate()
{
    if (!m_saves.HasPendingWrites() || Time::RealTime() < m_nextRetry) return;
    m_nextRetry = Time::RealTime() + (m_saves.PendingForFailure() ? kRefusedRetryInterval : kRetryInterval);
    m_saves.RetryPending();
}

StoreSystem* StoreSystem::Current()
{
    return s_current;
}

void StoreSystem::FlushAndCheckpoint()
{
    m_saves.RetryPending(kSafeMomentBusyTimeoutMs);
    m_settings.Flush();
    m_saves.Checkpoint(CheckpointMode::Truncate);
    m_settings.Checkpoint(CheckpointMode::Truncate);
}

void StoreSystem::OnSceneLoaded(Scene&)
{
    // The checkpoint syncs both files to disk. At the end of the scene's second frame: its first
    // is on screen without waiting for it, and a run that ends after one frame syncs once, at its
    // quit, not a second time just before. The commits themselves are in the WAL already.
    m_checkpointInFrames = 2;
}

void StoreSystem::OnEndFrame()
{
    if (!m_firstFrameOut)
    {
        // The first frame is on screen: the file syncs again, and a checkpoint (the loaded
        // scene's, else one now) puts what the start wrote on the disk.
        m_firstFrameOut = true;
        m_saves.EndHoldingSyncs();
        if (m_checkpointInFrames == 0) m_checkpointInFrames = 1;
    }
    if (m_checkpointInFrames == 0 || --m_checkpointInFrames > 0) return;
    m_saves.Checkpoint(CheckpointMode::Passive);
    m_settings.Checkpoint(CheckpointMode::Passive);
}

void StoreSystem::OnAppPause(bool paused)
{
    // Going to the background may be the last moment the process gets.
    if (paused) FlushAndCheckpoint();
}

void StoreSystem::OnAppQuit()
{
    FlushAndCheckpoint();
}

void StoreSystem::OnShutdown()
{
    if (m_closed) return;
    m_closed = true;
    FlushAndCheckpoint();
    m_saves.Close();
    m_settings.Close();
}

SaveStore& Saves()
{
    StoreSystem* system = StoreSystem::Current();
    assert(system && "Saves() called with no StoreSystem");
    if (system) return system->Saves();
    static SaveStore fallback(":memory:");
    LogError("SAVE: no StoreSystem; using an in-memory save store");
    return fallback;
}

SettingsStore& Settings()
{
    StoreSystem* system = StoreSystem::Current();
    assert(system && "Settings() called with no StoreSystem");
    if (system) return system->Settings();
    static SettingsStore fallback(":memory:");
    LogError("SETTINGS: no StoreSystem; using an in-memory settings store");
    return fallback;
}

} // namespace platform
