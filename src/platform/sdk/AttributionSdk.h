// The attribution service: start-up, the device id, conversion data and app-open attribution,
// in-app events and ad revenue.
#pragma once

#include "platform/sdk/SdkEvent.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace platform::sdk
{

using AttributionValues = std::vector<std::pair<std::string, std::string>>; // ordered

enum class MediationNetwork
{
    GoogleAdMob,
    IronSource,
    ApplovinMax,
    Fyber,
    Appodeal,
    Admost,
    Topon,
    Tradplus,
    Yandex,
    ChartBoost,
    Unity,
    Custom,
    DirectMonetization,
};

const char* MediationNetworkName(MediationNetwork network);

struct AdRevenueData
{
    std::string monetizationNetwork;
    MediationNetwork mediationNetwork = MediationNetwork::ApplovinMax;
    std::string currencyIso4217Code = "USD";
    double eventRevenue = 0.0;
};

// The conversion listener's four callbacks are events here; their texts are the service's JSON.
// Connect them before StartSdk: the conversion data comes once per start, some time after it (or
// the failure, without network).
class AttributionSdk
{
public:
    virtual ~AttributionSdk() = default;

    virtual void InitSdk(const std::string& devKey, const std::string& appId) = 0;
    virtual void StartSdk() = 0;
    virtual bool IsStarted() const = 0;
    // The installation's id, stable across runs; available before InitSdk.
    virtual std::string GetAppsFlyerId() const = 0;

    virtual void SendEvent(const std::string& name, const AttributionValues& values = {}) = 0;
    virtual void LogAdRevenue(const AdRevenueData& data, const AttributionValues& additionalParameters) = 0;
    // The service's own logger (a debug line).
    virtual void Log(const std::string& method, const std::string& text) = 0;

    SdkEvent<const std::string&> onConversionDataSuccess;
    SdkEvent<const std::string&> onConversionDataFail;
    SdkEvent<const std::string&> onAppOpenAttribution;
    SdkEvent<const std::string&> onAppOpenAttributionFailure;
};

// The service's callback-text parser: a JSON object to a map of texts. Text values are kept as they
// are, numbers and booleans as their JSON text, nested values as JSON text; null values are left
// out. False (error set) on bad JSON, a non-object, or nesting deeper than 64.
bool ParseAttributionJson(const std::string& text, std::map<std::string, std::string>* out,
                          std::string* error);

} // namespace platform::sdk
