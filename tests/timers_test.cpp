// Countdown timers, the wall clock's text form and the daily calendar's checks.
#include "daily/DailyCalendar.h"
#include "daily/TimerConfig.h"
#include "platform/object/GameObject.h"
#include "platform/store/Stores.h"
#include "platform/time/WallClock.h"
#include "support/Harness.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <fstream>

using namespace platform;
using namespace std::chrono_literals;

namespace
{
// Fixed "now" for the timer tests. Stored times are written relative to it, so kNow - 25s is an
// absence of exactly 25 seconds.
const WallClock::TimePoint kNow = WallClock::TimePoint(std::chrono::seconds(1798000000));

// Pins the wall clock to kNow for one test's scope. Running frames does not move it; a test that
// needs wall time to pass calls WallClock::Advance.
struct ClockGuard
{
    ClockGuard() { WallClock::SetFixed(kNow); }
    // Runs also when a failed ASSERT leaves the test early, so the next test does not inherit this
    // clock setting.
    ~ClockGuard() { WallClock::Set(nullptr); }
};

TimerItem Timer(const std::string& name, float days, bool startAwake = true)
{
    TimerItem t;
    t.name = name;
    t.days = days;
    t.isStartAwake = startAwake;
    return t;
}

// A TimerConfig created now (the app's start) over the given list.
TimerConfig* StartTimers(std::vector<TimerItem> list)
{
    GameObject* o = GameObject::Create("TimerConfig");
    // The component is added while the object is inactive, so listTimer is already filled when the
    // activation below starts it.
    o->SetActive(false);
    TimerConfig* config = o->AddComponent<TimerConfig>();
    config->listTimer = std::move(list);
    o->SetActive(true);
    return config;
}

// Writes the two settings that make a timer count as started by an earlier run: the flag under
// name + "IsStarted" and the remaining seconds under the bare name. Call it before StartTimers,
// which reads them.
void StoreStarted(const std::string& name, int secondsLeft)
{
    Settings().SetInt(name + "IsStarted", 1);
    Settings().SetInt(name, secondsLeft);
}
} // namespace

TEST(WallClock, TextFormRoundTripsAndRejectsWhatItDoesNotWrite)
{
    WallClock::TimePoint t(std::chrono::seconds(1798000123));
    std::string text = WallClock::FormatLocal(t);
    // Date and time take 19 characters and the numeric offset 6. A form ending in Z would have
    // only 20 and fail here.
    EXPECT_EQ(text.size(), 25u) << text; // 2026-12-24T19:30:05+01:00
    EXPECT_EQ(WallClock::Parse(text), t);

    struct Case
    {
        const char* text;
        std::optional<long long> secondsSinceEpoch;
    };
    // The first three rows name the same instant: 01:00 at +01:00 and 19:00 the day before at
    // -0500 are both midnight UTC. They also show that Z and an offset without a colon are read.
    const Case cases[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"1970-01-01T01:00:00+01:00", 0},
        {"1969-12-31T19:00:00-0500", 0},
        {"2000-02-29T12:00:00.250Z", 951825600},
        {"2001-02-29T12:00:00Z", std::nullopt}, // no such day
        {"2026-12-24T19:30:05", std::nullopt},  // an offset is part of the form
        {"24/12/2026 19:30", std::nullopt},
        {"", std::nullopt},
        {"2026-12-24T19:30:05+01:00 trailing", std::nullopt},
    };
    for (const Case& c : cases)
    {
        auto parsed = WallClock::Parse(c.text);
        if (!c.secondsSinceEpoch)
            EXPECT_FALSE(parsed) << c.text;
        else
        {
            ASSERT_TRUE(parsed) << c.text;
            // The cast to whole seconds drops a fraction, so the row with .250 is compared as
            // 951825600.
            EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(parsed->time_since_epoch()).count(),
                      *c.secondsSinceEpoch)
                << c.text;
        }
    }
}

