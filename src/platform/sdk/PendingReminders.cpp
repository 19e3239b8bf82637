/*
 * Stores the reminder set as JSON and provides the file lock that guards it. Reading checks entry
 * by entry, so a bad entry costs only itself, while a broken root fails the whole read; writing
 * fills a temporary file that then replaces the old one. The two file functions take no lock
 * themselves: DeliverReminders, for one, holds a ScheduleLock from its read to its write.
 */
#include "platform/sdk/PendingReminders.h"

#include "platform/log/Log.h"
#include "platform/sdk/SdkJson.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace platform::sdk
{

namespace
{
using Clock = std::chrono::system_clock;

// Drops the fraction, so a time saved and read back can come out up to a second earlier: 12.9 s
// after the epoch returns as 12 s.
long long ToSeconds(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

Clock::time_point FromSeconds(long long s)
{
    return Clock::time_point(std::chrono::seconds(s));
}
} // namespace

bool ReadReminderFile(const std::string& path, ReminderFile* out, std::string* error)
{
    *out = {};
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return true;
    nlohmann::json root;
    std::string why;
    if (!ReadJsonFile(path, &root, &why) || !root.is_object() || !root.contains("pending") ||
        !root["pending"].is_array())
    {
        *error = why.empty() ? "not a pending list" : why;
        return false;
    }
    for (const nlohmann::json& e : root["pending"])
    {
        // The object test comes first because value() throws on anything else. A missing title
        // yields null and so fails the string test just as a wrong type does.
        if (!e.is_object() || !e.value("title", nlohmann::json()).is_string() || !e.contains("fire") ||
            !e["fire"].is_number_integer())
        {
            LogWarning(Str("NOTIFICATIONS: ", path, ": an entry without title or fire time; skipped"));
            continue;
        }
        ScheduledNotification n;
        n.title = e["title"].get<std::string>();
        // A missing field, or one of another type, becomes an empty string, so only the title and
        // fire time decide whether an entry is kept.
        auto text = [&](const char* key)
        {
            auto it = e.find(key);
            return it != e.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        n.text = text("text");
        n.data = text("data");
        n.channel = text("channel");
        n.fireTime = FromSeconds(e["fire"].get<long long>());
        auto delivered = e.find("delivered");
        n.delivered = delivered != e.end() && delivered->is_boolean() && delivered->get<bool>();
        out->pending.push_back(std::move(n));
    }
    if (auto it = root.find("shown"); it != root.end() && it->is_array())
        for (const nlohmann::json& e : *it)
        {
            if (!e.is_object() || !e.value("id", nlohmann::json()).is_number_unsigned() ||
                !e.value("data", nlohmann::json()).is_string() ||
                !e.value("until", nlohmann::json()).is_number_integer())
                continue; // only a click target: a bad one is simply not clickable
            out->shown.push_back({e["id"].get<std::uint32_t>(), e["data"].get<std::string>(),
                                  FromSeconds(e["until"].get<long long>())});
        }
    return true;
}

bool WriteReminderFile(const std::string& path, const ReminderFile& file)
{
    nlohmann::json list = nlohmann::json::array();
    for (const ScheduledNotification& n : file.pending)
    {
        nlohmann::json e = {{"title", n.title},
                            {"text", n.text},
                            {"data", n.data},
                            {"channel", n.channel},
                            {"fire", ToSeconds(n.fireTime)}};
        // Written only when true; the reader takes a missing field as false.
        if (n.delivered) e["delivered"] = true;
        list.push_back(std::move(e));
    }
    nlohmann::json root = {{"pending", std::move(list)}};
    if (!file.shown.empty())
    {
        nlohmann::json shown = nlohmann::json::array();
        for (const ShownReminder& s : file.shown)
            shown.push_back({{"id", s.serverId}, {"data", s.data}, {"until", ToSeconds(s.until)}});
        root["shown"] = std::move(shown);
    }
    // Beside the target, so the rename stays within one file system. Until that rename succeeds
    // the old file is untouched.
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << root.dump(1) << "\n";
        // Flushed before the test, since a full disk may show only when the buffer is written. The
        // end of the block closes the stream before the rename.
        out.flush();
        if (!out)
        {
            LogError(Str("NOTIFICATIONS: ", tmp, ": cannot be written; the schedule is kept in memory"));
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec)
    {
        LogError(Str("NOTIFICATIONS: ", path, ": cannot be replaced (", ec.message(), ")"));
        return false;
    }
    return true;
}

bool ScheduleLock::TryLock()
{
    // Opening the file again would conflict with our own lock, so a lock already held is answered
    // here.
    if (m_fd >= 0) return true;
    // O_CLOEXEC keeps the descriptor out of programs started from here; a copy in a child would
    // keep the flock alive after Unlock.
    const int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void ScheduleLock::Unlock()
{
    if (m_fd < 0) return;
    ::close(m_fd); // closing the only descriptor drops the lock
    m_fd = -1;
}

} // namespace platform::sdk
