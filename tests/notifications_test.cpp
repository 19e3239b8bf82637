// Daily reminders: the 30-day schedule and its calendar edges, the data file's checks, the pending
// set on disk, delivery while the game runs, and the open-from-notification event.
#include "support/Harness.h"
#include "support/LogCapture.h"

#include "notifications/NotificationManager.h"
#include "platform/sdk/SdkSystem.h"
#include "platform/time/WallClock.h"
#include "scenes/ServicesTemplate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

using namespace platform;
using namespace platform::sdk;
using namespace std::chrono;

namespace
{

// Dereferences Current() unchecked, so call it only while a system is current; the tests here call
// it after building a Harness.
SdkSystem& Sdk()
{
    return *SdkSystem::Current();
}

// A local time zone with daylight saving for the whole test.
struct BerlinTime
{
    // Empty stands both for TZ unset and for TZ set to an empty string; the destructor unsets the
    // variable in either case.
    std::string before;
    BerlinTime()
    {
        // The text is copied before setenv runs, since changing the environment may invalidate the
        // pointer getenv returned.
        if (const char* tz = std::getenv("TZ")) before = tz;
        setenv("TZ", "Europe/Berlin", 1);
        // localtime_r need not re-read TZ by itself, so tzset must follow the change for Local and
        // LocalOf to agree on the zone.
        tzset();
    }
    ~BerlinTime()
    {
        if (before.empty())
            unsetenv("TZ");
        else
            setenv("TZ", before.c_str(), 1);
        tzset();
        // Each test here that fixes the clock also holds a BerlinTime, so the clock setting is
        // cleared even when an ASSERT leaves the test early. Declared before the Harness, it is
        // destroyed after it.
        WallClock::Set(nullptr);
    }
};

// Turns local calendar fields into a time point. Years count from 1900 and months from 0 in tm, so
// Local(2026, 12, 24, 15) stores 126 and 11.
system_clock::time_point Local(int y, int m, int d, int h, int min = 0)
{
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = min;
    // -1 lets mktime work out whether summer time applies on that date; a fixed 0 or 1 would give
    // a time one hour off for dates of the other kind.
    t.tm_isdst = -1;
    return system_clock::from_time_t(std::mktime(&t));
}

std::tm LocalOf(system_clock::time_point t)
{
    const std::time_t tt = system_clock::to_time_t(t);
    std::tm out{};
    localtime_r(&tt, &out);
    return out;
}

// "M-D" of each pending reminder's local fire day -> how many fire that day.
std::map<std::string, int> PerDay()
{
    std::map<std::string, int> out;
    for (const ScheduledNotification& n : Sdk().Notifications().Pending())
    {
        std::tm t = LocalOf(n.fireTime);
        // tm_mon is zero-based and nothing is padded, so 1 February becomes "2-1". The key has no
        // year, which is enough for a schedule far shorter than a year.
        out[std::to_string(t.tm_mon + 1) + "-" + std::to_string(t.tm_mday)] += 1;
    }
    return out;
}

// Registers the services and runs two frames. The schedule test reads the pending set straight
// afterwards, so the reminders must be in place by then.
void StartServices(test::Harness& h)
{
    scenes::RegisterServices(h.App());
    h.RunFrames(2);
}

} // namespace

