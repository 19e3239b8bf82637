/*
 * Talks to the desktop's notification server through sd-bus and turns its replies and signals into
 * the NotificationBus callbacks. Open starts the connection, subscribes to two signals and queues
 * a question to the server; Notify queues further calls. Callbacks fire only while Pump or Wait
 * runs sd_bus_process. A map from call slot to request number ties each Notify answer to the
 * number its caller was given.
 */
#include "platform/sdk/NotificationBus.h"

#include <systemd/sd-bus.h>

#include <map>

namespace platform::sdk
{

namespace
{
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";

class SessionBus final : public NotificationBus
{
public:
    // sd-bus counts in microseconds: the default of 5 seconds comes in as 5000 ms and is kept as
    // 5000000.
    explicit SessionBus(std::chrono::milliseconds callTimeout)
        : m_timeoutUs(static_cast<std::uint64_t>(callTimeout.count()) * 1000)
    {
    }
    ~SessionBus() override
    {
        // Each slot held here keeps a reference on the connection, so the slots are released
        // before it. Unref of a null slot does nothing, which covers a bus that was never opened.
        for (auto& [slot, request] : m_calls)
            sd_bus_slot_unref(slot);
        sd_bus_slot_unref(m_infoSlot);
        sd_bus_slot_unref(m_actionMatch);
        sd_bus_slot_unref(m_closedMatch);
        if (m_bus)
        {
            sd_bus_close_unref(m_bus); // no flush: a stuck bus never holds the shutdown
            m_bus = nullptr;
        }
    }

    bool Open() override
    {
        // Connecting never waits: the socket is non-blocking and the handshake runs from Pump.
        if (sd_bus_open_user(&m_bus) < 0)
        {
            m_bus = nullptr;
            return false;
        }
        sd_bus_match_signal_async(m_bus, &m_actionMatch, kService, kPath, kInterface, "ActionInvoked",
                                  &OnActionInvoked, nullptr, this);
        sd_bus_match_signal_async(m_bus, &m_closedMatch, kService, kPath, kInterface, "NotificationClosed",
                                  &OnNotificationClosed, nullptr, this);
        sd_bus_message* m = nullptr;
        if (sd_bus_message_new_method_call(m_bus, &m, kService, kPath, kInterface, "GetServerInformation") <
            0)
            return false;
        const int r = sd_bus_call_async(m_bus, &m_infoSlot, m, &OnServerInformation, this, m_timeoutUs);
        sd_bus_message_unref(m);
        return r >= 0;
    }

    // The first failing step leaves r negative and skips the rest, so one unref and one test serve
    // every path after the message exists. Request numbers start at 1, which leaves 0 free to mean
    // failure.
    std::uint64_t Notify(const std::string& title, const std::string& body) override
    {
        if (!m_bus) return 0;
        sd_bus_message* m = nullptr;
        if (sd_bus_message_new_method_call(m_bus, &m, kService, kPath, kInterface, "Notify") < 0) return 0;
        int r = sd_bus_message_append(m, "susss", "CatJar", 0u, "catjar", title.c_str(), body.c_str());
        if (r >= 0) r = sd_bus_message_append(m, "as", 2, "default", "Open");
        // The call's signature has a hints dictionary here, so an empty one is opened and closed;
        // the -1 after it leaves the expiry time to the server.
        if (r >= 0) r = sd_bus_message_open_container(m, 'a', "{sv}");
        if (r >= 0) r = sd_bus_message_close_container(m);
        if (r >= 0) r = sd_bus_message_append(m, "i", -1);
        sd_bus_slot* slot = nullptr;
        if (r >= 0) r = sd_bus_call_async(m_bus, &slot, m, &OnNotified, this, m_timeoutUs);
        sd_bus_message_unref(m);
        if (r < 0) return 0;
        const std::uint64_t request = m_nextRequest++;
        // The answer cannot overtake this entry, because it is dispatched from a later Pump or
        // Wait.
        m_calls[slot] = request;
        return request;
    }

    void Pump() override
    {
        if (!m_bus) return;
        // Bounded: a flood of signals never holds a frame.
        for (int i = 0; i < 64 && sd_bus_process(m_bus, nullptr) > 0; ++i)
        {
        }
    }

    // The first Pump moves the handshake and queued calls along; the second handles what arrived
    // during the sleep. A timeout of 100 ms is passed on as 100000 microseconds.
    void Wait(std::chrono::milliseconds timeout) override
    {
        if (!m_bus) return;
        Pump();
        sd_bus_wait(m_bus, static_cast<std::uint64_t>(timeout.count()) * 1000);
        Pump();
    }

private:
    static int OnServerInformation(sd_bus_message* reply, void* self, sd_bus_error*)
    {
        auto* bus = static_cast<SessionBus*>(self);
        const bool ok = !sd_bus_message_is_method_error(reply, nullptr);
        if (bus->onServer) bus->onServer(ok);
        return 0;
    }
    // Answers, refusals and time-outs all end here, the last two as an error message that gives id
    // 0. The request is copied and its entry erased before onSent runs, so that handler may call
    // Notify and change the map.
    static int OnNotified(sd_bus_message* reply, void* self, sd_bus_error*)
    {
        auto* bus = static_cast<SessionBus*>(self);
        sd_bus_slot* slot = sd_bus_get_current_slot(bus->m_bus);
        auto it = bus->m_calls.find(slot);
        if (it == bus->m_calls.end()) return 0;
        const std::uint64_t request = it->second;
        sd_bus_slot_unref(it->first);
        bus->m_calls.erase(it);
        std::uint32_t id = 0;
        if (sd_bus_message_is_method_error(reply, nullptr) || sd_bus_message_read(reply, "u", &id) < 0)
            id = 0;
        if (bus->onSent) bus->onSent(request, id);
        return 0;
    }
    // The match selects the server's signals, not our own notifications, so a receiver has to look
    // the id up among those it sent, as DeliverReminders does.
    static int OnActionInvoked(sd_bus_message* message, void* self, sd_bus_error*)
    {
        auto* bus = static_cast<SessionBus*>(self);
        std::uint32_t id = 0;
        const char* action = nullptr;
        if (sd_bus_message_read(message, "us", &id, &action) < 0) return 0;
        if (bus->onAction) bus->onAction(id);
        return 0;
    }
    static int OnNotificationClosed(sd_bus_message* message, void* self, sd_bus_error*)
    {
        auto* bus = static_cast<SessionBus*>(self);
        std::uint32_t id = 0;
        std::uint32_t reason = 0;
        if (sd_bus_message_read(message, "uu", &id, &reason) < 0) return 0;
        if (bus->onClosed) bus->onClosed(id);
        return 0;
    }

    std::uint64_t m_timeoutUs;
    sd_bus* m_bus = nullptr;
    sd_bus_slot* m_infoSlot = nullptr;
    sd_bus_slot* m_actionMatch = nullptr;
    sd_bus_slot* m_closedMatch = nullptr;
    std::map<sd_bus_slot*, std::uint64_t> m_calls; // Notify calls still waiting for their answer
    std::uint64_t m_nextRequest = 1;
};
} // namespace

std::unique_ptr<NotificationBus> MakeSessionBus(std::chrono::milliseconds callTimeout)
{
    return std::make_unique<SessionBus>(callTimeout);
}

} // namespace platform::sdk
