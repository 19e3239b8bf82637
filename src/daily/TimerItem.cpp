/*
 * Keeps the seconds left and the started flag of a countdown in the settings, under keys built
 * from its name, and turns the seconds into hours and minutes for a listener.
 */
#include "daily/TimerItem.h"

#include "platform/store/Stores.h"

using platform::Settings;

std::int32_t TimerItem::MaxTime() const
{
    // Half a day gives 0.5 x 24 x 3600 = 43200. The negated comparison below sends NaN to 0 as
    // well as negative lengths.
    float seconds = days * 24.0f * 3600.0f;
    // The loader keeps days within 32 bits; a programmatic value outside is clamped, not UB.
    if (!(seconds >= 0.0f)) return 0;
    if (seconds >= 2147483520.0f) return 2147483520; // the largest float below 2^31
    return static_cast<std::int32_t>(seconds);
}

bool TimerItem::IsStarted() const
{
    return Settings().GetInt(name + "IsStarted", 0) == 1;
}

void TimerItem::IsStarted(bool value)
{
    Settings().SetInt(name + "IsStarted", value ? 1 : 0);
}

void TimerItem::Initialize()
{
    m_startedThisRun = false;
    if (IsStarted())
        curTime = Settings().GetInt(name, MaxTime());
    else
    {
        curTime = MaxTime();
        if (isStartAwake)
        {
            IsStarted(true);
            m_startedThisRun = true;
        }
    }
}

void TimerItem::LoadTimer()
{
    curTime = Settings().GetInt(name, MaxTime());
}

void TimerItem::SaveTimer()
{
    Settings().SetInt(name, curTime);
}

void TimerItem::ResetTimer()
{
    if (!canReset) return;
    IsStarted(false);
    curTime = MaxTime();
    Settings().SetInt(name, MaxTime());
}

void TimerItem::ConvertTime()
{
    // 3725 s give 1 hour and (3725 - 3600) / 60 = 2 minutes; the 5 s left over are dropped.
    int hours = curTime / 3600;
    int minutes = (curTime - hours * 3600) / 60;
    if (OnTimerChange) OnTimerChange(hours, minutes);
}
