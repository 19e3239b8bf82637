#include "platform/sdk/LocalNotifications.h"

#include "platform/log/Log.h"
#include "platform/sdk/SdkJson.h"
#include "platform/time/WallClock.h"

#include <systemd/sd-bus.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

namespace platform::sdk
{

namespace
{
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr std::uint64_t kCallTimeoutUs = 5'000'000; // a hung server never holds anything longer

long long ToSeconds(std::chrono::system_clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}
} // namespace

// The session bus, driven without blocking: calls are asynchronous with a 5 s timeout and answers
// are processed from Update.
class DesktopNotifier
{
public:
    std::function<void(bool)> onServer;               // GetServerInformation answered (true) or failed
    std::function<void(const std::string&)> onAction; // a click on a notification we sent

    bool Open()
    {
        if (sd_bus_open_user(&m_bus) < 0)
        {
            m_bus = nullptr;
            return false;
        }
        sd_bus_match_signal_async(m_bus, &m_match, kService, kPath, kInterface, "ActionInvoked",
                                  &OnActionInvoked, nullptr, this);
        sd_bus_message* m = nullptr;
        if (sd_bus_message_new_method_call(m_bus, &m, kService, kPath, kInterface, "GetServerInformation") <
            0)
            return false;
        const int r = sd_bus_call_async(m_bus, &m_infoSlot, m, &OnServerInformation, this, kCallTimeoutUs);
        sd_bus_message_unref(m);
        return r >= 0;
    }
    ~DesktopNotifier()
    {
        for (auto& [slot, data] : m_sent)
            sd_bus_slot_unref(slot);
        sd_bus_slot_unref(m_infoSlot);
        sd_bus_slot_unref(m_match);
        if (m_bus)
        {
            sd_bus_close(m_bus);
            sd_bus_unref(m_bus);
        }
    }
    void Pump()
    {
        if (!m_bus) return;
        for (int i = 0; i < 64 && sd_bus_process(m_bus, nullptr) > 0; ++i)
        {
        }
    }
    bool Notify(const std::string& title, const std::string& body, const std::string& data)
    {
        if (!m_bus) return false;
        sd_bus_message* m = nullptr;
        if (sd_bus_message_new_method_call(m_bus, &m, kService, kPath, kInterface, "Notify") < 0)
            return false;
        int r = sd_bus_message_append(m, "susss", "CatJar", 0u, "catjar", title.c_str(), body.c_str());
        if (r >= 0) r = sd_bus_message_append(m, "as", 2, "default", "Open");
        if (r >= 0) r = sd_bus_message_open_container(m, 'a', "{sv}");
        if (r >= 0) r = sd_bus_message_close_container(m);
        if (r >= 0) r = sd_bus_message_append(m, "i", -1);
        sd_bus_slot* slot = nullptr;
        if (r >= 0) r = sd_bus_call_async(m_bus, &slot, m, &OnNotified, this, kCallTimeoutUs);
        sd_bus_message_unref(m);
        if (r < 0) return false;
        m_sent.push_back({slot, data});
        return true;
    }

private:
    static int OnServerInformation(sd_bus_message* reply, void* self, sd_bus_error*)
    {
        auto* n = static_cast<DesktopNotifier*>(self);
        const bool ok = !sd_bus_message_is_method_error(reply, nullptr);
        if (n->onServer) n->onServer(ok);
        return 0;
    }
    static int OnNotified(sd_bus_message* reply, void* self, sd_bus_error*)
    {
        auto* n = static_cast<DesktopNotifier*>(self);
        sd_bus_slot* slot = sd_bus_get_current_slot(n->m_bus);
        std::string data;
        for (auto it = n->m_sent.begin(); it != n->m_sent.end(); ++it)
            if (it->first == slot)
            {
                data = it->second;
                sd_bus_slot_unref(it->first);
                n->m_sent.erase(it);
                break;
            }
        std::uint32_t id = 0;
        if (!sd_bus_message_is_method_error(reply, nullptr) && sd_bus_message_read(reply, "u", &id) >= 0)
            n->m_ids[id] = data;
        return 0;
    }
    static int OnActionInvoked(sd_bus_message* message, void* self, sd_bus_error*)
    {
        auto* n = static_cast<DesktopNotifier*>(self);
        std::uint32_t id = 0;
        const char* action = nullptr;
        if (sd_bus_message_read(message, "us", &id, &action) < 0) return 0;
        auto it = n->m_ids.find(id);
        if (it != n->m_ids.end() && n->onAction) n->onAction(it->second);
        return 0;
    }

