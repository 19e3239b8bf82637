// Owns the save and settings stores of a run and writes them out at the app's safe moments.
#pragma once

#include "platform/core/EngineSystem.h"
#include "platform/store/SaveStore.h"
#include "platform/store/SettingsStore.h"

#include <string>

namespace platform
{

// Opens "save.db" and "settings.db" under a directory (created with mode 0700). The engine creates
// one at boot; while it lives, Saves() and Settings() (Stores.h) reach its stores.
//   every frame:  waiting save writes retried, at most every half second (every 5 s while the
//                 file refuses them: each new save tries them too)
//   pause, quit:  waiting writes retried, settings flushed, both files checkpointed down to an empty log
//   scene loaded: a passive checkpoint of both at the end of the frame after its first
//   shutdown:     flush, checkpoint, close; later writes are logged and dropped
class StoreSystem : public EngineSystem
{
public:
    explicit StoreSystem(const std::string& dir);
    StoreSystem(const StoreSystem&) = delete;
    StoreSystem& operator=(const StoreSystem&) = delete;
    // Flushes and closes when OnShutdown has not already.
    ~StoreSystem() override;

    SaveStore& Saves() { return m_saves; }
    SettingsStore& Settings() { return m_settings; }

    // True when either file was damaged and started afresh, or either store lives only in memory:
    // the game tells the player.
    bool AnyReset() const { return m_saves.WasReset() || m_settings.WasReset(); }
    bool AnyInMemory() const { return m_saves.InMemory() || m_settings.InMemory(); }
    // True when another running copy of the game holds the directory's lock file ("catjar.lock"):
    // both write the same stores, and the player is told.
    bool SecondCopy() const { return m_secondCopy; }
    // True while either file refuses writes (a full disk, a directory gone read-only): the game
    // tells the player, who would otherwise lose progress without knowing.
    bool WritesFailing() const { return m_saves.WritesFailing() || m_settings.WritesFailing(); }
    bool FailingForSpace() const { return m_saves.FailingForSpace() || m_settings.FailingForSpace(); }

    // Every half second of real time, writes that wait for the file are tried again.
    void OnUpdate() override;
    void OnSceneLoaded(Scene& scene) override;
    void OnEndFrame() override;
    void OnAppPause(bool paused) override;
    void OnAppQuit() override;
    void OnShutdown() override;
    void OnExit() override { OnShutdown(); }

    // The system whose stores Saves() and Settings() return; null when none exists.
    static StoreSystem* Current();

private:
    void FlushAndCheckpoint();

    SaveStore m_saves;
    SettingsStore m_settings;
    bool m_closed = false;
    int m_checkpointInFrames = 0; // a scene was loaded: frame ends left before its checkpoint
    bool m_firstFrameOut = false;
    int m_lockFd = -1;
    bool m_secondCopy = false;
    double m_nextRetry = 0.0; // real time
};

} // namespace platform
