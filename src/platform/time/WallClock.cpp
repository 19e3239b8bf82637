/*
 * Gives the current time from one of three sources and converts time points to and from ISO 8601
 * text. Now prefers the fixed time, then the installed clock, then the system clock, and Set and
 * SetFixed each clear the other's source. Formatting and the day of the month use the machine's
 * local zone, while Parse relies on the offset in the text alone.
 */
#include "platform/time/WallClock.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace platform
{

namespace
{
// Days from 1970-01-01 to a proleptic Gregorian date (Howard Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March so that the leap day comes last; January and February belong to
    // the year before.
    y -= m <= 2;
    // Rounds down for negative years too: -1 becomes -400 / 400 = -1, where plain division would
    // give 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year, from 0: 1 March gives 0 and 1 April gives (153 + 2) / 5 = 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool Digits(const std::string& s, size_t pos, size_t count, int* out)
{
    // On failure *out is left as it was.
    if (pos + count > s.size()) return false;
    int v = 0;
    for (size_t i = pos; i < pos + count; ++i)
    {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
        v = v * 10 + (s[i] - '0');
    }
    *out = v;
    return true;
}

int DaysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}
} // namespace

WallClock::TimePoint WallClock::Now()
{
    if (s_fixed) return *s_fixed;
    if (s_clock) return s_clock();
    return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
}

void WallClock::Set(std::function<TimePoint()> clock)
{
    s_fixed.reset();
    s_clock = std::move(clock);
}

void WallClock::SetFixed(TimePoint at)
{
    s_clock = nullptr;
    s_fixed = at;
}

void WallClock::Advance(std::chrono::seconds by)
{
    // With no fixed time yet, the clock freezes at its current reading and from then on moves by
    // Advance alone.
    if (!s_fixed) s_fixed = Now();
    *s_fixed += by;
}

int WallClock::LocalDayOfMonth()
{
    std::time_t t = std::chrono::system_clock::to_time_t(Now());
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_mday;
}

std::string WallClock::FormatLocal(TimePoint at)
{
    std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm tm{};
    localtime_r(&t, &tm);
    long offset = tm.tm_gmtoff; // seconds east of UTC
    char sign = offset < 0 ? '-' : '+';
    // The sign is already kept, so the division works on a positive number: -19800 prints as
    // -05:30.
    if (offset < 0) offset = -offset;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, sign, offset / 3600,
                  (offset % 3600) / 60);
    return buffer;
}

std::optional<WallClock::TimePoint> WallClock::Parse(const std::string& s)
{
    int year, month, day, hour, minute, second;
    // The length test comes before the first s[...] access, so every index up to 18 exists.
    if (!Digits(s, 0, 4, &year) || s.size() < 19 || s[4] != '-' || !Digits(s, 5, 2, &month) || s[7] != '-' ||
        !Digits(s, 8, 2, &day) || (s[10] != 'T' && s[10] != ' ') || !Digits(s, 11, 2, &hour) ||
        s[13] != ':' || !Digits(s, 14, 2, &minute) || s[16] != ':' || !Digits(s, 17, 2, &second))
        return std::nullopt;
    // The month is checked before DaysInMonth uses it as an index. Second 60 is accepted for leap
    // seconds and counts as the start of the next minute.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 60)
        return std::nullopt;
    size_t pos = 19;
    if (pos < s.size() && (s[pos] == '.' || s[pos] == ','))
    {
        ++pos;
        size_t start = pos;
        while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos])))
            ++pos;
        if (pos == start) return std::nullopt;
    }
    long offset = 0;
    if (pos >= s.size()) return std::nullopt; // the offset is part of the form
    if (s[pos] == 'Z')
        ++pos;
    else if (s[pos] == '+' || s[pos] == '-')
    {
        int sign = s[pos] == '-' ? -1 : 1;
        int oh = 0, om = 0;
        if (!Digits(s, pos + 1, 2, &oh)) return std::nullopt;
        pos += 3;
        if (pos < s.size())
        {
            if (s[pos] == ':') ++pos;
            if (!Digits(s, pos, 2, &om)) return std::nullopt;
            pos += 2;
        }
        if (oh > 18 || om > 59) return std::nullopt;
        // The sign covers the minutes too: -05:30 is -19800 seconds.
        offset = sign * (oh * 3600L + om * 60L);
    }
    else
        return std::nullopt;
    if (pos != s.size()) return std::nullopt;
    // The offset is subtracted to reach UTC: 19:30:05+01:00 is 18:30:05 UTC.
    std::int64_t secs =
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 + hour * 3600 +
        minute * 60 + second - offset;
    return TimePoint(std::chrono::seconds(secs));
}

} // namespace platform
