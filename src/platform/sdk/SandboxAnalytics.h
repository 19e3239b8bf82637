// The analytics service and its remote configuration as the sandbox runs them.
#pragma once

#include "platform/sdk/AnalyticsSdk.h"
#include "platform/sdk/RemoteConfigSdk.h"
#include "platform/sdk/SandboxConfig.h"

#include <deque>
#include <memory>

namespace platform::sdk
{

class SandboxAnalytics : public AnalyticsSdk
{
public:
    explicit SandboxAnalytics(SandboxContext& context) : m_context(context) {}

    SdkTask<DependencyStatus> CheckAndFixDependenciesAsync() override;
    AnalyticsApp* DefaultInstance() override;

    void LogEvent(const std::string& name) override { LogEvent(name, std::vector<AnalyticsParameter>{}); }
    void LogEvent(const std::string& name, const std::string& parameterName,
                  const std::string& value) override
    {
        LogEvent(name, std::vector<AnalyticsParameter>{{parameterName, value}});
    }
    void LogEvent(const std::string& name, const std::string& parameterName, double value) override
    {
        LogEvent(name, std::vector<AnalyticsParameter>{{parameterName, value}});
    }
    void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) override;
    void SetUserProperty(const std::string& name, const std::string& value) override;

    // --- sandbox controls: the next `count` checks report a missing dependency.
    void SetDependencyFailures(int count)
    {
        m_context.config.analytics.dependencyFailures = count;
        m_checks = 0;
    }
    int ChecksStarted() const { return m_checks; }

    static bool IsValidEventName(const std::string& name);
    static bool IsValidParameterName(const std::string& name);
    static bool IsValidUserPropertyName(const std::string& name);

private:
    SandboxContext& m_context;
    int m_checks = 0;
    bool m_available = false;
    std::unique_ptr<AnalyticsApp> m_app;
};

class SandboxRemoteConfig : public RemoteConfigSdk
{
public:
    explicit SandboxRemoteConfig(SandboxContext& context) : m_context(context) {}

    SdkTask<> SetDefaultsAsync(const std::map<std::string, ConfigDefault>& defaults) override;
    SdkTask<> FetchAsync(std::chrono::seconds cacheExpiration) override;
    SdkTask<bool> ActivateAsync() override;
    ConfigInfo Info() const override { return m_info; }
    ConfigValue GetValue(const std::string& key) const override;
    std::vector<std::string> Keys() const override;

    // --- sandbox controls
    // The next fetch ends this way (scripts queue up, one per fetch); throttled takes the seconds
    // until the throttle ends.
    void ScriptNextFetch(FetchOutcome outcome, double throttleSeconds = 3600.0);
    // Every later fetch that no script covers ends this way.
    void SetFetchOutcome(FetchOutcome outcome) { m_context.config.remoteConfig.outcome = outcome; }
    // Replaces what the server holds (name -> value).
    void SetServerValues(const nlohmann::json& values);
    int FetchCount() const { return m_fetches; }

    // The value's text as the server keeps it: strings as they are, everything else as JSON.
    static std::string ValueText(const nlohmann::json& value);

private:
    struct Script
    {
        FetchOutcome outcome;
        double throttleSeconds;
    };
    // What the server would answer now: the --remote-config file or the config's values, under the
    // sandbox unit ids. False with a reason when the file cannot be served.
    bool ServerValues(std::map<std::string, std::string>* out, std::string* error) const;
    void EndFetch(SdkTask<> task, FetchOutcome outcome, double throttleSeconds);

    SandboxContext& m_context;
    std::map<std::string, std::string> m_defaults;
    std::map<std::string, std::string> m_fetched;
    std::map<std::string, std::string> m_active;
    bool m_hasFetched = false;
    bool m_fetchedNew = false; // fetched values not activated yet
    bool m_fetchOpen = false;
    double m_lastFetchReal = -1e300;
    ConfigInfo m_info;
    std::deque<Script> m_scripts;
    std::optional<nlohmann::json> m_serverOverride;
    int m_fetches = 0;
};

} // namespace platform::sdk
