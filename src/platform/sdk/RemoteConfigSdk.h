// The analytics service's remote configuration: defaults, fetch, activate, typed values.
#pragma once

#include "platform/sdk/SdkTask.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform::sdk
{

enum class ValueSource
{
    StaticValue,  // neither fetched nor defaulted: empty text
    DefaultValue, // from SetDefaultsAsync
    RemoteValue,  // fetched and activated
};

// One value as the service holds it (text), with the service's conversions.
class ConfigValue
{
public:
    ConfigValue() = default;
    ConfigValue(std::string text, ValueSource source) : m_text(std::move(text)), m_source(source) {}

    // "1", "true", "t", "yes", "y", "on" are true; "0", "false", "f", "no", "n", "off" and "" are
    // false (any case); other texts convert to nothing.
    std::optional<bool> TryBooleanValue() const;
    // A whole decimal number (sign allowed, surrounding blanks ignored) within 64 bits.
    std::optional<std::int64_t> TryLongValue() const;
    // A decimal number in the "C" locale (exponent allowed); "nan" and "inf" are refused.
    std::optional<double> TryDoubleValue() const;

    // The conversions as the service's value type has them; a text that does not convert gives
    // false / 0 and a warning naming the text.
    bool BooleanValue() const;
    std::int64_t LongValue() const;
    double DoubleValue() const;
    const std::string& StringValue() const { return m_text; }
    ValueSource Source() const { return m_source; }

private:
    std::string m_text;
    ValueSource m_source = ValueSource::StaticValue;
};

enum class LastFetchStatus
{
    Success,
    Failure,
    Pending, // no fetch has finished yet, or the last one is still open
};

enum class FetchFailureReason
{
    Unknown, // no failure
    Invalid,
    Throttled,
    Error,
};

using SystemTime = std::chrono::system_clock::time_point;

struct ConfigInfo
{
    LastFetchStatus lastFetchStatus = LastFetchStatus::Pending;
    FetchFailureReason lastFetchFailureReason = FetchFailureReason::Unknown;
    SystemTime fetchTime{};        // time of the last successful fetch (the epoch before any)
    SystemTime throttledEndTime{}; // no fetch reaches the server before this
};

// "YYYY-MM-DD HH:MM:SS" in UTC, for log lines.
std::string FormatUtc(SystemTime time);

// A default value as the game hands it over; it is kept as text like every other value.
using ConfigDefault = std::variant<bool, double, std::int64_t, std::string>;

// Fetch outcomes as the service reports them:
//   success    task completed;  info Success, fetchTime = now
//   throttled  task faulted;    info Failure / Throttled, throttledEndTime in the future
//   error      task faulted;    info Failure / Error (also every fetch while offline)
//   invalid    task faulted;    info Failure / Invalid
//   pending    task cancelled;  info Pending
// A fetch whose cached values are younger than cacheExpiration completes successfully without
// reaching the server. Tasks continue on the main thread (SdkTask).
class RemoteConfigSdk
{
public:
    virtual ~RemoteConfigSdk() = default;

    // Takes effect at once; the task completes at the next update.
    virtual SdkTask<> SetDefaultsAsync(const std::map<std::string, ConfigDefault>& defaults) = 0;
    virtual SdkTask<> FetchAsync(std::chrono::seconds cacheExpiration) = 0;
    // Makes the last fetched values the active ones at once (reads right after the call already see
    // them); the task's result tells whether anything was copied.
    virtual SdkTask<bool> ActivateAsync() = 0;
    virtual ConfigInfo Info() const = 0;

    // Active value, else default, else the static empty value.
    virtual ConfigValue GetValue(const std::string& key) const = 0;
    virtual std::vector<std::string> Keys() const = 0;
};

} // namespace platform::sdk
