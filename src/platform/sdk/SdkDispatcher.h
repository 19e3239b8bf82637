// The main-thread queue through which every sandbox SDK callback is delivered.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace platform::sdk
{

using TimerId = std::uint64_t; // 0 is "none"

// Calls posted here run from SdkSystem::OnUpdate on real (unscaled) time, so they keep going while
// the game's time scale is 0. A call never runs inside the call that posted it; calls posted while
// the queue is being pumped wait for the next pump even when already due.
class SdkDispatcher
{
public:
    // Runs at the next pump.
    TimerId Post(std::function<void()> fn) { return PostAfter(0.0, std::move(fn)); }
    // Runs at the first pump at least `seconds` of real time from now.
    TimerId PostAfter(double seconds, std::function<void()> fn);
    void Cancel(TimerId id);
    bool Pending(TimerId id) const;
    size_t PendingCount() const { return m_entries.size(); }

    // Runs every call due now, in order of due time, then of posting.
    void Pump();
    // Drops everything still queued (at shutdown).
    void Clear() { m_entries.clear(); }

    // Real seconds: the clock given (the engine's real time), else a manual time for tests.
    double Now() const { return m_clock ? m_clock() : m_manualNow; }
    void SetClock(std::function<double()> clock) { m_clock = std::move(clock); }
    void SetManualNow(double now) { m_manualNow = now; }

private:
    struct Entry
    {
        TimerId id;
        double due;
        std::function<void()> fn;
    };
    std::vector<Entry> m_entries; // sorted by (due, id)
    TimerId m_nextId = 1;
    std::function<double()> m_clock;
    double m_manualNow = 0.0;
};

} // namespace platform::sdk
