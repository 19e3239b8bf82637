// The local-notification service: a channel, a pending set kept in stateDir/notifications.json
// (written atomically; a damaged file is a warning and an empty set), and delivery while the game
// runs: reminders that come due go to the desktop's notification server over the session bus,
// without a frame ever waiting on it. Reminders that came due while the game was closed are not
// replayed. With no bus or no server: one warning, and each reminder is written to the log.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::sdk
{

enum class PermissionStatus
{
    Pending,
    Allowed, // a notification server answered
    Denied,  // no bus or no server
};

struct ScheduledNotification
{
    int id = 0;
    std::string title;
    std::string text;
    std::string data; // handed back when the player opens the game from it
    std::string channel;
    std::chrono::system_clock::time_point fireTime;
};

class DesktopNotifier; // the session-bus side

class LocalNotifications
{
public:
    using TimePoint = std::chrono::system_clock::time_point;

    LocalNotifications();
    ~LocalNotifications();
    LocalNotifications(const LocalNotifications&) = delete;
    LocalNotifications& operator=(const LocalNotifications&) = delete;

    // stateDir: where the pending set lives; openedWith: the data text of the notification that
    // started this run (none when empty); bus: connect to the session bus (off in tests).
    void Start(const std::string& stateDir, const std::string& openedWith, bool bus);
    void Shutdown();

    void RegisterChannel(const std::string& id, const std::string& name, int importance,
                         const std::string& description);
    bool HasChannel(const std::string& id) const;
    void CancelAllPending();
    // Returns the id; the set is written at the next update (once for a whole schedule).
    int Schedule(ScheduledNotification notification);
    const std::vector<ScheduledNotification>& Pending() const { return m_pending; }
    std::optional<std::string> OpenedWithData() const;

    // Pending until the bus has answered (or failed); never blocks.
    PermissionStatus Permission() const { return m_permission; }
    void RequestPermission();

    // From the SDK system's update: delivers what came due, pumps the bus (non-blocking).
    void Update(TimePoint now);
    // Shown so far this run, oldest first (tests; also what a log would hold).
    const std::vector<ScheduledNotification>& Delivered() const { return m_delivered; }
    // A click on one of our notifications (the game raises its window).
    std::function<void(const std::string& data)> onActivated;

    // For tests: the store file's path.
    std::string StorePath() const { return m_path; }

private:
    void Load(TimePoint now);
    void Save() const;
    void Deliver(const ScheduledNotification& n);

    std::string m_path;
    std::string m_openedWith;
    std::vector<std::string> m_channels;
    std::vector<ScheduledNotification> m_pending;
    std::vector<ScheduledNotification> m_delivered;
    PermissionStatus m_permission = PermissionStatus::Pending;
    std::unique_ptr<DesktopNotifier> m_notifier;
    bool m_warned = false;
    bool m_dirty = false;
    int m_nextId = 1;
    bool m_started = false;
};

} // namespace platform::sdk
