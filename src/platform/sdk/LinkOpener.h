// Opens links and starts desktop helper programs without ever waiting on them: a program is
// started with posix_spawnp (no fork of the game's memory, no shell: every argument goes as one
// word) on a thread of its own (the caller of posix_spawnp waits until the child has exec'd,
// milliseconds on a busy machine), and reaped from the update without blocking.
#pragma once

#include "platform/sdk/BackgroundQueue.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace platform::sdk
{

class LinkOpener
{
public:
    ~LinkOpener();

    // Opens the address with the desktop's opener (xdg-open). False, with the error logged, when
    // it cannot be started.
    bool OpenUrl(const std::string& url);
    // Starts argv[0] (searched on PATH) with the rest as its arguments. False, with `error` set,
    // when it is not on PATH; a start that fails later on is logged.
    bool Spawn(const std::vector<std::string>& argv, std::string* error);
    // Whether a program of that name is on PATH (overridable for tests).
    bool ProgramExists(const std::string& name) const;
    // Collects finished children; never blocks.
    void Reap();

    // Recording (headless runs and tests): nothing is started, every request is kept.
    void SetRecording(bool on) { m_recording = on; }
    bool Recording() const { return m_recording; }
    const std::vector<std::vector<std::string>>& Recorded() const { return m_recorded; }
    void ClearRecorded() { m_recorded.clear(); }
    std::function<bool(const std::string&)> programExists; // null: search PATH
    size_t Running() const;
    // Waits until the programs asked for have been started (tests, benchmarks).
    void FlushStarts() { m_starter.Drain(); }

private:
    bool m_recording = false;
    std::vector<std::vector<std::string>> m_recorded;
    mutable std::mutex m_childrenMutex;
    std::vector<int> m_children; // guarded by m_childrenMutex
    BackgroundQueue m_starter;   // last: it has started what it was asked to before the rest goes
};

} // namespace platform::sdk
