// The one facade through which the game sends analytics events and user properties; on each
// ready event of the service it sets the player's user properties.
#pragma once

#include "platform/object/Component.h"
#include "platform/sdk/SecondaryAdSdk.h"
#include "services/ServiceConnections.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

// Standard event names.
struct AnalyticsEvent
{
    static constexpr const char* LEVEL_START = "level_start";
    static constexpr const char* LEVEL_COMPLETE = "level_complete";
    static constexpr const char* LEVEL_FAIL = "level_fail";
    static constexpr const char* EARN_VIRTUAL_CURRENCY = "earn_virtual_currency";
    static constexpr const char* SPEND_VIRTUAL_CURRENCY = "spend_virtual_currency";
};

// A revenue as the attribution service takes it in text parameters: the shortest decimal that
// reads back to the same value ("0.012").
std::string RevenueText(double value);

// Every operation catches the service's errors, writes them to the error log and returns.
class AnalyticsManager : public platform::Component
{
public:
    using TimePoint = std::chrono::system_clock::time_point;

    static inline platform::Handle<AnalyticsManager> Instance;

    void LogLevelStartEvent(int level);
    void LogLevelStartNoParamEvent();
    void LogLevelCompleteEvent(int level);
    void LogLevelCompleteNoParamEvent();
    void LogLevelFailEvent(int level, int failCount);
    void LogLevelFailNoParamEvent();
    void LogEarnVirtualCurrencyEvent(const std::string& virtualCurrencyName, const std::string& value,
                                     const std::string& source);
    void LogSpendVirtualCurrencyEvent(const std::string& virtualCurrencyName, const std::string& value,
                                      const std::string& item_name);
    void LogEventCheckPoint(const std::string& checkPoint);
    void LogEvent(const std::string& eventName);
    void LogEvent(const std::string& eventName, const std::string& paramNam, const std::string& paramValue);
    // Named placement: "placement" then "error"; no placement and no error: an empty "placement"
    // alone; no placement with an error: no parameters.
    void LogAdsEvent(const std::string& eventName, const std::string& placement, const std::string& error);
    void LogAdRevenue(const std::string& adFormat, double value);
    // A paid event of the secondary network; nothing is sent without response information or
    // without a loaded adapter.
    void LogAdImpressionAdmob(const std::string& adFormat, const platform::sdk::AdValue& adValue,
                              const std::optional<platform::sdk::ResponseInfo>& responseInfo);
    void SetUserproperties(const std::string& nameP, const std::string& valP);

    // The ready handler: "level", "retent_type" and "days_played" from the stored play dates.
    void OnFirebaseInitDone();

protected:
    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    ServiceConnections m_connections;
};
