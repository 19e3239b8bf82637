/*
 * Holds reported records in a bounded deque and mirrors each one to an append-only text file.
 * Records enter through Add, which stores first and writes second, so trouble with the file does
 * not cost the record in memory. Param, Text and Number read a single record; Find, Last and Count
 * search the deque, so they see unmasked values, while ToJsonLine applies the redaction on the way
 * out. The first failure to open or write sets m_fileFailed, and from then on Add stops after the
 * memory part.
 */
#include "platform/sdk/AnalyticsSink.h"

#include "platform/log/Log.h"
#include "platform/sdk/SdkSettings.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace platform::sdk
{

namespace
{
// Formats whole seconds and milliseconds apart, since strftime has no field for fractions: 1234 ms
// after the epoch becomes 1970-01-01T00:00:01 plus 1234 % 1000 = 234, giving
// "1970-01-01T00:00:01.234Z".
std::string WallClockUtc()
{
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    char out[48];
    std::snprintf(out, sizeof out, "%s.%03dZ", buf, static_cast<int>(ms));
    return out;
}
} // namespace

const char* RecordKindName(RecordKind kind)
{
    switch (kind)
    {
    case RecordKind::Event:
        return "event";
    case RecordKind::UserProperty:
        return "user_property";
    case RecordKind::AttributionEvent:
        return "attribution_event";
    case RecordKind::AdRevenue:
        return "ad_revenue";
    }
    return "event";
}

// A linear scan in which the first of several equal names wins. The pointer leads into this
// record's own params, so it lasts only as long as they stay unchanged.
const AnalyticsValue* AnalyticsRecord::Param(const std::string& key) const
{
    for (const AnalyticsParameter& p : params)
        if (p.name == key) return &p.value;
    return nullptr;
}

std::string AnalyticsRecord::Text(const std::string& key) const
{
    const AnalyticsValue* v = Param(key);
    return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : std::string();
}

// Integer parameters are found too, because the AnalyticsParameter constructors turn them into
// double. Text such as "5" is not converted and gives 0; call Param where a real zero must be told
// from an absent value.
double AnalyticsRecord::Number(const std::string& key) const
{
    const AnalyticsValue* v = Param(key);
    return v && std::holds_alternative<double>(*v) ? std::get<double>(*v) : 0.0;
}

AnalyticsSink::~AnalyticsSink()
{
    Close();
}

void AnalyticsSink::Close()
{
    // Clearing the pointer makes a second call harmless, such as the destructor's after an
    // explicit Close. m_fileFailed is left alone, so after a plain Close the next Add opens the
    // file again and appends.
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
}

std::string AnalyticsSink::ToJsonLine(const AnalyticsRecord& record) const
{
    // An array of pairs keeps the order given and repeated names; a JSON object would sort the
    // keys and keep one value for each.
    nlohmann::json params = nlohmann::json::array();
    for (const AnalyticsParameter& p : record.params)
    {
        nlohmann::json value;
        if (std::holds_alternative<std::string>(p.value))
            value = Redact(std::get<std::string>(p.value), m_secrets);
        else
            value = std::get<double>(p.value); // NaN and infinities come out as null
        params.push_back(nlohmann::json::array({Redact(p.name, m_secrets), value}));
    }
    // "time" comes from the record, but "wall" is read during this call, so converting the same
    // record twice can give two different lines.
    nlohmann::json line = {{"kind", RecordKindName(record.kind)},
                           {"name", Redact(record.name, m_secrets)},
                           {"params", params},
                           {"time", record.time},
                           {"wall", WallClockUtc()}};
    // Invalid UTF-8 from the game must not make the line unwritable.
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void AnalyticsSink::Add(RecordKind kind, const std::string& name, std::vector<AnalyticsParameter> params,
                        double time)
{
    m_records.push_back({kind, name, std::move(params), time});
    // One record comes in per call, so dropping one is enough to hold the limit: 50001 becomes
    // 50000.
    if (m_records.size() > kMaxRecords) m_records.pop_front();
    if (m_path.empty() || m_fileFailed) return;
    if (!m_file)
    {
        // Owner-only, like the rest of the state directory.
        int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        m_file = fd >= 0 ? ::fdopen(fd, "a") : nullptr;
        if (!m_file)
        {
            // When fdopen fails it has not taken over the descriptor, so it is still ours to
            // close.
            if (fd >= 0) ::close(fd);
            // Keeps later calls from trying the open and logging the warning again for each
            // record.
            m_fileFailed = true;
            LogWarning(Str("ANALYTICS: ", m_path, ": cannot be opened (", std::strerror(errno),
                           "); records are kept in memory only"));
            return;
        }
    }
    std::string line = ToJsonLine(m_records.back());
    line.push_back('\n');
    // The write lands in the stdio buffer first, so a full disk may show only at the flush; both
    // results have to be checked.
    if (std::fwrite(line.data(), 1, line.size(), m_file) != line.size() || std::fflush(m_file) != 0)
    {
        LogWarning(Str("ANALYTICS: ", m_path, ": write failed (", std::strerror(errno),
                       "); later records stay in memory"));
        Close();
        // Needed besides Close, which alone would let the next Add reopen the file.
        m_fileFailed = true;
    }
}

// The pointers lead into m_records. Adding at the back of a deque leaves them valid, but Clear, or
// an Add that drops the oldest record, ends the life of what they point to.
std::vector<const AnalyticsRecord*> AnalyticsSink::Find(RecordKind kind, const std::string& name) const
{
    std::vector<const AnalyticsRecord*> out;
    for (const AnalyticsRecord& r : m_records)
        if (r.kind == kind && (name.empty() || r.name == name)) out.push_back(&r);
    return out;
}

const AnalyticsRecord* AnalyticsSink::Last(RecordKind kind, const std::string& name) const
{
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it)
        if (it->kind == kind && (name.empty() || it->name == name)) return &*it;
    return nullptr;
}

size_t AnalyticsSink::Count(RecordKind kind, const std::string& name) const
{
    return Find(kind, name).size();
}

} // namespace platform::sdk
