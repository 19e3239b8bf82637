// The analytics service: its start-up check, events with ordered parameters, user properties.
#pragma once

#include "platform/sdk/SdkTask.h"

#include <string>
#include <variant>
#include <vector>

namespace platform::sdk
{

// A parameter value: text or floating point.
using AnalyticsValue = std::variant<std::string, double>;

struct AnalyticsParameter
{
    std::string name;
    AnalyticsValue value;

    AnalyticsParameter(std::string n, std::string v) : name(std::move(n)), value(std::move(v)) {}
    AnalyticsParameter(std::string n, const char* v) : name(std::move(n)), value(std::string(v)) {}
    AnalyticsParameter(std::string n, double v) : name(std::move(n)), value(v) {}
    AnalyticsParameter(std::string n, float v) : name(std::move(n)), value(static_cast<double>(v)) {}
    AnalyticsParameter(std::string n, int v) : name(std::move(n)), value(static_cast<double>(v)) {}
    AnalyticsParameter(std::string n, long v) : name(std::move(n)), value(static_cast<double>(v)) {}
    AnalyticsParameter(std::string n, long long v) : name(std::move(n)), value(static_cast<double>(v)) {}
};

// The answer of the platform dependency check.
enum class DependencyStatus
{
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavilableMissing,
    UnavailablePermission,
    UnavailableUpdaterequired,
    UnavailableUpdating,
    UnavailableOther,
};

const char* DependencyStatusName(DependencyStatus status);

// The service's app object; it exists once the dependencies are available.
class AnalyticsApp
{
public:
    virtual ~AnalyticsApp() = default;
    virtual const std::string& Name() const = 0;
};

// Names the service defines for its standard parameters.
namespace analytics_param
{
inline constexpr const char* kValue = "value";
inline constexpr const char* kCurrency = "currency";
inline constexpr const char* kLevel = "level";
} // namespace analytics_param

// Events are taken at any time, also before the service is ready. Names follow the service's rules
// (a letter, then letters, digits and '_', at most 40 characters, no reserved prefix "firebase_",
// "google_" or "ga_"): an event with a bad name is dropped with a warning, parameters beyond 25 are
// dropped, text values are cut at 100 characters. User property names have at most 24 characters and
// values at most 36; a longer value drops the property.
class AnalyticsSdk
{
public:
    virtual ~AnalyticsSdk() = default;

    // Checks and, where it can, fixes the platform dependencies; the task's result is the status.
    virtual SdkTask<DependencyStatus> CheckAndFixDependenciesAsync() = 0;
    // Null until a dependency check has answered Available.
    virtual AnalyticsApp* DefaultInstance() = 0;

    virtual void LogEvent(const std::string& name) = 0;
    virtual void LogEvent(const std::string& name, const std::string& parameterName,
                          const std::string& value) = 0;
    virtual void LogEvent(const std::string& name, const std::string& parameterName, double value) = 0;
    virtual void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) = 0;
    virtual void SetUserProperty(const std::string& name, const std::string& value) = 0;
};

} // namespace platform::sdk
