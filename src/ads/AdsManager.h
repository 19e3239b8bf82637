// The game's one ad service: starts the mediation SDK, shows interstitials under the remote
// switches and the capping clock, shows rewarded ads, retries failed loads with a back-off, falls
// back to the secondary network, reports every paid impression and holds the remove-ads flag.
#pragma once

#include "platform/core/Object.h"
#include "platform/math/Math.h"
#include "platform/object/Component.h"
#include "platform/routine/Routine.h"
#include "platform/sdk/MediationSdk.h"
#include "services/ServiceConnections.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace platform
{
class GameObject;
}

// Formats started with the SDK (a bit set).
enum class TypeAds : std::int32_t
{
    Banner = 1,
    Inters = 2,
    Rewarded = 4,
    Mrec = 8,
};
constexpr TypeAds operator|(TypeAds a, TypeAds b)
{
    return static_cast<TypeAds>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}
constexpr bool HasTypeAds(TypeAds set, TypeAds flag)
{
    return (static_cast<std::int32_t>(set) & static_cast<std::int32_t>(flag)) != 0;
}

class AdsManager : public platform::Component
{
public:
    static inline platform::Handle<AdsManager> Instance;

    static constexpr const char* kIsRemoveAds = "IsRemoveAds";
    static constexpr const char* kCountOpenGame = "CountOpenGame";
    // Settings-store key the rating prompt sets the first time it is called (true when not 0).
    static constexpr const char* kRateManagerIsCallShowRate = "RateManager_IsCallShowRate";

    // --- editor-set
    TypeAds _typeAds = TypeAds::Inters | TypeAds::Rewarded | TypeAds::Banner | TypeAds::Mrec;
    platform::Handle<platform::GameObject> _panelIntersFake;
    platform::Handle<platform::GameObject> _btnCloseMrecFake;
    float _timeDelayShowBtnCloseIntersFake = 5.0f; // s of real time
    bool _isShowMRECWhenIntersFailed = false;
    bool _isUseAdmobIntersBackFill = false;
    bool _isUseAdmobRewardBackFill = false;
    bool _isShowBannerOnLoad = false;
    platform::sdk::AdViewPosition _defaultBannerPosition = platform::sdk::AdViewPosition::BottomCenter;
    platform::sdk::AdViewPosition _defaultMRECPosition = platform::sdk::AdViewPosition::Centered;

    // --- run state
    std::function<void()> _callBackInters; // continuation of the interstitial on screen
    std::function<void()> _callBackReward; // reward continuation of the last rewarded ad shown
    int _interstitialRetryAttempt = 0;     // consecutive load failures; 0 after a load
    int _rewardedRetryAttempt = 0;
    // The capping clock: unscaled engine time of the last full-screen ad close.
    double _timeCloseAds = -999.0;
    // False while a mediation interstitial or rewarded ad is requested or on screen.
    bool _isCanShowAOAWhenBackToGame = true;
    bool _isMrecLoaded = false; // set when the mediation MREC reports a load; never reset
    bool IsMrecShow = false;    // shown through ShowMRec and not hidden since
    // App-open clocks on the wall clock (UTC): the last trip to the background, the last close.
    std::chrono::system_clock::time_point _timeStartPause{};
    std::chrono::system_clock::time_point TimeCloseAOA{};
    std::string _intersPlacement;
    std::string _rewardPlacement;
    platform::Vec2 _screenSize; // safe area in pixels, taken when created

    // actionDone runs exactly once: at once when no ad is shown, else when the ad closes or fails
    // to display. ignoreCapping skips the capping clock only.
    void ShowInterstitial(std::function<void()> actionDone, const std::string& placement = {},
                          bool ignoreCapping = false);
    // callBack runs only when the reward is earned; never on an early close, a failure, or when
    // no ad can be shown.
    void ShowRewarded(std::function<void()> callBack, const std::string& placement = {});

    bool IsRemoveAds() const;
    void RemoveAds();
    void ResetRemoveAds();
    bool IsCanShowAOA() const;
    // Not first time: dropped unless open_ad_capping_time has passed since TimeCloseAOA.
    void ShowAOA(bool isFirstTime);
    int m_showAOACalls = 0; // ShowAOA calls this run

    // Starts the mediation SDK (the ad consent controller calls it once).
    void Init();
    void TryToReInit();
    bool CheckInternet() const;
    // The phone's short toast with msg, drawn above everything for two seconds.
    void ShowMessage(const std::string& msg);

    void LoadInterstitial();
    void LoadRewardedAd();
    void CloseIntersFake_OnClick();

    // Banner and MREC: the banner the player sees is the native banner overlay.
    void ShowBanner();
    void HideBanner();
    void ShowBanner(platform::sdk::AdViewPosition viewPosition);
    void ShowMRec();
    // Moves the MREC to a position in pixels from the safe area's top-left corner, then shows it.
    void ShowMRec(platform::Vec2 pixelPosition);
    // Centred over the banner: its top at 85 % of the height the MREC leaves free.
    void ShowMRecBottomCenterOnBanner();
    void HideMRec();
    void ShowMRec(platform::sdk::AdViewPosition viewPosition);
    platform::Vec2 GetMRecPixelSize() const;
    platform::Vec2 GetMRecScreenSize() const;
    void LoadMREC();
    std::string MrecAdUnitId() const;

    void OnAdRevenuePaidEvent(const std::string& adUnitId, const platform::sdk::AdInfo& impressionData);

protected:
    void OnCreated() override;
    void OnStarted() override;
    void OnDestroyed() override;
    void OnAppPause(bool paused) override;

private:
    void OnSdkInitialized();
    // After a fetch: a format whose remote unit id changed is made again under the new id.
    void RecreateChangedFormats();
    void RegisterInterstitialEvents();
    void RegisterRewardedEvents();
    void RegisterMrecEvents();
    void CreateBanner();
    void ShowIntersFake();
    platform::Routine ShowBtnCloseIntersFake();
    // Sends the attribution event "af_" + name and the analytics ad event name.
    void SendAdEvent(const std::string& name, const std::string& placement);

    ServiceConnections m_connections;
    bool m_sdkEventsRegistered = false;
    std::string m_mrecUnitId; // the id the MREC was created under; empty before
};
