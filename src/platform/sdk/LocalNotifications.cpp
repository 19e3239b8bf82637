/*
 * Keeps scheduled reminders in memory and on disk and hands the due ones to a desktop notification
 * bus, or to the log when that fails. Start loads the file and connects the bus; Update then pumps
 * the bus, delivers what is due and saves changes. Delivery and saving need the schedule lock, so
 * a run without it only collects changes. A sent reminder moves from m_pending to m_sending, and
 * to m_shown once the server returns its id. Shutdown has to write before it gives the lock up.
 */
#include "platform/sdk/LocalNotifications.h"

#include "platform/log/Log.h"
#include "platform/time/WallClock.h"

#include <algorithm>

namespace platform::sdk
{

namespace
{
constexpr int kLockRetryUpdates = 60; // about once a second
} // namespace

LocalNotifications::LocalNotifications() = default;
LocalNotifications::~LocalNotifications() = default;

void LocalNotifications::Start(const std::string& stateDir, const std::string& openedWith,
                               std::unique_ptr<NotificationBus> bus)
{
    m_path = stateDir + "/notifications.json";
    m_openedWith = openedWith;
    m_started = true;
    m_lock = std::make_unique<ScheduleLock>(stateDir + "/notifications.lock");
    if (!m_lock->TryLock())
        LogDebug(Str("NOTIFICATIONS: ", m_lock->Path(),
                     " is held elsewhere; reminders wait until this run can take it"));
    Load(WallClock::Now());
    UseBus(std::move(bus));
}

void LocalNotifications::UseBus(std::unique_ptr<NotificationBus> bus)
{
    // Request numbers and server ids belong to the previous bus; kept, they could be matched with
    // unrelated answers from the new one.
    m_sending.clear();
    m_shown.clear();
    m_bus = std::move(bus);
    if (!m_bus)
    {
        m_permission = PermissionStatus::Denied;
        return;
    }
    m_permission = PermissionStatus::Pending;
    // The handlers are set before Open so that no answer can find them missing. They capture this,
    // so the bus must not outlive the object.
    m_bus->onServer = [this](bool ok)
    { m_permission = ok ? PermissionStatus::Allowed : PermissionStatus::Denied; };
    m_bus->onSent = [this](std::uint64_t request, std::uint32_t id)
    {
        auto it = m_sending.find(request);
        // An answer to a request no longer tracked is ignored.
        if (it == m_sending.end()) return;
        // Taken out before the erase, which destroys the stored entry.
        ScheduledNotification n = std::move(it->second);
        m_sending.erase(it);
        if (id == 0)
            Fallback(n); // refused, or no answer within the time limit
        else
            m_shown[id] = n.data;
    };
    m_bus->onAction = [this](std::uint32_t id)
    {
        // Ids shown by this run are looked up first, then those in m_shownByTimer. A click on an
        // id found in neither emits nothing.
        std::optional<std::string> data;
        if (auto it = m_shown.find(id); it != m_shown.end())
            data = it->second;
        else
            for (const ShownReminder& s : m_shownByTimer)
                if (s.serverId == id) data = s.data;
        if (data) onActivated.Emit(*data);
    };
    if (!m_bus->Open())
    {
        m_bus.reset();
        m_permission = PermissionStatus::Denied;
    }
}

void LocalNotifications::Shutdown()
{
    // Without the lock the file belongs to another holder, so unsaved changes are dropped rather
    // than written over it.
    if (m_dirty && HoldsScheduleLock()) Save();
    m_dirty = false;
    m_writer.Drain(); // on disk before the lock goes
    m_bus.reset();
    m_sending.clear();
    m_lock.reset();
}

void LocalNotifications::RegisterChannel(const std::string& id, const std::string&, int, const std::string&)
{
    // Only the id is kept; the other arguments are ignored and registering an id twice changes
    // nothing.
    if (!HasChannel(id)) m_channels.push_back(id);
}

bool LocalNotifications::HasChannel(const std::string& id) const
{
    return std::find(m_channels.begin(), m_channels.end(), id) != m_channels.end();
}

void LocalNotifications::CancelAllPending()
{
    // Clears only reminders that have not fired; those being sent or already shown stay tracked.
    m_pending.clear();
    m_dirty = true;
}

int LocalNotifications::Schedule(ScheduledNotification notification)
{
    // Any id or delivered flag set by the caller is overwritten. The returned id comes from the
    // counter that Load also uses, so the two cannot clash within a run.
    notification.id = m_nextId++;
    notification.delivered = false;
    m_pending.push_back(std::move(notification));
    m_dirty = true; // written once at the next update, not once per reminder
    return m_pending.back().id;
}

std::optional<std::string> LocalNotifications::OpenedWithData() const
{
    if (m_openedWith.empty()) return std::nullopt;
    return m_openedWith;
}

void LocalNotifications::RequestPermission()
{
    // The answer is the server's: decided when GetServerInformation returns (or fails).
    if (!m_bus && m_started) m_permission = PermissionStatus::Denied;
}

void LocalNotifications::Update(TimePoint now)
{
    // Pumped before the lock check, so answers and clicks are handled even in a run that may not
    // deliver.
    if (m_bus) m_bus->Pump();
    if (!HoldsScheduleLock())
    {
        // After a failed attempt the counter is 60: the next 59 updates return here and the 60th
        // tries the lock again.
        if (!m_lock || --m_lockRetry > 0) return;
        m_lockRetry = kLockRetryUpdates;
        if (!m_lock->TryLock()) return;
    }
    std::erase_if(m_shownByTimer, [now](const ShownReminder& s) { return s.until <= now; });
    // A reminder due exactly now fires. The whole list is scanned, since it is not kept sorted by
    // time, and erase returns the next valid iterator.
    for (auto it = m_pending.begin(); it != m_pending.end();)
    {
        if (it->fireTime > now)
        {
            ++it;
            continue;
        }
        Deliver(*it);
        it = m_pending.erase(it);
        m_dirty = true;
    }
    // Several changes in one frame cost a single save: three Schedule calls and one delivery lead
    // to one write.
    if (m_dirty)
    {
        m_dirty = false;
        Save();
    }
}

// The reminder enters m_delivered before the outcome is known. A Pending permission is let
// through, because a later refusal still reaches Fallback through onSent; a request number of 0
// means nothing was sent and falls back at once.
void LocalNotifications::Deliver(const ScheduledNotification& n)
{
    m_delivered.push_back(n);
    if (m_bus && m_permission != PermissionStatus::Denied)
        if (const std::uint64_t request = m_bus->Notify(n.title, n.text))
        {
            m_sending[request] = n;
            return;
        }
    Fallback(n);
}

void LocalNotifications::Fallback(const ScheduledNotification& n)
{
    // The warning appears once, while each reminder still gets its own debug line.
    if (!m_warned)
    {
        m_warned = true;
        LogWarning("NOTIFICATIONS: no desktop notification server answered; reminders go to the log");
    }
    LogDebug(Str("NOTIFICATIONS: reminder: ", n.title, " \xE2\x80\x94 ", n.text));
}

// Runs whether or not the lock is held. A damaged file leaves the pending list empty.
void LocalNotifications::Load(TimePoint now)
{
    m_pending.clear();
    ReminderFile file;
    std::string error;
    if (!ReadReminderFile(m_path, &file, &error))
    {
        LogWarning(Str("NOTIFICATIONS: ", m_path, ": damaged (", error, "); no reminders are pending"));
        return;
    }
    for (ScheduledNotification& n : file.pending)
    {
        // Missed while the game was closed: not replayed.
        if (n.fireTime <= now) continue;
        // Ids are given afresh, so one remembered from an earlier run does not identify the same
        // reminder.
        n.id = m_nextId++;
        m_pending.push_back(std::move(n));
    }
    for (ShownReminder& s : file.shown)
        if (s.until > now) m_shownByTimer.push_back(std::move(s));
}

void LocalNotifications::Save()
{
    if (m_path.empty()) return;
    // Off the frame: a replace by rename can wait on the disk for milliseconds. Only the newest
    // state is written when several wait.
    const int generation = ++*m_saves;
    // The task owns copies of the path and both lists, so the worker never reads members that the
    // game thread is changing. If saves 4 and 5 are both waiting, the task for 4 finds the counter
    // at 5 and skips its write, and the task for 5 writes the newest state.
    m_writer.Post(
        [path = m_path, file = ReminderFile{m_pending, m_shownByTimer}, generation, saves = m_saves]
        {
            if (generation == saves->load()) WriteReminderFile(path, file);
        });
}

} // namespace platform::sdk
