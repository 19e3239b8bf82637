// The attribution service as the sandbox runs it: an installation id kept across runs, conversion
// data from the config (organic or paid), events and ad revenue into the analytics sink.
#pragma once

#include "platform/sdk/AttributionSdk.h"
#include "platform/sdk/SandboxConfig.h"

namespace platform::sdk
{

class SandboxAttribution : public AttributionSdk
{
public:
    explicit SandboxAttribution(SandboxContext& context);

    void InitSdk(const std::string& devKey, const std::string& appId) override;
    void StartSdk() override;
    bool IsStarted() const override { return m_started; }
    std::string GetAppsFlyerId() const override { return m_deviceId; }

    void SendEvent(const std::string& name, const AttributionValues& values) override;
    void LogAdRevenue(const AdRevenueData& data, const AttributionValues& additionalParameters) override;
    void Log(const std::string& method, const std::string& text) override;

    // --- sandbox controls; every delivery comes at the next update.
    // Delivers conversion data again: "organic" or "paid:<media_source>" (empty: the configured one).
    void DeliverConversionData(const std::string& conversion = {});
    void DeliverConversionFailure(const std::string& error);
    void DeliverAppOpenAttribution(const std::string& json);
    void DeliverAppOpenAttributionFailure(const std::string& error);
    void SetConversion(const std::string& conversion)
    {
        m_context.config.attribution.conversion = conversion;
    }
    // The conversion data text for a conversion kind, as the service would send it.
    std::string ConversionJson(const std::string& conversion) const;
    bool IsFirstLaunch() const { return m_firstLaunch; }
    const std::string& AppId() const { return m_appId; }

private:
    void Deliver(const std::string& conversion);

    SandboxContext& m_context;
    std::string m_deviceId;
    std::string m_installTime;
    std::string m_appId;
    bool m_firstLaunch = true;
    bool m_initialized = false;
    bool m_started = false;
};

} // namespace platform::sdk
