/*
 * Shows the reminders that have come due in a single run, and opens the game when one is clicked.
 * DeliverRemindersMain sets up the configuration and the bus; DeliverReminders takes the
 * schedule's lock, reads the set, sends what is due, saves the marks, frees the lock and only then
 * waits for a click. The bus callbacks share that function's local maps, which is why they are
 * cleared before it returns. If the server accepts none, the reminders go to the log and no click
 * is waited for.
 */
#include "platform/sdk/ReminderDelivery.h"

#include "platform/app/Options.h"
#include "platform/app/Paths.h"
#include "platform/log/Log.h"
#include "platform/sdk/PendingReminders.h"
#include "platform/time/WallClock.h"

#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

extern char** environ;

namespace platform::sdk
{

namespace
{
using Steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Kept between 0 and `most`: with a cap of 100 ms, 40 ms left gives 40, 5 s left gives 100, and a
// deadline already passed gives 0.
milliseconds Left(Steady::time_point now, Steady::time_point deadline, milliseconds most)
{
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - now);
    return std::clamp(left, milliseconds(0), most);
}

// `warned` belongs to the caller and is shared by all its calls, so the warning comes once per
// delivery and the reminder text each time.
void LogReminder(const ScheduledNotification& n, bool* warned)
{
    if (!*warned)
    {
        *warned = true;
        LogWarning("REMINDERS: no desktop notification server answered; reminders go to the log");
    }
    LogDebug(Str("REMINDERS: reminder: ", n.title, " \xE2\x80\x94 ", n.text));
}

const char* OutcomeText(DeliveryOutcome outcome)
{
    switch (outcome)
    {
    case DeliveryOutcome::GameRunning:
        return "the running game delivers them";
    case DeliveryOutcome::NothingDue:
        return "none due";
    case DeliveryOutcome::Damaged:
        return "the pending set is damaged";
    case DeliveryOutcome::Logged:
        return "no notification server: logged";
    case DeliveryOutcome::Shown:
        return "shown";
    case DeliveryOutcome::Opened:
        return "shown, and the game was opened from one";
    }
    return "";
}

// The game as a separate session: it outlives this run and the timer's service.
bool SpawnGame(const std::string& data, const std::string& saveDir)
{
    std::error_code ec;
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec || exe.empty())
    {
        LogError("REMINDERS: cannot find this program to start the game");
        return false;
    }
    std::vector<std::string> args = {exe, "--open-from-notification", data};
    if (!saveDir.empty()) args.insert(args.end(), {"--save-dir", saveDir});
    std::vector<char*> argv;
    // These pointers lead into the strings of args, so args must be complete by now and stay
    // unchanged until posix_spawn returns.
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    // The error number is the return value, not errno, hence strerror(r) below.
    const int r = posix_spawn(&pid, exe.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (r != 0)
    {
        LogError(Str("REMINDERS: cannot start ", exe, " (", std::strerror(r), ")"));
        return false;
    }
    return true;
}

// The bus's callbacks point into a delivery's locals: none may outlive it.
struct CallbackReset
{
    NotificationBus* bus;
    ~CallbackReset()
    {
        if (!bus) return;
        bus->onServer = nullptr;
        bus->onSent = nullptr;
        bus->onAction = nullptr;
        bus->onClosed = nullptr;
    }
};
} // namespace

