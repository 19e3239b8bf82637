// The secondary network's interstitial and rewarded ads, used as backfill when the mediation ad is
// not ready; it also starts the app-open loading and owns the collapsible banner cycle.
#pragma once

#include "platform/core/Object.h"
#include "platform/object/Component.h"
#include "platform/routine/Routine.h"
#include "platform/sdk/SecondaryAdSdk.h"
#include "services/ServiceConnections.h"

#include <functional>
#include <memory>
#include <string>

class AdmobBannerLoader;

class AdmobManager : public platform::Component
{
public:
    static inline platform::Handle<AdmobManager> Instance;
    static constexpr float kCollapsibleShowTime = 6.0f; // s of game time a loaded collapsible banner stays

    platform::Handle<AdmobBannerLoader> _bannerCollapsible; // editor-set
    std::string InterstitialAdUnitId;                       // INTER_IMAGE_AD_UNIT_ID, read at start
    std::string RewardedAdUnitId;                           // the build's constant (a sandbox setting)
    std::shared_ptr<platform::sdk::SecondaryInterstitialAd> _interstitialAd;
    std::shared_ptr<platform::sdk::SecondaryRewardedAd> _rewardedAd;
    std::function<void()> _callBackCloseInters;
    bool _isInitialized = false;
    bool _isBannerShowing = false;
    bool _isCollapsibleShow = false;

    // Once, when the secondary SDK reports its start-up complete.
    void Init();
    // callBackClose runs exactly once: when the ad closes or fails to open, or at once when none
    // can be shown.
    void ShowInterstitial(std::function<void()> callBackClose);
    // callBack runs only when the reward is granted.
    void ShowRewarded(std::function<void()> callBack);
    bool IsCanShowInterstitial() const;
    void LoadInterstitial();
    void LoadRewarded();
    void DestroyInterstitial();
    void DestroyRewarded();

    // The collapsible banner cycle (offered, not wired to any screen).
    void ShowBanner();
    void HideBanner();
    void ReloadBanner();

protected:
    void OnCreated() override;
    void OnStarted() override;
    void OnDestroyed() override;

private:
    void RegisterInterstitialHandlers();
    void RegisterRewardedHandlers();
    platform::Routine RefreshBanner();
    platform::Routine CollapsibleShowTime();
    void StopBannerRoutines();

    ServiceConnections m_interConnections;
    ServiceConnections m_rewardConnections;
    platform::RoutineId m_refresh = 0;
    platform::RoutineId m_showTime = 0;
};
