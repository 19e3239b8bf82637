/*
 * Reads a reminder file with three kinds of day, schedules local notifications from it and reports
 * openings that came from one. On start the manager loads the config, has the helper register the
 * channel and cancel the pending set, and then schedules the coming days; a cancel after that
 * would remove the new reminders too. The text made by GetParam travels with a reminder and comes
 * back when it is opened, through onActivated while the game runs or through
 * AppWasOpenFromNotification after a start. Both paths log the same analytics event.
 */
#include "notifications/NotificationManager.h"

#include "platform/app/App.h"
#include "platform/log/Log.h"
#include "platform/sdk/SdkJson.h"
#include "platform/sdk/SdkSystem.h"
#include "platform/time/WallClock.h"
#include "services/AnalyticsManager.h"
#include "services/FirebaseManager.h"

#include <fstream>
#include <iterator>

using namespace platform;

namespace
{
sdk::LocalNotifications* Service()
{
    // Null when there is no SDK system; the callers test for it, so reminders then quietly do
    // nothing.
    sdk::SdkSystem* s = sdk::SdkSystem::Current();
    return s ? &s->Notifications() : nullptr;
}

std::tm LocalDay(std::chrono::system_clock::time_point t)
{
    const std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm out{};
    localtime_r(&tt, &out);
    return out;
}
} // namespace

// The parser compares notiType in the file with these texts and GetParam puts them into the
// reminder data, so changing one affects both.
const char* NotiTypeName(NotiType type)
{
    switch (type)
    {
    case NotiType::NONE:
        return "NONE";
    case NotiType::Monday_Thursday:
        return "Monday_Thursday";
    case NotiType::Friday:
        return "Friday";
    case NotiType::Weekend:
        return "Weekend";
    }
    return "NONE";
}

// --- NotificationConfig

std::optional<NotificationConfig>
NotificationConfig::FromJsonText(const std::string& text, const std::string& source, std::string* error)
{
    nlohmann::json root;
    // error must not be null: the failure paths here write through it.
    if (!sdk::ParseJson(text, &root, error))
    {
        *error = Str(source, ": ", *error);
        return std::nullopt;
    }
    auto fail = [&](const std::string& where)
    {
        *error = Str(source, ": ", where);
        return std::nullopt;
    };
    if (!root.is_object() || !root.contains("NotiInfoByDays") || !root["NotiInfoByDays"].is_array())
        return fail("NotiInfoByDays: expected an array of three day kinds");
    const nlohmann::json& days = root["NotiInfoByDays"];
    if (days.size() != 3)
        return fail("NotiInfoByDays: expected three entries (Monday_Thursday, Friday, Weekend)");
    // ScheduleNotification picks the kind of day by position, so the file has to list the kinds in
    // this order. The numbers in needs match how many reminders that method takes from a kind, 2,
    // 2 and 4, and have to change with it.
    const NotiType expected[] = {NotiType::Monday_Thursday, NotiType::Friday, NotiType::Weekend};
    const size_t needs[] = {2, 2, 4};
    NotificationConfig config;
    for (size_t i = 0; i < days.size(); ++i)
    {
        const std::string at = Str("NotiInfoByDays[", i, "]");
        const nlohmann::json& d = days[i];
        // A missing field yields the null default, which fails the type test instead of throwing;
        // the text is fetched only once it is known to be a string.
        if (!d.is_object() || !d.value("notiType", nlohmann::json()).is_string() ||
            d["notiType"].get<std::string>() != NotiTypeName(expected[i]))
            return fail(Str(at, ".notiType: expected \"", NotiTypeName(expected[i]), "\""));
        if (!d.contains("NotiInfoByHours") || !d["NotiInfoByHours"].is_array())
            return fail(at + ".NotiInfoByHours: expected an array");
        NotiInfoByDay day;
        day.notiType = expected[i];
        for (size_t j = 0; j < d["NotiInfoByHours"].size(); ++j)
        {
            const nlohmann::json& h = d["NotiInfoByHours"][j];
            const std::string hat = Str(at, ".NotiInfoByHours[", j, "]");
            if (!h.is_object() || !h.value("Hour", nlohmann::json()).is_number_integer() ||
                h["Hour"].get<int>() < 0 || h["Hour"].get<int>() > 23)
                return fail(hat + ".Hour: expected an integer hour 0-23");
            for (const char* field : {"Title", "Des"})
                if (!h.value(field, nlohmann::json()).is_string() || h[field].get<std::string>().empty())
                    return fail(Str(hat, ".", field, ": expected a text"));
            day.NotiInfoByHours.push_back(
                {h["Hour"].get<int>(), h["Title"].get<std::string>(), h["Des"].get<std::string>()});
        }
        if (day.NotiInfoByHours.size() < needs[i])
            LogWarning(Str(source, ": ", at, ".NotiInfoByHours: ", day.NotiInfoByHours.size(), " of ",
                           needs[i], " reminders; the missing ones are skipped"));
        config.NotiInfoByDays.push_back(std::move(day));
    }
    return config;
}

