// The opt-in reminder timer's run (catjar --deliver-reminders, hourly from a systemd user timer):
// the reminders of the pending set that came due in the last hour and were not shown yet go to
// the desktop's notification server and are marked shown; then it waits a while for a click on
// one, which starts the game opened from it. While a running game holds the schedule's lock the
// game delivers its reminders itself and the run does nothing.
#pragma once

#include "platform/sdk/NotificationBus.h"

#include <chrono>
#include <functional>
#include <string>

namespace platform
{
struct Options;
}

namespace platform::sdk
{

struct ReminderDeliveryConfig
{
    std::string stateDir;                                           // notifications.json and its lock
    std::chrono::seconds window = std::chrono::hours(1);            // what came due this long ago at most
    std::chrono::milliseconds answerWait = std::chrono::seconds(6); // past the bus's 5 s call limit
    std::chrono::milliseconds clickWait = std::chrono::minutes(5);
    std::function<std::chrono::system_clock::time_point()> now;    // null: the WallClock
    std::function<std::chrono::steady_clock::time_point()> steady; // null: the steady clock
    // Starts the game opened from the reminder with this data text; false when it could not.
    std::function<bool(const std::string& data)> open;
};

enum class DeliveryOutcome
{
    GameRunning, // the lock is held: the running game shows its own reminders
    NothingDue,
    Damaged, // the pending set cannot be read (a warning; the next start of the game rebuilds it)
    Logged,  // due ones were marked, but no server showed them (one warning, each in the log)
    Shown,   // shown; no click, or a click the running game took
    Opened,  // a click started the game
};

struct DeliveryReport
{
    DeliveryOutcome outcome = DeliveryOutcome::NothingDue;
    int due = 0;
    int shown = 0;
    std::string opened; // the data text the game was started with
};

// bus: null when there is no session bus at all.
DeliveryReport DeliverReminders(const ReminderDeliveryConfig& config, NotificationBus* bus);

// The whole command: paths from the options, the session bus, the game started as
// "<this executable> --open-from-notification DATA" (with --save-dir when given). Returns the
// exit code; prints one line saying what it did.
int DeliverRemindersMain(const Options& options);

} // namespace platform::sdk
