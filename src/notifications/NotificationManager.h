// Daily reminders: at every start the pending set is replaced by a fresh 30-day schedule (two
// reminders a weekday, four a weekend day) from data/notifications.json; opening the game from one
// is reported to analytics.
#pragma once

#include "platform/core/Object.h"
#include "platform/object/Component.h"
#include "platform/routine/Routine.h"
#include "platform/sdk/LocalNotifications.h"
#include "services/ServiceConnections.h"

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class NotiType
{
    NONE = 0,
    Monday_Thursday = 1,
    Friday = 2,
    Weekend = 3,
};
const char* NotiTypeName(NotiType type);

struct NotiInfoByHour
{
    int Hour = 9; // local hour, 0-23
    std::string Title;
    std::string Des;
};

struct NotiInfoByDay
{
    NotiType notiType = NotiType::NONE;
    std::vector<NotiInfoByHour> NotiInfoByHours;
};

// Read by position: 0 Monday to Thursday, 1 Friday, 2 Saturday and Sunday.
struct NotificationConfig
{
    std::vector<NotiInfoByDay> NotiInfoByDays;

    // Types, hours and texts are checked (error names file, entry and field); fewer hours than a
    // day kind uses is a warning only: the missing reminders are skipped.
    static std::optional<NotificationConfig> FromJsonText(const std::string& text, const std::string& source,
                                                          std::string* error);
    static std::shared_ptr<const NotificationConfig> Installed();
};

class NotificationHelper : public platform::Component
{
public:
    static inline platform::Handle<NotificationHelper> Instance;
    static constexpr const char* channelID = "channel_id";

    bool initialized = false;

    void Initialize(bool cancelPendingNotifications);
    // delay from now; data handed back when the player opens the game from it.
    void SendNotification(const std::string& title, const std::string& text,
                          std::chrono::seconds timeDelayFromNow, const std::string& smallIcon,
                          const std::string& largeIcon, const std::string& customData);
    std::optional<std::string> AppWasOpenFromNotification() const;
    void RequestPermision(std::function<void(platform::sdk::PermissionStatus)> completeMethod);
    bool IsPermissionGranted() const;

protected:
    void OnCreated() override;
    void OnDestroyed() override;

private:
    ServiceConnections m_clicks; // a click on a reminder while the game runs
    platform::Routine WaitPermission(std::function<void(platform::sdk::PermissionStatus)> done);
};

class NotificationManager : public platform::Component
{
public:
    using TimePoint = std::chrono::system_clock::time_point;
    static constexpr int kDays = 30;

    std::shared_ptr<const NotificationConfig> _data;

    void ScheduleNotification();
    void SendNotification(const NotiInfoByDay& notiInfoByDay, const NotiInfoByHour& notiInfoyHourse,
                          TimePoint fireTime);
    // The target day at hourTarget:00:00 local time, whatever the DST offset of that day.
    static TimePoint FireTime(int hourTarget, std::tm dateTarget);
    static std::string GetParam(const NotiInfoByDay& notiInfoByDay, const NotiInfoByHour& notiInfoByHour);

protected:
    void OnStarted() override;

private:
    platform::Routine OpenTracker();
};
