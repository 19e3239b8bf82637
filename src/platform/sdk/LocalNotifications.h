// The local-notification service: a channel, a pending set kept in stateDir/notifications.json
// (written atomically; a damaged file is a warning and an empty set), and delivery while the game
// runs: reminders that come due go to the desktop's notification server over the session bus,
// without a frame ever waiting on it. Reminders that came due while the game was closed are not
// replayed here (the opt-in reminder timer shows those of the last hour). With no bus, no server,
// or a server that does not answer in time: one warning, and each reminder is written to the log.
// The running game holds the schedule's lock (notifications.lock), so the timer's run stays idle.
#pragma once

#include "platform/sdk/BackgroundQueue.h"
#include "platform/sdk/NotificationBus.h"
#include "platform/sdk/PendingReminders.h"
#include "platform/sdk/SdkEvent.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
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
    Denied,  // no bus, no server, or no answer in time
};

class LocalNotifications
{
public:
    using TimePoint = std::chrono::system_clock::time_point;

    LocalNotifications();
    ~LocalNotifications();
    LocalNotifications(const LocalNotifications&) = delete;
    LocalNotifications& operator=(const LocalNotifications&) = delete;

    // stateDir: where the pending set and its lock live; openedWith: the data text of the
    // notification that started this run (none when empty); bus: the desktop's notification
    // server (null: headless runs and tests, reminders are logged).
    void Start(const std::string& stateDir, const std::string& openedWith,
               std::unique_ptr<NotificationBus> bus);
    void Shutdown();
    // Puts another server in place (Start does it; tests hand in a fake one).
    void UseBus(std::unique_ptr<NotificationBus> bus);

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

    // From the SDK system's update: delivers what came due, pumps the bus (never waits). Only
    // while this run holds the schedule's lock does it deliver or write; else it tries the lock
    // again about once a second (another copy of the game, or the timer's run, has it).
    void Update(TimePoint now);
    // Shown so far this run, oldest first (tests; also what a log would hold).
    const std::vector<ScheduledNotification>& Delivered() const { return m_delivered; }
    // A click on one of our notifications, with its data text (the game raises its window and
    // reports the open). Also for the timer's notifications a click on which reaches this run.
    SdkEvent<const std::string&> onActivated;

    bool HoldsScheduleLock() const { return m_lock && m_lock->Held(); }
    // The pending set is written on a thread of its own, the latest state only; this waits until
    // what was asked for is on disk (shutdown, tests).
    void FlushWrites() { m_writer.Drain(); }
    // For tests: the store file's path.
    std::string StorePath() const { return m_path; }

private:
    void Load(TimePoint now);
    void Save();
    void Deliver(const ScheduledNotification& n);
    void Fallback(const ScheduledNotification& n);

    std::string m_path;
    std::string m_openedWith;
    std::vector<std::string> m_channels;
    std::vector<ScheduledNotification> m_pending;
    std::vector<ScheduledNotification> m_delivered;
    std::vector<ShownReminder> m_shownByTimer; // kept in the file while the timer's run waits on them
    PermissionStatus m_permission = PermissionStatus::Pending;
    std::unique_ptr<NotificationBus> m_bus;
    std::unique_ptr<ScheduleLock> m_lock;
    std::map<std::uint64_t, ScheduledNotification> m_sending; // Notify request -> the reminder
    std::map<std::uint32_t, std::string> m_shown;             // the server's id -> our data text
    int m_lockRetry = 0;                                      // updates until the lock is tried again
    bool m_warned = false;
    bool m_dirty = false;
    int m_nextId = 1;
    bool m_started = false;
    std::shared_ptr<std::atomic<int>> m_saves = std::make_shared<std::atomic<int>>(0); // newest write asked
    BackgroundQueue m_writer; // last: it finishes its writes before the rest goes
};

} // namespace platform::sdk
