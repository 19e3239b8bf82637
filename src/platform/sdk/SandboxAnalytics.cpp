/*
 * Runs the analytics service and its remote configuration locally: events and user properties that
 * pass the name and size checks go to the context's sink, and fetches end as scripts, throttling
 * or the settings decide. FetchAsync picks the outcome and posts EndFetch after the configured
 * latency; EndFetch fills m_fetched from ServerValues, and ActivateAsync copies that to m_active,
 * which GetValue reads ahead of the defaults. Fetched values therefore stay invisible until
 * activation. The posted callbacks capture this, so both objects must outlive their pending
 * dispatcher work.
 */
#include "platform/sdk/SandboxAnalytics.h"

#include "platform/log/Log.h"
#include "platform/sdk/AnalyticsSink.h"
#include "platform/sdk/SdkJson.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace platform::sdk
{

namespace
{
// The text limits are compared with std::string::size, so they count bytes: a two-byte UTF-8
// letter uses two.
constexpr size_t kMaxEventName = 40;
constexpr size_t kMaxParameters = 25;
constexpr size_t kMaxTextValue = 100;
constexpr size_t kMaxUserPropertyName = 24;
constexpr size_t kMaxUserPropertyValue = 36;

// Accepts a letter followed by letters, digits or underscores, up to maxLength. The reserved
// prefixes are matched at the start and case-sensitively, so "ga_start" is refused while "gate"
// passes.
bool IsServiceName(const std::string& name, size_t maxLength)
{
    if (name.empty() || name.size() > maxLength || !std::isalpha(static_cast<unsigned char>(name[0])))
        return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    for (const char* reserved : {"firebase_", "google_", "ga_"})
        if (name.rfind(reserved, 0) == 0) return false;
    return true;
}

class SandboxApp : public AnalyticsApp
{
public:
    const std::string& Name() const override { return m_name; }

private:
    std::string m_name = "[DEFAULT]";
};

// Reduces a default to the same text form server values have, so ConfigValue converts both alike.
// A double goes through ValueText for that reason: 0.5 becomes "0.5" in both.
std::string DefaultText(const ConfigDefault& value)
{
    struct Visitor
    {
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(double d) const { return SandboxRemoteConfig::ValueText(nlohmann::json(d)); }
        std::string operator()(std::int64_t n) const { return std::to_string(n); }
        std::string operator()(const std::string& s) const { return s; }
    };
    return std::visit(Visitor{}, value);
}

} // namespace

// --- analytics

bool SandboxAnalytics::IsValidEventName(const std::string& name)
{
    return IsServiceName(name, kMaxEventName);
}
bool SandboxAnalytics::IsValidParameterName(const std::string& name)
{
    return IsServiceName(name, kMaxEventName);
}
bool SandboxAnalytics::IsValidUserPropertyName(const std::string& name)
{
    return IsServiceName(name, kMaxUserPropertyName);
}

SdkTask<DependencyStatus> SandboxAnalytics::CheckAndFixDependenciesAsync()
{
    auto task = SdkTask<DependencyStatus>::Make(m_context.dispatcher);
    // The counter includes this check: with dependencyFailures at 2, checks one and two fail and
    // the third succeeds. The result is fixed here, so changing the setting during the latency
    // does not affect a check already started.
    const bool fails = ++m_checks <= m_context.config.analytics.dependencyFailures;
    m_context.dispatcher->PostAfter(m_context.config.analytics.dependencyLatency,
                                    [this, task, fails]() mutable
                                    {
                                        if (fails)
                                        {
                                            task.SetResult(DependencyStatus::UnavailableUpdating);
                                            return;
                                        }
                                        // Set before the task completes, so whoever reacts to the
                                        // result can already get the instance. A later failing
                                        // check does not clear it.
                                        m_available = true;
                                        task.SetResult(DependencyStatus::Available);
                                    });
    return task;
}

// Returns null until a check has succeeded. The app is then created on the first call and stays
// owned by this object, so callers must not delete the pointer.
AnalyticsApp* SandboxAnalytics::DefaultInstance()
{
    if (!m_available) return nullptr;
    if (!m_app) m_app = std::make_unique<SandboxApp>();
    return m_app.get();
}

void SandboxAnalytics::LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters)
{
    if (!IsValidEventName(name))
    {
        LogWarning(Str("ANALYTICS: event name \"", name, "\" is not valid; the event is dropped"));
        return;
    }
    std::vector<AnalyticsParameter> kept;
    for (const AnalyticsParameter& p : parameters)
    {
        // Counts kept parameters, not those passed in, so invalid names do not use up places. With
        // 30 valid ones the first 25 stay and a single warning covers the rest.
        if (kept.size() == kMaxParameters)
        {
            LogWarning(Str("ANALYTICS: event ", name, " has more than ", kMaxParameters,
                           " parameters; the rest are dropped"));
            break;
        }
        if (!IsValidParameterName(p.name))
        {
            LogWarning(
                Str("ANALYTICS: event ", name, ": parameter name \"", p.name, "\" is not valid; dropped"));
            continue;
        }
        // The caller's list is const, so an overlong text is cut in a copy. Values of other types
        // pass unchanged.
        AnalyticsParameter copy = p;
        if (auto* text = std::get_if<std::string>(&copy.value); text && text->size() > kMaxTextValue)
            text->resize(kMaxTextValue);
        kept.push_back(std::move(copy));
    }
    // Logged before the next statement moves kept away, while its size is still right.
    LogDebug(Str("ANALYTICS: event ", name, " (", kept.size(), " parameters)"));
    m_context.sink->Add(RecordKind::Event, name, std::move(kept), m_context.dispatcher->Now());
}

