// The secondary ad network's SDK as its test mode behaves: consent, start-up, interstitial and
// rewarded ad objects with fill, latency and failures from the sandbox config.
#pragma once

#include "platform/sdk/SandboxConfig.h"
#include "platform/sdk/SecondaryAdSdk.h"

#include <map>
#include <optional>
#include <vector>

namespace platform::sdk
{

class SandboxSecondaryAds : public SecondaryAdSdk
{
public:
    // Ads expire this long after they loaded, as the network's do.
    static constexpr double kAdLifetime = 3600.0;
    static constexpr double kAppOpenLifetime = 4.0 * 3600.0;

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
    void LoadAppOpen(const std::string& adUnitId, const AdRequest& request, AppOpenLoaded onLoaded) override;
    std::shared_ptr<SecondaryBannerView> CreateBannerView(const std::string& adUnitId, BannerSize size,
                                                          BannerPosition position) override;
    int FullWidthPoints() const override;
    void LoadNativeAd(const std::string& adUnitId, const AdRequest& request, NativeLoaded onLoaded) override;

    // --- sandbox controls (tests and tools)
    void ForceNextLoad(bool fills) { m_forcedLoad = fills; }
    void FailNextDisplay() { m_failNextDisplay = true; }
    void SetFill(double fill) { m_context.config.secondary.fill = fill; }
    void SetLatency(double seconds) { m_context.config.secondary.latency = seconds; }
    AdNetworkBehaviour& Behaviour() { return m_context.config.secondary; }
    ConsentBehaviour& Consent() { return m_context.config.consent; }
    bool RaisesEventsOnMainThread() const { return m_mainThreadEvents; }
    // Requests made so far, oldest first, by kind ("interstitial", "rewarded", "app_open", "banner",
    // "native"), with the unit id.
    struct RequestRecord
    {
        std::string kind;
        std::string adUnitId;
        AdRequest request;
    };
    const std::vector<RequestRecord>& Requests() const { return m_requests; }
    size_t RequestCount(const std::string& kind) const;
    // Banner views created and not destroyed (weakly held: the game owns them).
    std::vector<std::shared_ptr<SecondaryBannerView>> LiveBannerViews() const;
    // The next load of the kind ("interstitial", ...) fills or not, whatever the fill rates.
    void ForceNextLoadOf(const std::string& kind, bool fills) { m_forcedKinds[kind] = fills; }

    // Used by the ad objects.
    SandboxContext& Context() { return m_context; }
    bool ConsumeDisplayFailure();

private:
    template <class AdType, class Callback>
    void LoadAd(const std::string& adUnitId, const AdRequest& request, Callback onLoaded, int kind);
    std::optional<LoadAdError> LoadOutcome(const std::string& adUnitId, const std::string& kind,
                                           const AdFormatBehaviour& format);
    ResponseInfo MakeResponse(const std::string& network, const std::string& kind);
    std::string PickNetwork();

public:
    // Used by the banner views: the outcome of one (re)load.
    std::optional<LoadAdError> ViewLoadOutcome(const std::string& adUnitId)
    {
        return LoadOutcome(adUnitId, "banner", m_context.config.secondary.banner);
    }
    ResponseInfo ViewResponse(std::string* network)
    {
        *network = PickNetwork();
        return MakeResponse(*network, "banner");
    }

private:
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
    std::vector<RequestRecord> m_requests;
    std::map<std::string, bool> m_forcedKinds;
    std::vector<std::weak_ptr<SecondaryBannerView>> m_bannerViews;
    int m_viewCount = 0;
};

} // namespace platform::sdk
