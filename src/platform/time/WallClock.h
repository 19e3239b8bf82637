// The one wall clock of the game: timers and the day rollover read it; tests set it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform
{

class WallClock
{
public:
    using TimePoint = std::chrono::system_clock::time_point;

    static TimePoint Now();
    // Replaces the clock (nullptr: the system clock again).
    static void Set(std::function<TimePoint()> clock);
    // A clock fixed at `at` that tests move with Advance.
    static void SetFixed(TimePoint at);
    static void Advance(std::chrono::seconds by);

    // Local day of the month of Now(), 1..31.
    static int LocalDayOfMonth();
    // ISO 8601 local time with its UTC offset, whole seconds: "2026-12-24T19:30:05+01:00".
    static std::string FormatLocal(TimePoint at);
    // Reads the form FormatLocal writes (a "Z" or "+hh:mm"/"+hhmm"/"+hh" offset; fraction of a
    // second allowed and dropped). nullopt for anything else.
    static std::optional<TimePoint> Parse(const std::string& text);

private:
    static inline std::function<TimePoint()> s_clock;
    static inline std::optional<TimePoint> s_fixed;
};

} // namespace platform