TEST(TimerConfig, TimeOffSinceTheStoredShutdown)
{
    test::Harness h;
    ClockGuard clock;
    struct Case
    {
        const char* what;
        std::string stored;
        std::int32_t expected;
        bool warns;
    };
    // An absence is never negative and never exceeds an int. A hundred years is 876000 hours or
    // 3153600000 seconds, above INT_MAX (2147483647), so it is capped. Unreadable text counts as
    // no absence but logs a warning that names the setting.
    const Case cases[] = {
        {"none stored (first start)", "", 0, false},
        {"25 s ago", WallClock::FormatLocal(kNow - 25s), 25, false},
        {"in the future: the player set the clock back", WallClock::FormatLocal(kNow + 3600s), 0, false},
        {"100 years back: capped", WallClock::FormatLocal(kNow - std::chrono::hours(24 * 365 * 100)), INT_MAX,
         false},
        {"garbage", "yesterday-ish", 0, true},
    };
    for (const Case& c : cases)
    {
        // A new capture for each row keeps one row's warning out of another row's count.
        test::LogCapture log;
        if (c.stored.empty())
            Settings().SetString("TimeShutdown", "");
        else
            Settings().SetString("TimeShutdown", c.stored);
        EXPECT_EQ(TimerConfig::GetTimeOff(), c.expected) << c.what;
        EXPECT_EQ(log.Count(LogLevel::Warning, "TimeShutdown") > 0, c.warns) << c.what;
    }
    // The true difference lies below INT_MIN and is held there; the next one, -2147483637, still
    // fits and must come out exact.
    EXPECT_EQ(SaturatingSub(INT_MIN + 5, INT_MAX), INT_MIN);
    EXPECT_EQ(SaturatingSub(10, INT_MAX), 10 - INT_MAX);
}

TEST(TimerConfig, AStartedTimerLosesTheAbsenceAndStopsBelowZeroSilently)
{
    test::Harness h;
    ClockGuard clock;
    StoreStarted("chest", 10);
    Settings().SetString("TimeShutdown", WallClock::FormatLocal(kNow - 25s));
    int calls = 0;
    std::vector<TimerItem> list = {Timer("chest", 1.0f)};
    // Set before the start, so a call made while the timers start up would be counted too.
    list[0].OnTimerChange = [&](int, int) { ++calls; };
    // Must exist before StartTimers, because the error is logged during the start itself.
    test::LogCapture log;
    TimerConfig* timers = StartTimers(std::move(list));
    EXPECT_EQ(log.Count(LogLevel::Error, "0 run timer"), 1);
    h.RunSeconds(3.0);
    // 10 seconds left minus 25 away gives -15. Three more seconds do not change it: a timer below
    // zero no longer counts and does not call OnTimerChange, yet it still reports itself as
    // started.
    EXPECT_EQ(timers->listTimer[0].curTime, -15);
    EXPECT_FALSE(timers->listTimer[0].isStartAwake);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(timers->listTimer[0].IsStarted());
}

TEST(TimerConfig, ATimerStartedByThisStartKeepsItsFullLength)
{
    test::Harness h;
    ClockGuard clock;
    // An absence of 1000 seconds that must not be charged to either timer, since neither was
    // stored as started.
    Settings().SetString("TimeShutdown", WallClock::FormatLocal(kNow - 1000s));
    TimerConfig* timers = StartTimers({Timer("fresh", 0.5f), Timer("idle", 0.5f, false)});
    // Half a day is 0.5 * 86400 = 43200 seconds.
    EXPECT_EQ(timers->listTimer[0].MaxTime(), 43200);
    EXPECT_EQ(timers->listTimer[0].curTime, 43200);
    EXPECT_TRUE(timers->listTimer[0].IsStarted());
    EXPECT_FALSE(timers->listTimer[1].IsStarted());

    std::vector<std::pair<int, int>> seen;
    timers->listTimer[0].OnTimerChange = [&](int hours, int minutes) { seen.emplace_back(hours, minutes); };
    // Slightly more than one second, so that exactly one tick has happened despite the frame
    // steps.
    h.RunSeconds(1.05);
    ASSERT_EQ(seen.size(), 1u);
    // 43199 seconds are 11 h 59 min 59 s; the callback gets whole hours and minutes, with the
    // seconds cut off.
    EXPECT_EQ(seen[0], std::make_pair(11, 59));
    EXPECT_EQ(timers->listTimer[1].curTime, 43200); // not started: not counting
}

