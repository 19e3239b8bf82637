// Live-instance counting for types looked up every frame that often have no instance.
#pragma once

#include <atomic>

namespace platform
{

// A base that counts the live instances of T: Singleton<T>::Find skips the scene search while
// there are none (a search that finds nothing walks every object of the scene).
template <class T> class CountedInstances
{
public:
    static int Live() { return s_live.load(std::memory_order_relaxed); }

protected:
    CountedInstances() { s_live.fetch_add(1, std::memory_order_relaxed); }
    CountedInstances(const CountedInstances&) { s_live.fetch_add(1, std::memory_order_relaxed); }
    ~CountedInstances() { s_live.fetch_sub(1, std::memory_order_relaxed); }

private:
    static inline std::atomic<int> s_live{0};
};

} // namespace platform
