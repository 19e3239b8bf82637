// Owns the named countdowns: starts them at start-up, counts them down once a second of game
// time, saves them when the app pauses or quits and takes the time away off them on return.
#pragma once

#include "daily/TimerItem.h"
#include "platform/object/Component.h"
#include "platform/routine/Routine.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class TimerConfig : public platform::Component
{
public:
    std::vector<TimerItem> listTimer;
    std::map<int, std::optional<platform::RoutineId>> threadTimer; // position -> countdown

    static TimerConfig* Ins();

    void TimerInitialize();
    void TimerItemInitialize(int index);
    void RunTimer(int index);
    void StartTimer(int index);
    void ResetTimer(int index);
    // Whole seconds since the stored "TimeShutdown": 0 when absent, unreadable or in the future,
    // at most 2^31 - 1.
    static std::int32_t GetTimeOff();

    // Reads data/timers.json (or another file): unique names, days >= 0, lengths within 32 bits.
    static std::optional<std::vector<TimerItem>> LoadList(const std::string& path, std::string* error);

protected:
    void OnCreated() override;
    void OnDestroyed() override;
    void OnAppPause(bool paused) override;
    void OnAppQuit() override;

private:
    platform::Routine Countdown(int index);
    TimerItem* At(int index);
};

// a - b without overflow.
std::int32_t SaturatingSub(std::int32_t a, std::int32_t b);