TEST(NotificationManager, ThirtyDaysFromTomorrowEachOnItsOwnDateAtTheHourOnTheDot)
{
    BerlinTime tz;
    struct Case
    {
        const char* name;
        system_clock::time_point start;
        std::map<std::string, int> expectSome; // fire days that must hold exactly this many
        std::vector<std::string> absent;
    };
    // A weekend day holds four reminders and another day two: 26 December 2026 is a Saturday, the
    // 25th a Friday. Starting on 31 January 2027, the 30 days are the 28 of February plus 1 and 2
    // March, so 3 March must be missing. 28 March 2027 is the Sunday on which summer time begins.
    const Case cases[] = {
        {"a Thursday: Friday's two come first",
         Local(2026, 12, 24, 15),
         {{"12-25", 2}, {"12-26", 4}},
         {"12-24"}},
        {"30 January: 1 February is there", Local(2027, 1, 30, 15), {{"2-1", 2}, {"1-31", 4}}, {}},
        {"31 January, 28-day February: 1 and 2 March once each",
         Local(2027, 1, 31, 15),
         {{"2-1", 2}, {"2-2", 2}, {"3-1", 2}, {"3-2", 2}},
         {"3-3"}},
        {"over the change to summer time", Local(2027, 3, 20, 15), {{"3-28", 4}, {"3-29", 2}}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The clock must be fixed before the services start, because the schedule is counted from
        // the current day at that moment.
        WallClock::SetFixed(c.start);
        test::Harness h;
        StartServices(h);
        std::map<std::string, int> days = PerDay();
        for (const auto& [day, n] : c.expectSome)
            EXPECT_EQ(days[day], n) << day;
        // count() leaves the map alone; days[day] would insert the missing date with 0 and spoil
        // the size check below.
        for (const std::string& day : c.absent)
            EXPECT_EQ(days.count(day), 0u) << day;
        int total = 0;
        for (const auto& [day, n] : days)
            total += n;
        EXPECT_EQ(days.size(), 30u);
        for (const ScheduledNotification& n : Sdk().Notifications().Pending())
        {
            const std::tm t = LocalOf(n.fireTime);
            EXPECT_EQ(t.tm_min, 0);
            EXPECT_EQ(t.tm_sec, 0);
            // The data reads kind, underscore, hour. For "Monday_Thursday_18" the text before the
            // first underscore is "Monday" and the text after the last is "18". In tm_wday Sunday
            // is 0, Friday 5 and Saturday 6.
            EXPECT_EQ(n.data.substr(0, n.data.find('_')), t.tm_wday == 5                       ? "Friday"
                                                          : (t.tm_wday == 0 || t.tm_wday == 6) ? "Weekend"
                                                                                               : "Monday");
            // Compares with the local hour, so a reminder that slipped by an hour after the change
            // to summer time would fail here.
            EXPECT_EQ(n.data.substr(n.data.rfind('_') + 1), std::to_string(t.tm_hour));
        }
        (void)total;
    }
}

TEST(NotificationConfig, ChecksTheFileAndSkipsTheRemindersADayKindLacks)
{
    // Builds a config with two reminders each for the first two kinds and weekendHours for the
    // weekend, at 10, 11, 12 and so on. The JSON library reads a brace list as an object if its
    // elements are pairs that start with a string, otherwise as an array; the nesting depth
    // therefore matters.
    auto config = [](int weekendHours)
    {
        nlohmann::json hours = nlohmann::json::array();
        for (int i = 0; i < weekendHours; ++i)
            hours.push_back({{"Hour", 10 + i}, {"Title", "t"}, {"Des", "d"}});
        nlohmann::json two = {{{"Hour", 9}, {"Title", "a"}, {"Des", "b"}},
                              {{"Hour", 18}, {"Title", "a"}, {"Des", "b"}}};
        return nlohmann::json{{"NotiInfoByDays",
                               {{{"notiType", "Monday_Thursday"}, {"NotiInfoByHours", two}},
                                {{"notiType", "Friday"}, {"NotiInfoByHours", two}},
                                {{"notiType", "Weekend"}, {"NotiInfoByHours", hours}}}}};
    };
    std::string error;
    test::LogCapture log;
    // Kept for the end of the test, where the manager schedules from it.
    std::optional<NotificationConfig> three =
        NotificationConfig::FromJsonText(config(3).dump(), "n.json", &error);
    ASSERT_TRUE(three) << error;
    // A short weekend list is accepted with a single warning; index 2 is the weekend entry.
    EXPECT_EQ(log.Count(LogLevel::Warning, "NotiInfoByDays[2].NotiInfoByHours: 3 of 4"), 1);

    struct Bad
    {
        const char* name;
        // Changes one thing in a fresh config(4), so the error can be traced to that change. The
        // message need only occur somewhere in the error text.
        std::function<void(nlohmann::json&)> spoil;
        const char* message;
    };
    const Bad bad[] = {
        {"an hour of 24",
         [](nlohmann::json& j) { j["NotiInfoByDays"][1]["NotiInfoByHours"][0]["Hour"] = 24; },
         "n.json: NotiInfoByDays[1].NotiInfoByHours[0].Hour"},
        {"the kinds out of order", [](nlohmann::json& j) { j["NotiInfoByDays"][0]["notiType"] = "Friday"; },
         "NotiInfoByDays[0].notiType"},
        {"an empty title",
         [](nlohmann::json& j) { j["NotiInfoByDays"][2]["NotiInfoByHours"][1]["Title"] = ""; },
         "NotiInfoByDays[2].NotiInfoByHours[1].Title"},
        {"two kinds only", [](nlohmann::json& j) { j["NotiInfoByDays"].erase(2); }, "three entries"},
    };
    for (const Bad& b : bad)
    {
        SCOPED_TRACE(b.name);
        nlohmann::json j = config(4);
        b.spoil(j);
        EXPECT_FALSE(NotificationConfig::FromJsonText(j.dump(), "n.json", &error));
        EXPECT_NE(error.find(b.message), std::string::npos) << error;
    }

    // The manager sends the three there are on a weekend day and goes on.
    BerlinTime tz;
    WallClock::SetFixed(Local(2026, 12, 24, 15));
    test::Harness h;
    StartServices(h);
    NotificationManager* manager = h.Get<NotificationManager>();
    ASSERT_NE(manager, nullptr);
    // Starting the services has already filled the pending set; without this the counts below
    // would mix both schedules.
    Sdk().Notifications().CancelAllPending();
    manager->_data = std::make_shared<const NotificationConfig>(*three);
    manager->ScheduleNotification();
    // 26 December is a Saturday, so it gets the hours 10, 11 and 12; the 28th is a Monday with 9
    // and 18.
    EXPECT_EQ(PerDay()["12-26"], 3);
    EXPECT_EQ(PerDay()["12-28"], 2);
}

TEST(LocalNotifications, ThePendingSetSurvivesARestartDueOnesAreDeliveredAndMissesAreNotReplayed)
{
    BerlinTime tz;
    test::TempDir dir;
    WallClock::SetFixed(Local(2026, 12, 24, 11, 59));
    // Declared outside the blocks because the last one damages the same file.
    std::string path;
    {
        test::Harness h(test::HarnessConfig{.saveDir = dir.Path()});
        StartServices(h);
        h.RunFrames(1);
        path = Sdk().Notifications().StorePath();
        // Writes may still be outstanding, so they are flushed before the file is read back.
        Sdk().Notifications().FlushWrites();
        nlohmann::json stored;
        std::ifstream in(path);
        in >> stored;
        EXPECT_EQ(stored["pending"].size(), Sdk().Notifications().Pending().size());
        EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
        // One due now, while the game runs: shown (here: logged, with one warning).
        ScheduledNotification soon;
        soon.title = "Soon";
        soon.data = "Monday_Thursday_12";
        // Due at 11:59:30; the clock then moves 31 seconds to 11:59:31, and the frames that follow
        // deliver it.
        soon.fireTime = WallClock::Now() + seconds(30);
        Sdk().Notifications().Schedule(soon);
        test::LogCapture log;
        WallClock::Advance(seconds(31));
        h.RunFrames(2);
        ASSERT_FALSE(Sdk().Notifications().Delivered().empty());
        EXPECT_EQ(Sdk().Notifications().Delivered().back().title, "Soon");
        EXPECT_EQ(log.Count(LogLevel::Warning, "no desktop notification server"), 1);
        EXPECT_EQ(Sdk().Notifications().Permission(), PermissionStatus::Denied) << "no server answered";
    }
    {
        SCOPED_TRACE("the next run, two days later: what came due meanwhile is dropped");
        // Now 26 December, 11:59:31. StartServices is not called in this run, so the pending
        // reminders are those loaded from the save directory, not a new schedule.
        WallClock::Advance(hours(48));
        test::Harness h(test::HarnessConfig{.saveDir = dir.Path()});
        for (const ScheduledNotification& n : Sdk().Notifications().Pending())
            EXPECT_GT(n.fireTime, WallClock::Now());
        EXPECT_TRUE(Sdk().Notifications().Delivered().empty());
    }
    {
        SCOPED_TRACE("a damaged file: a warning and nothing pending");
        // The temporary stream closes at the end of the statement, so the cut-off JSON is on disk
        // before the Harness loads it. The log capture also comes first, to catch a warning given
        // during construction.
        std::ofstream(path, std::ios::trunc) << "{\"pending\": [ {\"title\": ";
        test::LogCapture log;
        test::Harness h(test::HarnessConfig{.saveDir = dir.Path()});
        EXPECT_TRUE(Sdk().Notifications().Pending().empty());
        EXPECT_EQ(log.Count(LogLevel::Warning, "damaged"), 1);
    }
}

TEST(NotificationManager, OpenedFromAReminderTheEventGoesOutOnceTheAnalyticsServiceIsReady)
{
    test::Harness h(test::HarnessConfig{.args = {"--open-from-notification", "Friday_9"}});
    StartServices(h);
    EXPECT_EQ(Sdk().Sink().Count(RecordKind::Event, "open_game_by_"), 0u);
    ASSERT_TRUE(h.RunUntil([] { return Sdk().Sink().Count(RecordKind::Event, "open_game_by_") > 0; }, 20.0));
    // Runs on for five seconds after the first event, so that a second one would show up in the
    // count.
    h.RunSeconds(5.0);
    EXPECT_EQ(Sdk().Sink().Count(RecordKind::Event, "open_game_by_"), 1u);
    EXPECT_EQ(Sdk().Sink().Last(RecordKind::Event, "open_game_by_")->Text("notice_"), "Friday_9");
}
