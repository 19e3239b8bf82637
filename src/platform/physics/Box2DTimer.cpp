// Box2D's profile timer, in place of the library's own.
//
// libbox2d times every step, every island and every time-of-impact search for its b2Profile
// counters: a few dozen clock reads per step, 3.5 % of a headless game's time with the library's
// gettimeofday and still over 1 % with the cheapest clock. Nothing here reads those counters, so
// this timer reads no clock: the profile's figures are all 0. These definitions take the library's
// place at load time: the library calls its timer through its procedure table, and the executable
// exports its own (see the link options on catjar_platform).
#include <box2d/b2_timer.h>

b2Timer::b2Timer()
{
    Reset();
}

void b2Timer::Reset()
{
    m_start_sec = 0;
    m_start_usec = 0;
}

float b2Timer::GetMilliseconds() const
{
    return 0.0f;
}
