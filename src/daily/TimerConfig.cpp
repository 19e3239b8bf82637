/*
 * Drives a list of countdowns by position, with one routine slot per position. Creation restores
 * the saved counts, takes off the time away and starts a routine for timers marked as started.
 * Pausing stores a time stamp together with the counts, and resuming goes through RunTimer, which
 * subtracts the time since that stamp. Stamp and counts have to be written as a pair, since the
 * subtraction fits only counts as they stood at the stamp.
 */
#include "daily/TimerConfig.h"

#include "platform/core/Engine.h"
#include "platform/core/Singleton.h"
#include "platform/data/Json.h"
#include "platform/log/Log.h"
#include "platform/store/Stores.h"
#include "platform/time/WallClock.h"

#include <chrono>
#include <limits>
#include <set>

using namespace platform;

namespace
{
constexpr const char* kTimeShutdown = "TimeShutdown";
}

std::int32_t SaturatingSub(std::int32_t a, std::int32_t b)
{
    // The 64-bit difference cannot overflow, so it can be held against the 32-bit limits:
    // -2147483648 minus 1 is -2147483649 here and comes back as -2147483648.
    std::int64_t r = static_cast<std::int64_t>(a) - b;
    if (r < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    if (r > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(r);
}

TimerConfig* TimerConfig::Ins()
{
    return Singleton<TimerConfig>::Ins();
}

void TimerConfig::OnCreated()
{
    Singleton<TimerConfig>::Register(this);
    TimerInitialize();
}

void TimerConfig::OnDestroyed()
{
    Singleton<TimerConfig>::Unregister(this);
}

TimerItem* TimerConfig::At(int index)
{
    if (index < 0 || index >= static_cast<int>(listTimer.size())) return nullptr;
    return &listTimer[static_cast<size_t>(index)];
}

void TimerConfig::TimerInitialize()
{
    for (int i = 0; i < static_cast<int>(listTimer.size()); ++i)
        if (!listTimer[static_cast<size_t>(i)].canNotBeInstantInitialized) TimerItemInitialize(i);
}

void TimerConfig::TimerItemInitialize(int index)
{
    TimerItem* timer = At(index);
    if (!timer) return;
    timer->Initialize();
    // try_emplace keeps an entry that is already there, so a repeated call does not lose the id of
    // a running countdown.
    threadTimer.try_emplace(index, std::nullopt);
    RunTimer(index);
}

void TimerConfig::RunTimer(int index)
{
    TimerItem* timer = At(index);
    if (!timer || !timer->IsStarted()) return;
    LogError(Str(index, " run timer"));
    // A timer that Initialize has just started holds its full length, so the stamp of an earlier
    // session must not shorten it. The flag works once; on the next resume the time away counts,
    // and 3600 s left after 600 s away becomes 3000.
    if (timer->m_startedThisRun)
        timer->m_startedThisRun = false;
    else
        timer->curTime = SaturatingSub(timer->curTime, GetTimeOff());
    auto& slot = threadTimer[index];
    if (slot) return;
    slot = StartRoutine(Countdown(index));
}

void TimerConfig::StartTimer(int index)
{
    TimerItem* timer = At(index);
    // The started flag must be in the settings beforehand. Unlike RunTimer, this takes no time
    // away off the count.
    if (!timer || !timer->IsStarted()) return;
    auto& slot = threadTimer[index];
    if (slot) return;
    slot = StartRoutine(Countdown(index));
}

void TimerConfig::ResetTimer(int index)
{
    TimerItem* timer = At(index);
    if (!timer) return;
    timer->ResetTimer();
    auto it = threadTimer.find(index);
    // The routine is stopped before its id is dropped; otherwise it would go on ticking beside the
    // countdown that the emptied slot lets StartTimer or RunTimer begin.
    if (it != threadTimer.end() && it->second) StopRoutine(*it->second);
    threadTimer[index] = std::nullopt;
}

std::int32_t TimerConfig::GetTimeOff()
{
    std::string text = Settings().GetString(kTimeShutdown, "");
    if (text.empty()) return 0;
    std::optional<WallClock::TimePoint> then = WallClock::Parse(text);
    if (!then)
    {
        LogWarning(Str("TimerConfig: unreadable \"TimeShutdown\" \"", text, "\"; no time off counted"));
        return 0;
    }
    // The cast drops the fraction, so 90.7 s away count as 90. A clock set back to before the
    // stamp gives a negative number, which ends as 0.
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(WallClock::Now() - *then).count();
    if (seconds <= 0) return 0;
    if (seconds > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(seconds);
}

Routine TimerConfig::Countdown(int index)
{
    while (true)
    {
        TimerItem* timer = At(index);
        if (!timer) co_return;
        if (timer->curTime <= 0)
        {
            // Ticks stop at exactly 0, so a count below it comes from the time away: 3 s left and
            // 10 s away give -7.
            if (timer->curTime < 0) timer->isStartAwake = false;
            // The slot stays recorded: a finished countdown is not restarted by a resume.
            co_return;
        }
        // Game time stands still while the app is paused (behind a full-screen ad frames go on),
        // so the wait does not run out during the absence the resume subtracts.
        co_await WaitSeconds(1.0f);
        // The list may have changed during the wait, so the pointer is looked up again before use.
        timer = At(index);
        if (!timer) co_return;
        timer->curTime = SaturatingSub(timer->curTime, 1);
        timer->ConvertTime();
    }
}

void TimerConfig::OnAppPause(bool paused)
{
    if (paused)
    {
        std::string now = WallClock::FormatLocal(WallClock::Now());
        Settings().SetString(kTimeShutdown, now);
        LogError("PAUSE");
        for (TimerItem& timer : listTimer)
            timer.SaveTimer();
        LogError(now);
    }
    else
        for (int i = 0; i < static_cast<int>(listTimer.size()); ++i)
            RunTimer(i);
}

void TimerConfig::OnAppQuit()
{
    for (TimerItem& timer : listTimer)
        timer.SaveTimer();
    Settings().SetString(kTimeShutdown, WallClock::FormatLocal(WallClock::Now()));
}

std::optional<std::vector<TimerItem>> TimerConfig::LoadList(const std::string& path, std::string* error)
{
    auto json = LoadJsonFile(path, error);
    if (!json) return std::nullopt;
    DataReader r(path);
    std::vector<TimerItem> list;
    const Json* timers = r.Array(*json, "", "timers", 0);
    std::set<std::string> names;
    // 2^31 - 1 seconds, the longest length a 32-bit count holds.
    constexpr double kMaxDays = 2147483520.0 / 86400.0;
    if (timers)
        for (size_t i = 0; i < timers->size() && r.Ok(); ++i)
        {
            const Json& t = (*timers)[i];
            std::string entry = "timers[" + std::to_string(i) + "]";
            TimerItem item;
            item.name = r.String(t, entry, "name");
            // Two timers with one name would overwrite each other's saved seconds and started
            // flag. A name that failed to read is not checked for duplicates.
            if (r.Ok() && !names.insert(item.name).second)
                r.Fail(entry, "name", "\"" + item.name + "\" is used by an earlier timer");
            // The upper bound comes to about 24855.13 days (2147483520 / 86400).
            item.days = static_cast<float>(r.Number(t, entry, "days", 0.0, kMaxDays));
            item.canReset = r.BoolOr(t, entry, "canReset", false);
            item.isStartAwake = r.BoolOr(t, entry, "isStartAwake", false);
            item.canNotBeInstantInitialized = r.BoolOr(t, entry, "canNotBeInstantInitialized", false);
            list.push_back(std::move(item));
        }
    if (!r.Ok())
    {
        if (error) *error = r.Error();
        return std::nullopt;
    }
    return list;
}
