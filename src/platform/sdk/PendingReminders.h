// The pending set of reminders on disk, shared by the running game and the reminder timer's run:
// stateDir/notifications.json, written whole through a temporary file and a rename, and the
// schedule's lock beside it (notifications.lock) that says which of them owns it now.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::sdk
{

struct ScheduledNotification
{
    int id = 0;
    std::string title;
    std::string text;
    std::string data; // handed back when the player opens the game from it
    std::string channel;
    std::chrono::system_clock::time_point fireTime;
    bool delivered = false; // shown by the reminder timer's run; never shown again
};

// A notification the timer's run has shown and waits on: a click on it opens the game with `data`.
// A game started meanwhile takes the click itself (it holds the lock the run needs to start one).
struct ShownReminder
{
    std::uint32_t serverId = 0;
    std::string data;
    std::chrono::system_clock::time_point until; // the run stops waiting then
};

struct ReminderFile
{
    std::vector<ScheduledNotification> pending;
    std::vector<ShownReminder> shown;
};

// A missing file is an empty set. A damaged one returns false with *error saying why; entries
// without a title or a fire time are skipped with a warning naming the file.
bool ReadReminderFile(const std::string& path, ReminderFile* out, std::string* error);
// The whole set at once (temporary file, then rename); false, logged, when it cannot be written.
bool WriteReminderFile(const std::string& path, const ReminderFile& file);

// An exclusive flock on a lock file, never waited for. The kernel drops it with the process,
// however that ends. Two locks on one path conflict even inside one process.
class ScheduleLock
{
public:
    explicit ScheduleLock(std::string path) : m_path(std::move(path)) {}
    ~ScheduleLock() { Unlock(); }
    ScheduleLock(const ScheduleLock&) = delete;
    ScheduleLock& operator=(const ScheduleLock&) = delete;

    // True when held now (already, or taken by this call); false when someone else holds it or
    // the file cannot be opened.
    bool TryLock();
    void Unlock();
    bool Held() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    int m_fd = -1;
};

} // namespace platform::sdk