void SandboxAnalytics::SetUserProperty(const std::string& name, const std::string& value)
{
    if (!IsValidUserPropertyName(name))
    {
        LogWarning(Str("ANALYTICS: user property name \"", name, "\" is not valid; dropped"));
        return;
    }
    // Unlike an event's text parameter, which is shortened, an overlong property value is dropped
    // whole.
    if (value.size() > kMaxUserPropertyValue)
    {
        LogWarning(Str("ANALYTICS: user property ", name, ": value longer than ", kMaxUserPropertyValue,
                       " characters; dropped"));
        return;
    }
    m_context.sink->Add(RecordKind::UserProperty, name, {{"value", value}}, m_context.dispatcher->Now());
}

// --- remote configuration

std::string SandboxRemoteConfig::ValueText(const nlohmann::json& value)
{
    // dump() would put quotes around a string, so strings are returned raw; true, 5 or an array
    // keep their JSON spelling.
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_float())
    {
        // The shortest text that reads back to the same double.
        char buf[32];
        double d = value.get<double>();
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
        return ec == std::errc() ? std::string(buf, end) : value.dump();
    }
    return value.dump();
}

SdkTask<> SandboxRemoteConfig::SetDefaultsAsync(const std::map<std::string, ConfigDefault>& defaults)
{
    // Each call replaces the whole set: a key given only in an earlier call loses its default.
    m_defaults.clear();
    for (auto& [key, value] : defaults)
        m_defaults[key] = DefaultText(value);
    auto task = SdkTask<>::Make(m_context.dispatcher);
    task.SetResult({});
    return task;
}

void SandboxRemoteConfig::ScriptNextFetch(FetchOutcome outcome, double throttleSeconds)
{
    m_scripts.push_back({outcome, throttleSeconds});
}

void SandboxRemoteConfig::SetServerValues(const nlohmann::json& values)
{
    // Anything but an object becomes an empty object, which still counts as an override: the
    // server then holds just the unit ids instead of falling back to the file or the configured
    // values.
    m_serverOverride = values.is_object() ? values : nlohmann::json::object();
}

// The first source present wins: the override, then the file, then the configured values. The file
// is read again on each call, so edits show up at the next successful fetch. Both pointers must be
// valid; on false, error holds the reason.
bool SandboxRemoteConfig::ServerValues(std::map<std::string, std::string>* out, std::string* error) const
{
    nlohmann::json values;
    const RemoteConfigBehaviour& b = m_context.config.remoteConfig;
    if (m_serverOverride)
        values = *m_serverOverride;
    else if (!b.file.empty())
    {
        if (!ReadJsonFile(b.file, &values, error)) return false;
        if (!values.is_object())
        {
            *error = b.file + ": expected a JSON object of name -> value";
            return false;
        }
    }
    else
        values = b.values;
    out->clear();
    // Unit ids go in first, so a served value of the same name replaces them.
    for (auto& [name, id] : m_context.settings.remoteUnitIds)
        (*out)[name] = id;
    // Names starting with "$" are skipped and never reach the fetched values.
    for (auto& [name, value] : values.items())
        if (name.rfind("$", 0) != 0) (*out)[name] = ValueText(value);
    return true;
}