std::shared_ptr<const NotificationConfig> NotificationConfig::Installed()
{
    App* app = App::Current();
    if (!app) return nullptr;
    const std::string path = app->GetPaths().Data("notifications.json");
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    // The iterators read the stream buffer directly and do not set the stream's end flag, so a
    // failed stream here points to a file that did not open. An empty file that did open goes on
    // to the parser.
    if (!in && text.empty())
    {
        LogError(Str("NOTIFICATIONS: ", path, ": cannot be read; no reminders are scheduled"));
        return nullptr;
    }
    std::optional<NotificationConfig> config = FromJsonText(text, path, &error);
    if (!config)
    {
        LogError("NOTIFICATIONS: " + error + "; no reminders are scheduled");
        return nullptr;
    }
    return std::make_shared<const NotificationConfig>(std::move(*config));
}

// --- NotificationHelper

void NotificationHelper::OnCreated()
{
    Instance = this;
    // The player opens the game from a reminder while it runs: the same event as a start from one.
    if (sdk::LocalNotifications* service = Service())
        m_clicks.Add(service->onActivated.Connect(
            [](const std::string& data)
            {
                if (data.empty()) return;
                if (AnalyticsManager* analytics = AnalyticsManager::Instance.Get())
                    analytics->LogEvent("open_game_by_", "notice_", data);
            }));
}

void NotificationHelper::OnDestroyed()
{
    m_clicks.Clear();
    // The handle is reset only while it still names this helper, so a newer one that took over
    // stays reachable.
    if (Instance == this) Instance.Reset();
}

void NotificationHelper::Initialize(bool cancelPendingNotifications)
{
    sdk::LocalNotifications* service = Service();
    if (!service) return;
    if (!initialized)
    {
        service->RegisterChannel(channelID, "Default Channel", 4, "Generic notifications");
        initialized = true;
    }
    if (cancelPendingNotifications) service->CancelAllPending();
    RequestPermision(nullptr);
}

// The two unnamed parameters are the icon names, which have no effect here.
void NotificationHelper::SendNotification(const std::string& title, const std::string& text,
                                          std::chrono::seconds timeDelayFromNow, const std::string&,
                                          const std::string&, const std::string& customData)
{
    sdk::LocalNotifications* service = Service();
    if (!service) return;
    sdk::ScheduledNotification n;
    n.title = title;
    n.text = text;
    n.data = customData;
    n.channel = channelID;
    n.fireTime = WallClock::Now() + timeDelayFromNow;
    service->Schedule(std::move(n));
}

std::optional<std::string> NotificationHelper::AppWasOpenFromNotification() const
{
    sdk::LocalNotifications* service = Service();
    return service ? service->OpenedWithData() : std::nullopt;
}

void NotificationHelper::RequestPermision(std::function<void(sdk::PermissionStatus)> completeMethod)
{
    if (sdk::LocalNotifications* service = Service()) service->RequestPermission();
    StartRoutine(WaitPermission(std::move(completeMethod)));
}

// Looks at the permission once a frame until it is no longer Pending. The callback is taken by
// value so that it lives in the routine across the waits; it is not called if the service is gone
// by then.
Routine NotificationHelper::WaitPermission(std::function<void(sdk::PermissionStatus)> done)
{
    while (Service() && Service()->Permission() == sdk::PermissionStatus::Pending)
        co_await WaitFrames(1);
    if (done && Service()) done(Service()->Permission());
}

bool NotificationHelper::IsPermissionGranted() const
{
    sdk::LocalNotifications* service = Service();
    return service && service->Permission() == sdk::PermissionStatus::Allowed;
}

// --- NotificationManager

