// One named countdown in whole seconds that keeps running while the app is closed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TimerItem
{
public:
    std::string name; // unique; also the settings key of the seconds left
    bool canReset = false;
    float days = 0.0f; // full length
    bool isStartAwake = false;
    std::int32_t curTime = 0; // seconds left; negative after a long absence
    bool canNotBeInstantInitialized = false;
    std::function<void(int hours, int minutes)> OnTimerChange;

    // days x 24 x 3600 in single precision, truncated.
    std::int32_t MaxTime() const;
    bool IsStarted() const;
    void IsStarted(bool value);

    void Initialize();
    void LoadTimer();
    void SaveTimer();
    void ResetTimer();
    void ConvertTime();

    // Set by Initialize when it started the timer itself: the absence before this start is not
    // the timer's to count.
    bool m_startedThisRun = false;
};