// Guards against charging the same absence twice. While paused, frames must not tick the timer;
// the resume then takes off the wall-clock time since the pause.
TEST(TimerConfig, TimeBehindAFullScreenAdCountsOnceAndThePauseSavesIt)
{
    test::Harness h;
    ClockGuard clock;
    StoreStarted("spin", 100);
    TimerConfig* timers = StartTimers({Timer("spin", 1.0f)});
    h.RunSeconds(2.05);
    EXPECT_EQ(timers->listTimer[0].curTime, 98);

    h.Pause(); // the ad takes the app to the background; frames go on behind it
    EXPECT_EQ(Settings().GetInt("spin", 0), 98);
    EXPECT_EQ(WallClock::Parse(Settings().GetString("TimeShutdown")), kNow);
    // The frames and the wall clock each pass 30 seconds here. If both counted, the resume would
    // leave 38 instead of 68.
    h.RunSeconds(30.0);
    WallClock::Advance(30s);
    EXPECT_EQ(timers->listTimer[0].curTime, 98);
    h.Resume();
    EXPECT_EQ(timers->listTimer[0].curTime, 68);
    h.RunSeconds(1.05);
    EXPECT_EQ(timers->listTimer[0].curTime, 67);
}

TEST(TimerConfig, ResetWithoutCanResetStopsCountingAndStartTimerResumesIt)
{
    test::Harness h;
    ClockGuard clock;
    StoreStarted("a", 50);
    std::vector<TimerItem> list = {Timer("a", 1.0f), Timer("b", 1.0f)};
    list[1].canReset = true;
    // Both timers start from 50 seconds left, so after the resets 50 means stopped in place and
    // 86400 means set back to the full day.
    StoreStarted("b", 50);
    TimerConfig* timers = StartTimers(std::move(list));
    timers->ResetTimer(0);
    timers->ResetTimer(1);
    h.RunSeconds(2.05);
    // The first timer keeps its time and stays started, but two seconds of frames do not lower it.
    EXPECT_EQ(timers->listTimer[0].curTime, 50);
    EXPECT_TRUE(timers->listTimer[0].IsStarted());
    // With canReset the timer returns to full length, loses its started state and is saved at
    // once, without waiting for a pause or quit.
    EXPECT_EQ(timers->listTimer[1].curTime, 86400);
    EXPECT_FALSE(timers->listTimer[1].IsStarted());
    EXPECT_EQ(Settings().GetInt("b", 0), 86400);

    timers->StartTimer(0);
    timers->StartTimer(1); // not started: nothing
    h.RunSeconds(1.05);
    EXPECT_EQ(timers->listTimer[0].curTime, 49);
    EXPECT_EQ(timers->listTimer[1].curTime, 86400);
}

TEST(TimerConfig, QuitSavesEveryTimerAndTheShutdownTime)
{
    test::Harness h;
    ClockGuard clock;
    StoreStarted("q", 500);
    StartTimers({Timer("q", 1.0f)});
    h.RunSeconds(3.05);
    h.Quit();
    // Three ticks off 500. The ticks are saved by the quit, so the next start can go on from 497.
    EXPECT_EQ(Settings().GetInt("q", 0), 497);
    EXPECT_EQ(WallClock::Parse(Settings().GetString("TimeShutdown")), kNow);
}

namespace
{
// Reusing a name overwrites the earlier file. The stream is a temporary that closes at the end of
// its statement, so the text is on disk before the path is returned.
std::string WriteTemp(const test::TempDir& dir, const std::string& name, const std::string& text)
{
    std::string path = dir.Path() + "/" + name;
    std::ofstream(path) << text;
    return path;
}
} // namespace

