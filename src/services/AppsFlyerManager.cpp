/*
 * Connects the game to the attribution service and turns its conversion data into a stored answer
 * to whether the player is organic. Init sets the service up, connects the four listener methods
 * and then starts it; the answers come back through those listeners. The first conversion data of
 * a run is parsed, the organic decision is saved if none was saved before, the native banner view
 * receives the raw text, and OnInitDone is raised.
 */
#include "services/AppsFlyerManager.h"

#include "ads/NativeBannerController.h"
#include "platform/log/Log.h"
#include "platform/sdk/AttributionSdk.h"
#include "platform/sdk/SdkSystem.h"
#include "platform/store/Stores.h"

#include <map>

using namespace platform;

namespace
{
// Save keys of the decision. A renamed key would read as undecided on existing installations, and
// the decision would be taken again.
constexpr const char* kIsUserOrganic = "AppsFlyerManager_IsUserOrganic";
constexpr const char* kIsCheckedUserOrganic = "AppsFlyerManager_IsCheckedUserOrganic";

bool IsPaidSource(const std::string& source)
{
    for (const char* paid : AppsFlyerManager::kPaidMediaSources)
        if (source == paid) return true;
    return false;
}

// Conversion data carries no credential, but the service's texts are redacted all the same
// before they reach the log.
std::string Safe(const std::string& text)
{
    const sdk::SdkSystem* s = sdk::SdkSystem::Current();
    return s ? sdk::Redact(text, s->Settings().Secrets()) : text;
}
} // namespace

// False means either paid or not yet decided; IsCheckedUserOrganic tells the two apart.
bool AppsFlyerManager::IsUserOrganic()
{
    return Saves().Load<bool>(kIsUserOrganic, false);
}
void AppsFlyerManager::IsUserOrganic(bool value)
{
    Saves().Save<bool>(kIsUserOrganic, value);
}
bool AppsFlyerManager::IsCheckedUserOrganic()
{
    return Saves().Load<bool>(kIsCheckedUserOrganic, false);
}
void AppsFlyerManager::IsCheckedUserOrganic(bool value)
{
    Saves().Save<bool>(kIsCheckedUserOrganic, value);
}

void AppsFlyerManager::OnCreated()
{
    Instance = this;
}

void AppsFlyerManager::OnDestroyed()
{
    m_connections.Clear();
    if (Instance == this) Instance.Reset();
}

void AppsFlyerManager::Init()
{
    sdk::SdkSystem* s = sdk::SdkSystem::Current();
    if (!s)
    {
        LogError("AppsFlyerManager: no attribution service");
        return;
    }
    sdk::AttributionSdk& attribution = s->Attribution();
    // A key set on the component wins over the one from the settings.
    const std::string& key = devKey.empty() ? s->Settings().attributionDevKey : devKey;
    attribution.InitSdk(key, s->Settings().applicationId);
    // A repeated Init runs the SDK calls again but must not connect a second time, or each answer
    // would reach the listeners twice.
    if (m_connections.Empty())
    {
        Handle<AppsFlyerManager> self(this);
        // Builds a callback for a given member function. The inner lambda copies the handle and
        // the member pointer, so it stays valid after Init returns, and it does nothing once the
        // handle is empty.
        auto forward = [self](void (AppsFlyerManager::*handler)(const std::string&))
        {
            return [self, handler](const std::string& text)
            {
                if (AppsFlyerManager* manager = self.Get()) (manager->*handler)(text);
            };
        };
        m_connections.Add(
            attribution.onConversionDataSuccess.Connect(forward(&AppsFlyerManager::onConversionDataSuccess)));
        m_connections.Add(
            attribution.onConversionDataFail.Connect(forward(&AppsFlyerManager::onConversionDataFail)));
        m_connections.Add(
            attribution.onAppOpenAttribution.Connect(forward(&AppsFlyerManager::onAppOpenAttribution)));
        m_connections.Add(attribution.onAppOpenAttributionFailure.Connect(
            forward(&AppsFlyerManager::onAppOpenAttributionFailure)));
    }
    // Started after the listeners are connected, so an answer that comes at once is not missed.
    attribution.StartSdk();
    LogDebug("AFinit");
}

void AppsFlyerManager::onConversionDataSuccess(const std::string& conversionData)
{
    if (_isInit) return;
    // Set before parsing, so the first text counts as this run's answer whatever it holds, and
    // later ones are ignored.
    _isInit = true;
    sdk::SdkSystem* s = sdk::SdkSystem::Current();
    if (s) s->Attribution().Log("onConversionDataSuccess", conversionData);
    std::map<std::string, std::string> data;
    std::string error;
    if (!sdk::ParseAttributionJson(conversionData, &data, &error))
    {
        LogError("AppsFlyerManager: conversion data could not be read: " + error);
        return;
    }
    // Joined in key order, since the map is sorted: "af_status=Non-organic,
    // media_source=applovin_int".
    std::string dump;
    for (const auto& [key, value] : data)
        dump += (dump.empty() ? "" : ", ") + key + "=" + value;
    LogDebug("AppsFlyerManager: conversion data {" + Safe(dump) + "}");
    // Leaves before anything is stored and before OnInitDone, so a later run can still take the
    // decision.
    if (!data.contains("af_status"))
    {
        LogWarning("AppsFlyerManager: conversion data without af_status; the install source stays undecided");
        return;
    }
    if (!IsCheckedUserOrganic())
    {
        auto source = data.find("media_source");
        // A missing media source counts as organic, and so does "Applovin_int", because the
        // comparison with the list is case-sensitive.
        const bool paid = source != data.end() && IsPaidSource(source->second);
        // Both flags are saved in one batch, because the checked flag without its answer would fix
        // the default, paid, for good.
        Saves().Batch(
            [&]
            {
                IsCheckedUserOrganic(true);
                IsUserOrganic(!paid);
            });
    }
    // Either pointer may be null when no native banner exists; the data is then simply not passed
    // on.
    if (NativeBannerController* native = NativeBannerController::I.Get())
        if (NativeBannerAdView* view = native->NativeAdsBannerView()) view->SetConversionData(conversionData);
    // Also raised when the decision dates from an earlier run, so listeners get the signal in each
    // run with usable data.
    OnInitDone.Emit();
}

// Leaves _isInit alone, so conversion data that arrives later in the same run is still handled.
// OnInitDone is not raised here.
void AppsFlyerManager::onConversionDataFail(const std::string& error)
{
    if (sdk::SdkSystem* s = sdk::SdkSystem::Current()) s->Attribution().Log("onConversionDataFail", error);
    LogDebug("onConversionDataFail");
}

void AppsFlyerManager::onAppOpenAttribution(const std::string& attributionData)
{
    if (sdk::SdkSystem* s = sdk::SdkSystem::Current())
        s->Attribution().Log("onAppOpenAttribution", attributionData);
    std::map<std::string, std::string> data;
    std::string error;
    if (!sdk::ParseAttributionJson(attributionData, &data, &error))
        LogDebug("AppsFlyerManager: app-open attribution could not be read: " + error);
}

void AppsFlyerManager::onAppOpenAttributionFailure(const std::string& error)
{
    if (sdk::SdkSystem* s = sdk::SdkSystem::Current())
        s->Attribution().Log("onAppOpenAttributionFailure", error);
}
