// The desktop's notification server as the game reaches it (org.freedesktop.Notifications on the
// session bus). Every call is asynchronous with a time limit: answers and signals arrive through
// the callbacks, from Pump or Wait, on the caller's thread. Tests put a fake in its place.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform::sdk
{

class NotificationBus
{
public:
    virtual ~NotificationBus() = default;

    // Connects and asks the server who it is; its answer, or the failure (no server, the time
    // limit passed), goes to onServer. False when there is no session bus at all.
    virtual bool Open() = 0;
    // Queues one notification that offers an "Open" action. Returns a request number (> 0) that
    // onSent reports with the server's id; 0 when it could not be queued.
    virtual std::uint64_t Notify(const std::string& title, const std::string& body) = 0;
    // Handles what has arrived; never waits.
    virtual void Pump() = 0;
    // Waits up to `timeout` for something to arrive, then pumps. For a process with nothing else
    // to do (the reminder timer's run); never called from a game frame.
    virtual void Wait(std::chrono::milliseconds timeout) = 0;

    std::function<void(bool answered)> onServer;
    std::function<void(std::uint64_t request, std::uint32_t id)> onSent; // id 0: refused or timed out
    std::function<void(std::uint32_t id)> onAction;                      // the player clicked it
    std::function<void(std::uint32_t id)> onClosed;                      // dismissed or expired
};

// The real session bus (sd-bus). callTimeout bounds every call: a hung server holds nothing longer.
std::unique_ptr<NotificationBus>
MakeSessionBus(std::chrono::milliseconds callTimeout = std::chrono::seconds(5));

} // namespace platform::sdk
