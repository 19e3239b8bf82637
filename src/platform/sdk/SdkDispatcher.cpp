/*
 * Keeps delayed calls in one vector sorted by due time, then id, and has Pump take out and run
 * those that are due.
 */
#include "platform/sdk/SdkDispatcher.h"

#include <algorithm>

namespace platform::sdk
{

TimerId SdkDispatcher::PostAfter(double seconds, std::function<void()> fn)
{
    // A negative delay counts as zero.
    Entry entry{m_nextId++, Now() + std::max(0.0, seconds), std::move(fn)};
    auto at = std::upper_bound(m_entries.begin(), m_entries.end(), entry,
                               [](const Entry& a, const Entry& b)
                               { return a.due < b.due || (a.due == b.due && a.id < b.id); });
    TimerId id = entry.id;
    m_entries.insert(at, std::move(entry));
    return id;
}

void SdkDispatcher::Cancel(TimerId id)
{
    std::erase_if(m_entries, [id](const Entry& e) { return e.id == id; });
}

bool SdkDispatcher::Pending(TimerId id) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [id](const Entry& e) { return e.id == id; });
}

void SdkDispatcher::Pump()
{
    const double now = Now();
    // Only what was queued before this pump runs in it: a call that posts again cannot spin here.
    const TimerId limit = m_nextId;
    for (;;)
    {
        // Searches from the front again on each round, since the call just run may have posted or
        // cancelled entries.
        auto it = std::find_if(m_entries.begin(), m_entries.end(),
                               [&](const Entry& e) { return e.id < limit && e.due <= now + 1e-9; });
        if (it == m_entries.end() || it->due > now + 1e-9) break;
        // Taken out before it runs: fn may change m_entries, which would invalidate the iterator,
        // and Pending(id) is already false inside the call.
        std::function<void()> fn = std::move(it->fn);
        m_entries.erase(it);
        fn();
    }
}

} // namespace platform::sdk