    sd_bus* m_bus = nullptr;
    sd_bus_slot* m_infoSlot = nullptr;
    sd_bus_slot* m_match = nullptr;
    std::vector<std::pair<sd_bus_slot*, std::string>> m_sent;
    std::map<std::uint32_t, std::string> m_ids; // the server's id -> our data text
};

LocalNotifications::LocalNotifications() = default;
LocalNotifications::~LocalNotifications() = default;

void LocalNotifications::Start(const std::string& stateDir, const std::string& openedWith, bool bus)
{
    m_path = stateDir + "/notifications.json";
    m_openedWith = openedWith;
    m_started = true;
    Load(WallClock::Now());
    if (!bus) return;
    m_notifier = std::make_unique<DesktopNotifier>();
    m_notifier->onServer = [this](bool ok)
    { m_permission = ok ? PermissionStatus::Allowed : PermissionStatus::Denied; };
    m_notifier->onAction = [this](const std::string& data)
    {
        if (onActivated) onActivated(data);
    };
    if (!m_notifier->Open())
    {
        m_notifier.reset();
        m_permission = PermissionStatus::Denied;
    }
}

void LocalNotifications::Shutdown()
{
    if (m_dirty) Save();
    m_dirty = false;
    m_notifier.reset();
}

void LocalNotifications::RegisterChannel(const std::string& id, const std::string&, int, const std::string&)
{
    if (!HasChannel(id)) m_channels.push_back(id);
}

bool LocalNotifications::HasChannel(const std::string& id) const
{
    for (const std::string& c : m_channels)
        if (c == id) return true;
    return false;
}

void LocalNotifications::CancelAllPending()
{
    m_pending.clear();
    m_dirty = true;
}

int LocalNotifications::Schedule(ScheduledNotification notification)
{
    notification.id = m_nextId++;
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
    if (!m_notifier && m_started) m_permission = PermissionStatus::Denied;
}

void LocalNotifications::Update(TimePoint now)
{
    if (m_notifier) m_notifier->Pump();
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
    if (m_dirty)
    {
        m_dirty = false;
        Save();
    }
}

void LocalNotifications::Deliver(const ScheduledNotification& n)
{
    m_delivered.push_back(n);
    if (m_notifier && m_permission != PermissionStatus::Denied && m_notifier->Notify(n.title, n.text, n.data))
        return;
    if (!m_warned)
    {
        m_warned = true;
        LogWarning("NOTIFICATIONS: no desktop notification server; reminders go to the log");
    }
    LogDebug(Str("NOTIFICATIONS: reminder: ", n.title, " \xE2\x80\x94 ", n.text));
}

void LocalNotifications::Load(TimePoint now)
{
    m_pending.clear();
    std::error_code ec;
    if (!std::filesystem::exists(m_path, ec)) return;
    nlohmann::json root;
    std::string error;
    if (!ReadJsonFile(m_path, &root, &error) || !root.is_object() || !root.contains("pending") ||
        !root["pending"].is_array())
    {
        LogWarning(Str("NOTIFICATIONS: ", m_path, ": damaged (", error.empty() ? "not a pending list" : error,
                       "); no reminders are pending"));
        return;
    }
    for (const nlohmann::json& e : root["pending"])
    {
        if (!e.is_object() || !e.value("title", nlohmann::json()).is_string() || !e.contains("fire") ||
            !e["fire"].is_number_integer())
        {
            LogWarning(Str("NOTIFICATIONS: ", m_path, ": an entry without title or fire time; skipped"));
            continue;
        }
        ScheduledNotification n;
        n.id = m_nextId++;
        n.title = e["title"].get<std::string>();
        n.text = e.value("text", "");
        n.data = e.value("data", "");
        n.channel = e.value("channel", "");
        n.fireTime = std::chrono::system_clock::time_point(std::chrono::seconds(e["fire"].get<long long>()));
        // Missed while the game was closed: not replayed.
        if (n.fireTime > now) m_pending.push_back(std::move(n));
    }
}

void LocalNotifications::Save() const
{
    if (m_path.empty()) return;
    nlohmann::json list = nlohmann::json::array();
    for (const ScheduledNotification& n : m_pending)
        list.push_back({{"title", n.title},
                        {"text", n.text},
                        {"data", n.data},
                        {"channel", n.channel},
                        {"fire", ToSeconds(n.fireTime)}});
    const std::string tmp = m_path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << nlohmann::json{{"pending", list}}.dump(1) << "\n";
        out.flush();
        if (!out)
        {
            LogError(Str("NOTIFICATIONS: ", tmp, ": cannot be written; the schedule is kept in memory"));
            return;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, m_path, ec);
    if (ec) LogError(Str("NOTIFICATIONS: ", m_path, ": cannot be replaced (", ec.message(), ")"));
}

} // namespace platform::sdk