SdkTask<> SandboxRemoteConfig::FetchAsync(std::chrono::seconds cacheExpiration)
{
    // Counts every call, including those answered from the cache.
    ++m_fetches;
    auto task = SdkTask<>::Make(m_context.dispatcher);
    const double now = m_context.dispatcher->Now();
    // A queued script bypasses the cache, otherwise it would wait unused. With an expiration of
    // 3600 and a last success at 100, a call at 3000 is served from the cache, but one at 3700 is
    // not, since 3600 is not below 3600. An expiration of 0 always goes on.
    if (m_scripts.empty() && m_hasFetched &&
        now - m_lastFetchReal < static_cast<double>(cacheExpiration.count()))
    {
        // Fresh enough: served from the cache without reaching the server.
        task.SetResult({});
        return task;
    }
    FetchOutcome outcome = m_context.config.remoteConfig.outcome;
    double throttle = m_context.config.remoteConfig.throttleSeconds;
    // A script comes first, even during a throttle, and is used up by this one call.
    if (!m_scripts.empty())
    {
        outcome = m_scripts.front().outcome;
        throttle = m_scripts.front().throttleSeconds;
        m_scripts.pop_front();
    }
    else if (std::chrono::system_clock::now() < m_info.throttledEndTime)
    {
        // Still throttled: refused until the end time the server gave.
        outcome = FetchOutcome::Throttled;
        // EndFetch adds this to the time at which it runs, so the seconds still remaining are
        // passed.
        throttle =
            std::chrono::duration<double>(m_info.throttledEndTime - std::chrono::system_clock::now()).count();
    }
    // Being offline overrides scripts and throttling too; only a pending outcome keeps its
    // cancelled ending.
    if (m_context.config.offline && outcome != FetchOutcome::Pending) outcome = FetchOutcome::Error;
    m_fetchOpen = true;
    // The outcome is fixed now, but EndFetch reads the server values, so values replaced during
    // the latency are the ones delivered.
    m_context.dispatcher->PostAfter(m_context.config.remoteConfig.latency,
                                    [this, task, outcome, throttle] { EndFetch(task, outcome, throttle); });
    return task;
}

void SandboxRemoteConfig::EndFetch(SdkTask<> task, FetchOutcome outcome, double throttleSeconds)
{
    m_fetchOpen = false;
    // Stays the message for scripted, configured or offline errors; ServerValues overwrites it
    // when the file cannot be served, and the success then turns into an error.
    std::string error = "network error";
    std::map<std::string, std::string> values;
    if (outcome == FetchOutcome::Success && !ServerValues(&values, &error))
    {
        LogWarning(Str("REMOTE CONFIG: ", error, "; the fetch fails"));
        outcome = FetchOutcome::Error;
    }
    const auto now = std::chrono::system_clock::now();
    switch (outcome)
    {
    case FetchOutcome::Success:
        // Replaces the whole set, so names the server no longer holds vanish at the next
        // activation. The other outcomes leave m_fetched alone, and earlier values stay usable. As
        // in each case, m_info is updated before the task ends.
        m_fetched = std::move(values);
        m_hasFetched = true;
        m_fetchedNew = true;
        // Cache age is measured on the dispatcher's clock, while m_info carries system time.
        m_lastFetchReal = m_context.dispatcher->Now();
        m_info.lastFetchStatus = LastFetchStatus::Success;
        m_info.lastFetchFailureReason = FetchFailureReason::Unknown;
        m_info.fetchTime = now;
        task.SetResult({});
        break;
    case FetchOutcome::Throttled:
        m_info.lastFetchStatus = LastFetchStatus::Failure;
        m_info.lastFetchFailureReason = FetchFailureReason::Throttled;
        m_info.throttledEndTime = now + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                            std::chrono::duration<double>(throttleSeconds));
        task.SetFaulted("Fetch throttled");
        break;
    case FetchOutcome::Error:
        m_info.lastFetchStatus = LastFetchStatus::Failure;
        m_info.lastFetchFailureReason = FetchFailureReason::Error;
        task.SetFaulted("Fetch failed: " + error);
        break;
    case FetchOutcome::Invalid:
        m_info.lastFetchStatus = LastFetchStatus::Failure;
        m_info.lastFetchFailureReason = FetchFailureReason::Invalid;
        task.SetFaulted("Fetch invalid");
        break;
    case FetchOutcome::Pending:
        // The failure reason keeps whatever the previous fetch left there.
        m_info.lastFetchStatus = LastFetchStatus::Pending;
        task.SetCanceled();
        break;
    }
}

SdkTask<bool> SandboxRemoteConfig::ActivateAsync()
{
    auto task = SdkTask<bool>::Make(m_context.dispatcher);
    // Read before the flag is cleared, because it is the task's result. A second call without a
    // new fetch gives false and leaves m_active as it is; a fetch with identical values still
    // gives true.
    const bool copied = m_fetchedNew;
    if (copied) m_active = m_fetched;
    m_fetchedNew = false;
    task.SetResult(copied);
    return task;
}

ConfigValue SandboxRemoteConfig::GetValue(const std::string& key) const
{
    // Presence decides, not content: an activated empty text hides a default of the same key.
    if (auto it = m_active.find(key); it != m_active.end())
        return ConfigValue(it->second, ValueSource::RemoteValue);
    if (auto it = m_defaults.find(key); it != m_defaults.end())
        return ConfigValue(it->second, ValueSource::DefaultValue);
    return ConfigValue({}, ValueSource::StaticValue);
}

std::vector<std::string> SandboxRemoteConfig::Keys() const
{
    // The map removes duplicates and sorts: a key both active and defaulted is listed once.
    // Fetched keys not yet activated are absent.
    std::map<std::string, bool> all;
    for (auto& [k, v] : m_active)
        all[k] = true;
    for (auto& [k, v] : m_defaults)
        all[k] = true;
    std::vector<std::string> out;
    for (auto& [k, v] : all)
        out.push_back(k);
    return out;
}

} // namespace platform::sdk
