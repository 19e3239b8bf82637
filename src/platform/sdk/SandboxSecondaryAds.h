// The secondary ad network's SDK as its test mode behaves: consent, start-up, interstitial and
// rewarded ad objects with fill, latency and failures from the sandbox config.
#pragma once

#include "platform/sdk/SandboxConfig.h"
#include "platform/sdk/SecondaryAdSdk.h"

#include <optional>

namespace platform::sdk
{

class SandboxSecondaryAds : public SecondaryAdSdk
{
public:
    // Ads expire this long after they loaded, as the network's do.
    static constexpr double kAdLifetime = 3600.0;

    explicit SandboxSecondaryAds(SandboxContext& context);

    void SetRaiseAdEventsOnMainThread(bool on) override { m_mainThreadEvents = on; }
    void SetIosAppPauseOnBackground(bool on) override { m_iosPause = on; }
    void Initialize(std::function<void(const InitializationStatus&)> onComplete) override;
    bool IsInitialized() const override { return m_initialized; }

    void RequestConsentInfoUpdate(const ConsentRequestParameters& parameters,
                                  std::function<void(const std::optional<FormError>&)> onDone) override;
    bool CanRequestAds() const override;
    ConsentStatus GetConsentStatus() const override { return m_consent; }
    void
    LoadAndShowConsentFormIfRequired(std::function<void(const std::optional<FormError>&)> onDone) override;
    void ResetConsent() override;

    void LoadInterstitial(const std::string& adUnitId, const AdRequest& request,
                          InterstitialLoaded onLoaded) override;
    void LoadRewarded(const std::string& adUnitId, const AdRequest& request,
                      RewardedLoaded onLoaded) override;

    // --- sandbox controls (tests and tools)
    void ForceNextLoad(bool fills) { m_forcedLoad = fills; }
    void FailNextDisplay() { m_failNextDisplay = true; }
    void SetFill(double fill) { m_context.config.secondary.fill = fill; }
    void SetLatency(double seconds) { m_context.config.secondary.latency = seconds; }
    AdNetworkBehaviour& Behaviour() { return m_context.config.secondary; }
    ConsentBehaviour& Consent() { return m_context.config.consent; }
    bool RaisesEventsOnMainThread() const { return m_mainThreadEvents; }

    // Used by the ad objects.
    SandboxContext& Context() { return m_context; }
    bool ConsumeDisplayFailure();

private:
    template <class AdType, class Callback>
    void LoadAd(const std::string& adUnitId, Callback onLoaded, bool rewarded);
    std::optional<LoadAdError> LoadOutcome(const std::string& adUnitId);
    void StoreConsent();

    SandboxContext& m_context;
    bool m_mainThreadEvents = false;
    bool m_iosPause = false;
    bool m_initialized = false;
    ConsentStatus m_consent = ConsentStatus::Unknown;
    ConsentStatus m_storedConsent = ConsentStatus::Unknown; // the answer kept from an earlier run
    std::optional<bool> m_forcedLoad;
    bool m_failNextDisplay = false;
    int m_responseCount = 0;
};

} // namespace platform::sdk