TEST(TimerConfig, ListFileChecks)
{
    test::TempDir dir;
    struct Case
    {
        const char* json;
        const char* error; // empty: loads
    };
    // A length in seconds must fit an int: 24855 days are 2147472000 seconds and load, while 24856
    // days are 2147558400, past INT_MAX. Zero days and an empty list are valid. For a duplicate
    // name the error points to the second entry.
    const Case cases[] = {
        {R"({"timers": []})", ""},
        {R"({"timers": [{"name": "a", "days": 0}, {"name": "b", "days": 24855}]})", ""},
        {R"({"timers": [{"name": "a", "days": 1}, {"name": "a", "days": 2}]})", "timers[1]: field 'name'"},
        {R"({"timers": [{"name": "a", "days": -1}]})", "timers[0]: field 'days'"},
        {R"({"timers": [{"name": "a", "days": 24856}]})", "timers[0]: field 'days'"},
        {R"({"timers": [{"days": 1}]})", "timers[0]: field 'name'"},
    };
    for (const Case& c : cases)
    {
        std::string error;
        auto list = TimerConfig::LoadList(WriteTemp(dir, "timers.json", c.json), &error);
        if (*c.error == 0)
            EXPECT_TRUE(list) << c.json << ": " << error;
        else
        {
            EXPECT_FALSE(list) << c.json;
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            // The message must name the file as well as the entry and field.
            EXPECT_NE(error.find("timers.json"), std::string::npos) << error;
        }
    }
    // The installed list has to pass the same checks as the rows above.
    std::string error;
    EXPECT_TRUE(TimerConfig::LoadList(std::string(CATJAR_DATA_DIR) + "/data/timers.json", &error)) << error;
}

TEST(DailyCalendar, InstalledCalendarLoadsAndBadEntriesAreNamed)
{
    std::string error;
    auto installed = LoadDailyCalendar(std::string(CATJAR_DATA_DIR) + "/data/daily.json", 24, &error);
    ASSERT_TRUE(installed) << error;
    EXPECT_EQ(installed->size(), 28u);

    test::TempDir dir;
    struct Case
    {
        const char* json;
        const char* error;
    };
    // The loader is called with 4 here, which bounds the BGTheme value: 3 loads and 4 is refused.
    // Each idDay must match its place in the array, starting at 0, and the first gift may not be
    // None. Unlike the timer list, an empty calendar is an error.
    const Case cases[] = {
        {R"({"days": [{"idDay": 0, "typeGiftFirst": "Coin", "valueFirst": 50, "typeGiftSecond": "Coin",
             "valueSecond": 20}, {"idDay": 1, "typeGiftFirst": "BGTheme", "valueFirst": 3}]})",
         ""},
        {R"({"days": [{"idDay": 1, "typeGiftFirst": "Coin", "valueFirst": 5}]})", "days[0]: field 'idDay'"},
        {R"({"days": [{"idDay": 0, "typeGiftFirst": "Gem", "valueFirst": 5}]})",
         "days[0]: field 'typeGiftFirst'"},
        {R"({"days": [{"idDay": 0, "typeGiftFirst": "Coin", "valueFirst": 0}]})",
         "days[0]: field 'valueFirst'"},
        {R"({"days": [{"idDay": 0, "typeGiftFirst": "None"}]})", "days[0]: field 'typeGiftFirst'"},
        {R"({"days": [{"idDay": 0, "typeGiftFirst": "BGTheme", "valueFirst": 4}]})",
         "days[0]: field 'valueFirst'"},
        {R"({"days": [{"idDay": 0, "typeGiftFirst": "Coin", "valueFirst": 5, "typeGiftSecond": "EmojiSkin",
             "valueSecond": 8}]})",
         "days[0]: field 'valueSecond'"},
        {R"({"days": []})", "field 'days'"},
    };
    for (const Case& c : cases)
    {
        std::string err;
        auto days = LoadDailyCalendar(WriteTemp(dir, "daily.json", c.json), 4, &err);
        if (*c.error == 0)
        {
            ASSERT_TRUE(days) << err;
            // These checks fit the one row that loads; another valid row would need the same
            // second gifts. Its second day leaves that gift out, which reads as None.
            EXPECT_EQ((*days)[0].valueSecond, 20);
            EXPECT_EQ((*days)[1].typeGiftSecond, TypeGift::None);
        }
        else
        {
            EXPECT_FALSE(days) << c.json;
            EXPECT_NE(err.find(c.error), std::string::npos) << err;
        }
    }
}
