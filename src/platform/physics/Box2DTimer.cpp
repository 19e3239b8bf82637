// Box2D's profile timer, in place of the library's own.
//
// libbox2d times every step, every island and every time-of-impact search with gettimeofday for
// its b2Profile counters, a few dozen clock reads per step: about 3.5 % of a headless game's time.
// Nothing here reads those counters. These definitions take the library's place at load time: the
// library calls its timer through its procedure table, and the executable exports its own (see
// the link options on catjar_platform). The coarse monotonic clock costs no hardware clock read;
// the profile's figures keep their meaning at the kernel tick's resolution.
#include <box2d/b2_timer.h>

#include <time.h>

namespace
{
timespec CoarseNow()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return t;
}
} // namespace

b2Timer::b2Timer()
{
    Reset();
}

void b2Timer::Reset()
{
    const timespec t = CoarseNow();
    m_start_sec = static_cast<unsigned long long>(t.tv_sec);
    m_start_usec = static_cast<unsigned long long>(t.tv_nsec / 1000);
}

float b2Timer::GetMilliseconds() const
{
    const timespec t = CoarseNow();
    const double seconds = static_cast<double>(t.tv_sec) - static_cast<double>(m_start_sec);
    const double micros = static_cast<double>(t.tv_nsec / 1000) - static_cast<double>(m_start_usec);
    return static_cast<float>(seconds * 1000.0 + micros * 0.001);
}