void NotificationManager::OnStarted()
{
    if (!_data) _data = NotificationConfig::Installed();
    if (NotificationHelper* helper = NotificationHelper::Instance.Get()) helper->Initialize(true);
    ScheduleNotification();
    StartRoutine(OpenTracker());
}

NotificationManager::TimePoint NotificationManager::FireTime(int hourTarget, std::tm dateTarget)
{
    dateTarget.tm_hour = hourTarget;
    dateTarget.tm_min = 0;
    dateTarget.tm_sec = 0;
    dateTarget.tm_isdst = -1; // the offset of that day, not of today
    return std::chrono::system_clock::from_time_t(std::mktime(&dateTarget));
}

std::string NotificationManager::GetParam(const NotiInfoByDay& notiInfoByDay,
                                          const NotiInfoByHour& notiInfoByHour)
{
    // The Friday reminder at 18:00 gives Friday_18.
    return Str(NotiTypeName(notiInfoByDay.notiType), "_", notiInfoByHour.Hour);
}

void NotificationManager::SendNotification(const NotiInfoByDay& notiInfoByDay,
                                           const NotiInfoByHour& notiInfoyHourse, TimePoint fireTime)
{
    NotificationHelper* helper = NotificationHelper::Instance.Get();
    if (!helper)
    {
        LogError("NotificationManager: no notification helper; the reminder is skipped");
        return;
    }
    // Cut down to whole seconds: 3599.6 s before the target become a delay of 3599 s.
    const auto delay = std::chrono::duration_cast<std::chrono::seconds>(fireTime - WallClock::Now());
    helper->SendNotification(notiInfoyHourse.Title, notiInfoyHourse.Des, delay, "", "",
                             GetParam(notiInfoByDay, notiInfoyHourse));
}

void NotificationManager::ScheduleNotification()
{
    if (!_data) return;
    const std::tm today = LocalDay(WallClock::Now());
    // Starts with tomorrow, so the current day gets no reminder. With a full config a week takes 4
    // x 2 + 2 + 2 x 4 = 18 reminders; four weeks take 72 and the two days left over 4 to 8 more,
    // which makes 76 to 80.
    for (int i = 1; i <= kDays; ++i)
    {
        // Calendar days, normalised by mktime (31 Jan + 1 = 1 Feb), each at its own local noon.
        std::tm target = today;
        target.tm_mday += i;
        target.tm_hour = 12;
        target.tm_min = target.tm_sec = 0;
        target.tm_isdst = -1;
        // The call also recomputes tm_wday, which the choice below reads; without it the target
        // would still carry today's weekday.
        std::mktime(&target);
        size_t entry = 0;
        size_t count = 2;
        // tm_wday counts from Sunday as 0, so 5 is Friday, 6 and 0 are the weekend, and 1 to 4
        // keep entry 0 with two reminders.
        if (target.tm_wday == 5)
            entry = 1;
        else if (target.tm_wday == 6 || target.tm_wday == 0)
            entry = 2, count = 4;
        // The parser yields exactly three entries, but _data is public and can be set with fewer.
        if (entry >= _data->NotiInfoByDays.size()) continue;
        const NotiInfoByDay& day = _data->NotiInfoByDays[entry];
        // Hours past count are ignored and a short list ends the loop early: a weekend day with 3
        // hours sends 3, a Friday with 5 sends 2.
        for (size_t h = 0; h < count && h < day.NotiInfoByHours.size(); ++h)
            SendNotification(day, day.NotiInfoByHours[h], FireTime(day.NotiInfoByHours[h].Hour, target));
    }
}

Routine NotificationManager::OpenTracker()
{
    NotificationHelper* helper = NotificationHelper::Instance.Get();
    // Read before the wait below, so it reflects how the game was opened and not what happens
    // while Firebase gets ready.
    const std::optional<std::string> data = helper ? helper->AppWasOpenFromNotification() : std::nullopt;
    std::function<bool()> ready = []
    {
        // Looked up on each check, because the manager may not exist yet when this routine starts.
        FirebaseManager* firebase = FirebaseManager::Instance.Get();
        return firebase && firebase->_isInitialized;
    };
    co_await WaitUntil(ready);
    if (data && !data->empty())
        if (AnalyticsManager* analytics = AnalyticsManager::Instance.Get())
            analytics->LogEvent("open_game_by_", "notice_", *data);
}