DeliveryReport DeliverReminders(const ReminderDeliveryConfig& config, NotificationBus* bus)
{
    auto steady = [&] { return config.steady ? config.steady() : Steady::now(); };
    // Wall time decides what is due and goes into the file, where another process can read it. The
    // waits use the steady clock, so setting the system clock does not stretch or cut them.
    const auto now = config.now ? config.now() : WallClock::Now();
    DeliveryReport report;

    ScheduleLock lock(config.stateDir + "/notifications.lock");
    if (!lock.TryLock())
    {
        LogDebug("REMINDERS: a running game holds the schedule; it shows its reminders itself");
        report.outcome = DeliveryOutcome::GameRunning;
        return report;
    }
    const std::string path = config.stateDir + "/notifications.json";
    ReminderFile file;
    std::string error;
    if (!ReadReminderFile(path, &file, &error))
    {
        LogWarning(Str("REMINDERS: ", path, ": damaged (", error, "); nothing shown"));
        report.outcome = DeliveryOutcome::Damaged;
        return report;
    }
    std::vector<size_t> due;
    for (size_t i = 0; i < file.pending.size(); ++i)
    {
        const ScheduledNotification& n = file.pending[i];
        // Due means after now - window and up to now itself. With a window of one hour at 12:00,
        // reminders for 11:01 and 12:00 are due, while one for 11:00 is already too old.
        if (!n.delivered && n.fireTime <= now && n.fireTime > now - config.window) due.push_back(i);
    }
    report.due = static_cast<int>(due.size());
    if (due.empty()) return report;

    // Show them all, then wait for the answers (each call has its own time limit on the bus).
    std::map<std::uint64_t, size_t> asked;      // Notify request -> entry
    std::map<std::uint32_t, std::string> shown; // the server's id -> data text
    std::set<std::uint32_t> open;               // shown and not closed yet
    std::optional<std::string> clicked;
    bool warned = false;
    // Declared after the locals the callbacks capture, so it is destroyed before them and clears
    // the callbacks while those still exist.
    CallbackReset reset{bus};
    if (bus)
    {
        bus->onServer = [](bool) {};
        bus->onSent = [&](std::uint64_t request, std::uint32_t id)
        {
            auto it = asked.find(request);
            if (it == asked.end()) return;
            if (id != 0)
            {
                shown[id] = file.pending[it->second].data;
                open.insert(id);
            }
            else
                LogReminder(file.pending[it->second], &warned);
            asked.erase(it);
        };
        // From the start: a quick click can come in with the answers.
        bus->onAction = [&](std::uint32_t id)
        {
            // Only the first click counts, and an id that is not in `shown` is ignored. The text
            // stays in `shown` after a close, so the order of the close and click signals does not
            // matter.
            if (auto it = shown.find(id); it != shown.end() && !clicked) clicked = it->second;
        };
        bus->onClosed = [&](std::uint32_t id) { open.erase(id); };
    }
    if (bus && bus->Open())
    {
        for (size_t i : due)
            if (const std::uint64_t request = bus->Notify(file.pending[i].title, file.pending[i].text))
                asked[request] = i;
            else
                LogReminder(file.pending[i], &warned);
        // One deadline covers all the answers together; whatever is still unanswered at its end is
        // written to the log.
        const auto deadline = steady() + config.answerWait;
        while (!asked.empty() && steady() < deadline)
            bus->Wait(Left(steady(), deadline, milliseconds(100)));
        for (const auto& [request, i] : asked)
            LogReminder(file.pending[i], &warned);
        // An answer that arrives later, during the wait for a click, finds no entry here and is
        // dropped, so a reminder already logged is not counted as shown too.
        asked.clear();
    }
    else
        for (size_t i : due)
            LogReminder(file.pending[i], &warned);
    report.shown = static_cast<int>(shown.size());

    // Marked either way: a reminder is offered once. Older ones are gone for good.
    for (size_t i : due)
        file.pending[i].delivered = true;
    // Same limit as the due test, so what is erased was too old to show. Erasing shifts the
    // entries: the indices in `due` are stale from here on, and a click uses the text copied into
    // `shown`.
    std::erase_if(file.pending,
                  [&](const ScheduledNotification& n) { return n.fireTime <= now - config.window; });
    std::erase_if(file.shown, [&](const ShownReminder& s) { return s.until <= now; });
    const auto until = now + std::chrono::duration_cast<std::chrono::seconds>(config.clickWait);
    for (const auto& [id, data] : shown)
        file.shown.push_back({id, data, until});
    // Saved while the lock is still held, so that the next holder reads the delivered marks and
    // does not show these reminders again.
    WriteReminderFile(path, file);
    lock.Unlock(); // a game started from now on owns the schedule, and takes clicks itself
    if (shown.empty())
    {
        report.outcome = DeliveryOutcome::Logged;
        return report;
    }
    report.outcome = DeliveryOutcome::Shown;

    const auto deadline = steady() + config.clickWait;
    // Ends at the first click, when every shown notification is closed, or at the deadline. The
    // bus cannot be null here, as only its onSent callback fills `shown`.
    while (!clicked && !open.empty() && steady() < deadline)
        bus->Wait(Left(steady(), deadline, milliseconds(1000)));
    if (!clicked) return report;
    // Taken only to find out whether a game is running: success means none holds the schedule, so
    // this run has to start one.
    if (!lock.TryLock())
    {
        LogDebug("REMINDERS: a game started meanwhile; it takes the click itself");
        return report;
    }
    // Freed before the start, because the new game needs this lock to own the schedule.
    lock.Unlock();
    // Without an open handler, or when it fails, the outcome stays Shown and `opened` is not set.
    if (config.open && config.open(*clicked))
    {
        report.outcome = DeliveryOutcome::Opened;
        report.opened = *clicked;
    }
    return report;
}

// The exit status is 1 only when the state directory cannot be provided. A damaged set, a running
// game or a missing server still ends with 0 and is told in the printed line.
int DeliverRemindersMain(const Options& options)
{
    const Paths paths = Paths::Resolve(options.saveDir);
    LogInit(options.logLevel, ""); // stderr only: the timer's journal keeps it
    if (!Paths::EnsureDir(paths.stateDir)) return 1;
    ReminderDeliveryConfig config;
    config.stateDir = paths.stateDir;
    const std::string saveDir = options.saveDir;
    config.open = [saveDir](const std::string& data) { return SpawnGame(data, saveDir); };
    std::unique_ptr<NotificationBus> bus = MakeSessionBus();
    const DeliveryReport report = DeliverReminders(config, bus.get());
    std::printf("catjar: reminders: %d due, %d shown: %s\n", report.due, report.shown,
                OutcomeText(report.outcome));
    LogShutdown();
    return 0;
}

} // namespace platform::sdk
