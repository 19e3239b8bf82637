// Starts the attribution service once the mediation SDK is up and decides, once per installation,
// whether the player came organically or from a paid campaign.
#pragma once

#include "platform/object/Component.h"
#include "platform/sdk/SdkEvent.h"
#include "services/ServiceConnections.h"

#include <string>

class AppsFlyerManager : public platform::Component
{
public:
    static inline platform::Handle<AppsFlyerManager> Instance;
    // Raised after conversion data was handled.
    static inline platform::sdk::SdkEvent<> OnInitDone;

    // Media sources that count as paid (exact, case-sensitive); any other counts as organic.
    static constexpr const char* kPaidMediaSources[] = {
        "mintegral_int",  "googleadwords_int", "applovin_int", "unityads_int",
        "ironsource_int", "tiktokglobal_int",  "Facebook Ads"};

    // Editor-set credential override; leave empty: Init takes the attribution key from the SDK
    // settings, so no key is ever written into the scene.
    std::string devKey;
    std::string appID;    // not used: the application id comes from the SDK settings
    bool _isInit = false; // conversion data already handled in this run

    // Stored "AppsFlyerManager_IsUserOrganic" (default false: paid until attribution says otherwise).
    static bool IsUserOrganic();
    static void IsUserOrganic(bool value);
    // Stored "AppsFlyerManager_IsCheckedUserOrganic": the decision has been taken.
    static bool IsCheckedUserOrganic();
    static void IsCheckedUserOrganic(bool value);

    // Called by AdsManager when the mediation SDK reports that it is initialised.
    void Init();

    // The conversion listener (the texts are the service's JSON).
    void onConversionDataSuccess(const std::string& conversionData);
    void onConversionDataFail(const std::string& error);
    void onAppOpenAttribution(const std::string& attributionData);
    void onAppOpenAttributionFailure(const std::string& error);

protected:
    void OnCreated() override;
    void OnDestroyed() override;

private:
    ServiceConnections m_connections;
};
