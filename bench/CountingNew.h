// Counts every heap allocation of the process, for benchmarks that show a steady frame allocates
// nothing. It replaces the global operator new, so include it in exactly one file of a benchmark
// executable; read `AllocationCount()` before and after the code measured.
#pragma once

// The counting operator new below hands out malloc memory; GCC then flags every inlined delete of
// it as mismatched, wrongly.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <atomic>
#include <cstdlib>
#include <new>

namespace bench_alloc
{
inline std::atomic<long long> count{0};
} // namespace bench_alloc

inline long long AllocationCount()
{
    return bench_alloc::count.load(std::memory_order_relaxed);
}

void* operator new(std::size_t size)
{
    bench_alloc::count.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
