/*
 * Simulates an attribution service on top of the shared SandboxContext. Construction restores or
 * creates an installation id in a JSON file in the state directory, and that id and its install
 * time feed the conversion data. InitSdk has to succeed before StartSdk, which queues the first
 * conversion result after the configured latency. The sandbox controls post to the same dispatcher
 * and do not need a start. Queued callbacks hold a plain `this`, so the object must still exist
 * when the dispatcher runs them. Events and ad revenue skip that queue and go straight to the
 * analytics sink.
 */
#include "platform/sdk/SandboxAttribution.h"

#include "platform/data/AtomicFile.h"
#include "platform/log/Log.h"
#include "platform/sdk/AnalyticsSink.h"
#include "platform/sdk/SdkJson.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace platform::sdk
{

namespace
{
std::string InstallFile(const SandboxContext& context)
{
    return context.stateDir + "/sandbox_attribution.json";
}

// UTC, because of gmtime_r. time_t is formatted here to whole seconds, so the ".000" is fixed text
// that only fills the milliseconds place.
std::string NowText()
{
    std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S.000", &tm);
    return buf;
}

} // namespace

SandboxAttribution::SandboxAttribution(SandboxContext& context) : m_context(context)
{
    nlohmann::json install;
    std::string error;
    std::error_code ec;
    // With `ec` a failed lookup returns false instead of throwing, so it is handled like a missing
    // file and leads to a new id below.
    if (std::filesystem::exists(InstallFile(context), ec))
    {
        const std::string* deviceId = nullptr;
        const std::string* installTime = nullptr;
        std::string problem;
        // The order matters: fields are looked up only after the root is known to be an object.
        // Passing the whole chain means deviceId points to a non-empty text.
        if (!ReadJsonFile(InstallFile(context), &install, &error))
            problem = error;
        else if (!install.is_object())
            problem = InstallFile(context) + ": not an install record";
        else if (!(deviceId = StringField(install, "device_id")) || deviceId->empty())
            problem = InstallFile(context) + ": field 'device_id' is not a non-empty text";
        else if (install.contains("install_time") && !(installTime = StringField(install, "install_time")))
            problem = InstallFile(context) + ": field 'install_time' is not a text";
        if (problem.empty())
        {
            m_deviceId = *deviceId;
            // install_time may be absent from the record; such a run uses the current time.
            m_installTime = installTime ? *installTime : NowText();
            m_firstLaunch = false;
        }
        else
            LogWarning(Str("ATTRIBUTION: ", problem, "; this run counts as a new installation"));
    }
    // An empty id covers both a missing file and a rejected one. m_firstLaunch keeps its initial
    // true on this path.
    if (m_deviceId.empty())
    {
        // The service's id shape: install time in milliseconds, '-', 19 digits.
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
        std::string digits;
        // A roll of 0.73 becomes 7.3, then the digit 7. The 19 rolls advance the context's shared
        // generator, so later draws in a run that creates an id come from further along the
        // sequence.
        for (int i = 0; i < 19; ++i)
            digits.push_back(static_cast<char>('0' + static_cast<int>(context.Roll() * 10.0) % 10));
        m_deviceId = Str(ms, "-", digits);
        m_installTime = NowText();
        std::string writeError;
        // A failed write costs only persistence: the id in memory stays in use for this run.
        if (!WriteFileAtomic(
                InstallFile(context),
                nlohmann::json{{"device_id", m_deviceId}, {"install_time", m_installTime}}.dump() + "\n",
                &writeError))
            LogWarning(Str("ATTRIBUTION: ", writeError, "; the next run is a new installation"));
    }
}

void SandboxAttribution::InitSdk(const std::string& devKey, const std::string& appId)
{
    // Rejecting an empty key leaves m_initialized untouched, which is what makes StartSdk refuse.
    // An empty appId is accepted.
    if (devKey.empty())
    {
        LogError("ATTRIBUTION: no dev key; the SDK does not start");
        return;
    }
    m_appId = appId;
    m_initialized = true;
    LogDebug(Str("ATTRIBUTION: initialised for app ", appId.empty() ? "(none)" : appId));
}

void SandboxAttribution::StartSdk()
{
    if (!m_initialized)
    {
        LogWarning("ATTRIBUTION: started before a successful init; nothing happens");
        return;
    }
    if (m_started) return;
    m_started = true;
    // The conversion is read when the callback runs, so SetConversion still takes effect during
    // the latency. The latency itself is fixed here.
    m_context.dispatcher->PostAfter(m_context.config.attribution.latency,
                                    [this] { Deliver(m_context.config.attribution.conversion); });
}

std::string SandboxAttribution::ConversionJson(const std::string& conversion) const
{
    nlohmann::json j;
    // rfind with position 0 is a prefix test, and "paid:" is 5 characters, so "paid:abc" gives the
    // source "abc". Everything else, a bare "paid:" included, counts as organic.
    if (conversion.rfind("paid:", 0) == 0 && conversion.size() > 5)
    {
        j["af_status"] = "Non-organic";
        j["media_source"] = conversion.substr(5);
        j["campaign"] = m_context.config.attribution.campaign;
        j["af_adset"] = "sandbox_adset";
        j["af_ad"] = "sandbox_ad";
    }
    else
    {
        j["af_status"] = "Organic";
        j["af_message"] = "organic install";
    }
    j["is_first_launch"] = m_firstLaunch;
    j["install_time"] = m_installTime;
    return j.dump();
}

void SandboxAttribution::Deliver(const std::string& conversion)
{
    // Offline is checked at delivery, not when the delivery was queued.
    if (m_context.config.offline)
    {
        onConversionDataFail.Emit(std::string("Error connection to server: no network"));
        return;
    }
    onConversionDataSuccess.Emit(ConversionJson(conversion));
}

void SandboxAttribution::DeliverConversionData(const std::string& conversion)
{
    // The text is captured by value because the caller's string may be gone by then. An empty one
    // is resolved to the configured conversion only when the callback runs.
    m_context.dispatcher->Post(
        [this, conversion]
        { Deliver(conversion.empty() ? m_context.config.attribution.conversion : conversion); });
}

void SandboxAttribution::DeliverConversionFailure(const std::string& error)
{
    // Emits directly rather than through Deliver, so the given error arrives whatever the offline
    // setting is.
    m_context.dispatcher->Post([this, error] { onConversionDataFail.Emit(error); });
}

void SandboxAttribution::DeliverAppOpenAttribution(const std::string& json)
{
    m_context.dispatcher->Post([this, json] { onAppOpenAttribution.Emit(json); });
}

void SandboxAttribution::DeliverAppOpenAttributionFailure(const std::string& error)
{
    m_context.dispatcher->Post([this, error] { onAppOpenAttributionFailure.Emit(error); });
}

void SandboxAttribution::SendEvent(const std::string& name, const AttributionValues& values)
{
    // There is no check for a started SDK or for offline, so events are recorded in those states
    // too.
    std::vector<AnalyticsParameter> params;
    for (auto& [key, value] : values)
        params.emplace_back(key, value);
    LogDebug(Str("ATTRIBUTION: event ", name));
    m_context.sink->Add(RecordKind::AttributionEvent, name, std::move(params), m_context.dispatcher->Now());
}

void SandboxAttribution::LogAdRevenue(const AdRevenueData& data,
                                      const AttributionValues& additionalParameters)
{
    // The four fixed parameters come first and the caller's are appended after them; a repeated
    // key is kept as a second entry.
    std::vector<AnalyticsParameter> params{{"monetization_network", data.monetizationNetwork},
                                           {"mediation_network", MediationNetworkName(data.mediationNetwork)},
                                           {"currency", data.currencyIso4217Code},
                                           {"revenue", data.eventRevenue}};
    for (auto& [key, value] : additionalParameters)
        params.emplace_back(key, value);
    m_context.sink->Add(RecordKind::AdRevenue, "ad_revenue", std::move(params), m_context.dispatcher->Now());
}

void SandboxAttribution::Log(const std::string& method, const std::string& text)
{
    // Redaction uses the context's cached secrets, which change only through RefreshSecrets, so it
    // must run after the settings change.
    LogDebug(Str("ATTRIBUTION: ", method, ": ", Redact(text, m_context.Secrets())));
}

} // namespace platform::sdk
