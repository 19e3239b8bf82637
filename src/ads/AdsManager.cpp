/*
 * Decides when ads may show and drives their load, show and reload cycle through the mediation
 * SDK, with a secondary network as backfill. Init() starts the SDK, whose completion event leads
 * to OnSdkInitialized(), where handlers are connected and first loads are made. A show request
 * passes its switches and caps, stores its callback and hands over to the SDK; the event handlers
 * later run that callback and queue the next load. The formats share _timeCloseAds, the clock for
 * interstitial capping, and _isCanShowAOAWhenBackToGame, which holds back app-open ads while a
 * full-screen ad is up.
 */
#include "ads/AdsManager.h"

#include "ads/AdmobAOAManager.h"
#include "ads/AdmobManager.h"
#include "ads/NativeBannerController.h"
#include "platform/core/Singleton.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/sdk/SdkSystem.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "platform/time/WallClock.h"
#include "platform/ui/Toast.h"
#include "services/AnalyticsManager.h"
#include "services/AppsFlyerManager.h"
#include "services/RemoteConfigControl.h"
#include "state/GlobalConfig.h"
#include "ui/PanelLoading.h"

#include <algorithm>
#include <cmath>

using namespace platform;
using platform::sdk::AdError;
using platform::sdk::AdInfo;
using platform::sdk::AdViewPosition;

namespace
{
sdk::SdkSystem* Sdk()
{
    return sdk::SdkSystem::Current();
}

// Delays of the load retries: 2, 4, 8, 16, 32, then 64 s for as long as loads keep failing.
float RetryDelay(int attempt)
{
    // The failure handlers raise the counter before calling this, so the first failure gives 2^1 =
    // 2 s. The exponent is held at 6: attempt 9 still gives 64 s.
    return static_cast<float>(std::pow(2.0, std::min(6, attempt)));
}

constexpr float kReloadDelay = 0.5f;     // s after an ad closed or failed to display
constexpr float kViewCreateDelay = 0.5f; // s after the SDK is up, for rewarded, banner and MREC

// Callers may pass no callback, and invoking an empty std::function throws std::bad_function_call.
void Call(const std::function<void()>& fn)
{
    if (fn) fn();
}
} // namespace

// --- start-up

void AdsManager::OnCreated()
{
    Instance = this;
    sdk::SdkSystem* s = Sdk();
    if (!s)
    {
        LogError("AdsManager: no ad mediation SDK");
        return;
    }
    // The callbacks hold a handle and resolve it on each call, so an event that arrives after this
    // object is gone does nothing.
    Handle<AdsManager> self(this);
    m_connections.Add(s->Mediation().onSdkInitialized.Connect(
        [self](const sdk::SdkConfiguration&)
        {
            if (AdsManager* ads = self.Get()) ads->OnSdkInitialized();
        }));
    m_connections.Add(RemoteConfigControl::OnFetchDone.Connect(
        [self]
        {
            if (AdsManager* ads = self.Get()) ads->RecreateChangedFormats();
        }));
    // User id and key are set here because Init() passes no parameters of its own.
    s->Mediation().SetUserId(s->Attribution().GetAppsFlyerId());
    s->Mediation().SetSdkKey(s->Settings().mediationSdkKey);
    _screenSize = s->Mediation().SafeAreaPixels();
}

void AdsManager::OnStarted()
{
    // Far enough in the past that the first interstitial is not held back: with a cap of 60 s the
    // test at 5 s is 5 >= -939. Caps up to 999 s pass from launch.
    _timeCloseAds = -999.0;
    int opened = Saves().Load<int>(kCountOpenGame, 0);
    if (opened < 0)
    {
        LogWarning(Str("Stored ", kCountOpenGame, " ", opened, " is not a sane count; counting from 0"));
        opened = 0;
    }
    // Saturating, because a wrapped count would be negative and the check above would throw it
    // away at the next start.
    Saves().Save<int>(kCountOpenGame, math::SaturatingAdd(opened, 1));
    // Must be set before IsCanShowAOA() below, which reads it.
    _isCanShowAOAWhenBackToGame = true;
    if (IsCanShowAOA())
        if (AdmobAOAManager* aoa = AdmobAOAManager::I.Get()) aoa->LoadAd();
}

void AdsManager::OnAppPause(bool paused)
{
    const auto now = platform::WallClock::Now();
    if (paused)
    {
        _timeStartPause = now;
        return;
    }
    // The app-open ad takes the app to the background itself: coming back from it is no return
    // of the player (else a pause threshold under the ad's length would show ad after ad).
    if (AdmobAOAManager* aoa = AdmobAOAManager::I.Get(); aoa && aoa->IsShowingAd()) return;
    // The cast drops the fraction, so 29.9 s away counts as 29 and does not meet a threshold of
    // 30.
    const auto away = std::chrono::duration_cast<std::chrono::seconds>(now - _timeStartPause).count();
    if (IsCanShowAOA() && away >= RemoteConfigControl::GetLong(EnumRemoteVarible::time_pause_to_show_AOA))
        if (PanelLoading* loading = PanelLoading::Ins()) loading->LoadingShowAoA();
}

// The first-time call skips the cap, since no earlier app-open ad needs spacing from it. Other
// calls are refused until open_ad_capping_time seconds have passed since TimeCloseAOA: with a cap
// of 30, a call 29 s after it returns without showing.
void AdsManager::ShowAOA(bool isFirstTime)
{
    ++m_showAOACalls;
    if (!isFirstTime)
    {
        const auto since =
            std::chrono::duration_cast<std::chrono::seconds>(platform::WallClock::Now() - TimeCloseAOA)
                .count();
        if (since < RemoteConfigControl::GetLong(EnumRemoteVarible::open_ad_capping_time)) return;
    }
    if (AdmobAOAManager* aoa = AdmobAOAManager::I.Get()) aoa->ShowAd();
}

void AdsManager::OnDestroyed()
{
    m_connections.Clear();
    if (Instance == this) Instance.Reset();
}

void AdsManager::Init()
{
    if (sdk::SdkSystem* s = Sdk()) s->Mediation().Initialize();
}

// Repeats the start only while the SDK is not up and the network is there. Success comes back
// through OnSdkInitialized(), like the first start.
void AdsManager::TryToReInit()
{
    sdk::SdkSystem* s = Sdk();
    if (s && CheckInternet() && !s->Mediation().IsInitialized()) s->Mediation().Initialize();
}

bool AdsManager::CheckInternet() const
{
    const sdk::SdkSystem* s = Sdk();
    // Without an SDK this answers true, which is why TryToReInit() tests the pointer as well.
    return !(s && s->Offline());
}

void AdsManager::OnSdkInitialized()
{
    if (AppsFlyerManager* appsFlyer = AppsFlyerManager::Instance.Get()) appsFlyer->Init();
    // A second start (after the network came back) must not register every handler twice.
    if (m_sdkEventsRegistered) return;
    m_sdkEventsRegistered = true;
    sdk::MediationSdk& mediation = Sdk()->Mediation();
    Handle<AdsManager> self(this);
    // One handler serves the five formats; the format itself is read from the AdInfo when the
    // revenue is reported.
    auto revenue = [self](const std::string& adUnitId, const AdInfo& info)
    {
        if (AdsManager* ads = self.Get()) ads->OnAdRevenuePaidEvent(adUnitId, info);
    };
    m_connections.Add(mediation.interstitialEvents.onAdRevenuePaid.Connect(revenue));
    m_connections.Add(mediation.rewardedEvents.onAdRevenuePaid.Connect(revenue));
    m_connections.Add(mediation.bannerEvents.onAdRevenuePaid.Connect(revenue));
    m_connections.Add(mediation.mrecEvents.onAdRevenuePaid.Connect(revenue));
    m_connections.Add(mediation.appOpenEvents.onAdRevenuePaid.Connect(revenue));

    // Handlers are connected before the load is requested, so its result cannot be missed. The
    // interstitial is requested at once, while the other formats wait kViewCreateDelay.
    if (HasTypeAds(_typeAds, TypeAds::Inters))
    {
        RegisterInterstitialEvents();
        LoadInterstitial();
    }
    if (HasTypeAds(_typeAds, TypeAds::Rewarded))
    {
        RegisterRewardedEvents();
        Invoke("LoadRewardedAd", kViewCreateDelay, [this] { LoadRewardedAd(); });
    }
    if (HasTypeAds(_typeAds, TypeAds::Banner))
    {
        // The mediation banner is configured but never shown by itself: beyond its revenue it
        // needs no handler.
        Invoke("CreateBanner", kViewCreateDelay, [this] { CreateBanner(); });
    }
    if (HasTypeAds(_typeAds, TypeAds::Mrec))
    {
        RegisterMrecEvents();
        Invoke("LoadMREC", kViewCreateDelay, [this] { LoadMREC(); });
    }
}

// --- interstitial

void AdsManager::ShowInterstitial(std::function<void()> actionDone, const std::string& placement,
                                  bool ignoreCapping)
{
    // Organic and paid users have separate switches and separate caps, so a change to one group's
    // remote values leaves the other group alone.
    bool isOn = false;
    std::int64_t cap = 0;
    if (AppsFlyerManager::IsUserOrganic())
    {
        isOn = RemoteConfigControl::GetBool(EnumRemoteVarible::inter_ad_on_off);
        cap = RemoteConfigControl::GetLong(EnumRemoteVarible::inter_ad_capping_time_user_organic);
    }
    else
    {
        isOn = RemoteConfigControl::GetBool(EnumRemoteVarible::inter_ad_on_off_user_paid);
        cap = RemoteConfigControl::GetLong(EnumRemoteVarible::inter_ad_capping_time_user_paid);
    }
    // No interstitial is shown until this setting is stored as non-zero; with nothing stored it
    // reads 0. The caller's flow still goes on.
    const bool ratingCalled = Settings().GetInt(kRateManagerIsCallShowRate, 0) != 0;
    if (!isOn || !ratingCalled)
    {
        Call(actionDone);
        return;
    }

    _intersPlacement = placement;
    SendAdEvent("inters_call_show", placement);
    // Lowered before anything can cover the game. Each way out has to raise it again: the returns
    // below do so directly, and a shown ad does so in its hidden or display-failed handler. A path
    // that forgot this would block app-open ads.
    _isCanShowAOAWhenBackToGame = false;

    // With the last ad closed at 100 s and a cap of 30, a request at 129 s is refused and one at
    // 130 s passes. ignoreCapping waives only this time test, not the remove-ads check below.
    const bool passed = ignoreCapping || Time::RealTime() >= _timeCloseAds + static_cast<float>(cap);
    if (!passed || IsRemoveAds())
    {
        _isCanShowAOAWhenBackToGame = true;
        Call(actionDone);
        return;
    }
    SendAdEvent("inters_passed_capping_time", placement);

    sdk::SdkSystem* s = Sdk();
    if (s && s->Mediation().IsInterstitialReady(s->Settings().interstitialAdUnitId))
    {
        SendAdEvent("inters_available", placement);
        // Stored before the show call, so the display events find it however soon they come.
        _callBackInters = std::move(actionDone);
        s->Mediation().ShowInterstitial(s->Settings().interstitialAdUnitId, placement);
        return;
    }

    // Nothing is ready, so a load is requested for a later call; this request is served by the
    // fallbacks below.
    LoadInterstitial();
    _isCanShowAOAWhenBackToGame = true;
    if (_isUseAdmobIntersBackFill)
    {
        Handle<AdsManager> self(this);
        auto backfill = [](std::function<void()> done)
        {
            if (AdmobManager* admob = AdmobManager::Instance.Get())
                admob->ShowInterstitial(std::move(done));
            else
                Call(done);
        };
        backfill(
            [self, actionDone = std::move(actionDone)]
            {
                // The clock is set ahead of the continuation, so an interstitial requested from
                // inside it meets the cap. The handle guards only the clock: actionDone runs even
                // if this manager is gone.
                if (AdsManager* ads = self.Get()) ads->_timeCloseAds = Time::RealTime();
                Call(actionDone);
            });
        return;
    }
    // The caller's flow goes on at once; the fake interstitial, if any, comes after it.
    Call(actionDone);
    if (_isShowMRECWhenIntersFailed) ShowIntersFake();
}

// Does nothing before the SDK is up or while an ad is already waiting, so the start-up, retry,
// reload and show paths can call it without checking first.
void AdsManager::LoadInterstitial()
{
    LogDebug("Load Full Ads");
    sdk::SdkSystem* s = Sdk();
    if (!s || !s->Mediation().IsInitialized()) return;
    if (s->Mediation().IsInterstitialReady(s->Settings().interstitialAdUnitId))
    {
        LogDebug("Load Full Ads - AdsIsReady - Not Load");
        return;
    }
    s->Mediation().LoadInterstitial(s->Settings().interstitialAdUnitId);
}

void AdsManager::RegisterInterstitialEvents()
{
    sdk::FullScreenAdEvents& events = Sdk()->Mediation().interstitialEvents;
    Handle<AdsManager> self(this);
    // Wraps a handler taking AdsManager& into an event callback that resolves the handle first.
    // The generic argument pack lets one wrapper fit events with different parameters.
    auto on = [self](auto handler)
    {
        return [self, handler](const auto&... args)
        {
            if (AdsManager* ads = self.Get()) handler(*ads, args...);
        };
    };
    m_connections.Add(events.onAdLoaded.Connect(
        on([](AdsManager& ads, const std::string&, const AdInfo&) { ads._interstitialRetryAttempt = 0; })));
    m_connections.Add(events.onAdLoadFailed.Connect(on(
        [](AdsManager& ads, const std::string&, const AdError&)
        {
            // Raised before the delay is computed, so the first failure waits 2 s and the second 4
            // s. A successful load sets it back to 0.
            ads._interstitialRetryAttempt += 1;
            ads.Invoke("LoadInterstitial", RetryDelay(ads._interstitialRetryAttempt),
                       [&ads] { ads.LoadInterstitial(); });
        })));
    m_connections.Add(
        events.onAdDisplayed.Connect(on([](AdsManager& ads, const std::string&, const AdInfo&)
                                        { ads.SendAdEvent("inters_displayed", ads._intersPlacement); })));
    m_connections.Add(events.onAdDisplayFailed.Connect(on(
        [](AdsManager& ads, const std::string&, const AdError&, const AdInfo&)
        {
            // Taken out and cleared before it runs, because the continuation may request another
            // interstitial and store a new callback; clearing afterwards would erase that one. The
            // explicit nullptr is needed since a moved-from std::function has no specified
            // content.
            std::function<void()> done = std::move(ads._callBackInters);
            ads._callBackInters = nullptr;
            ads._isCanShowAOAWhenBackToGame = true;
            ads.Invoke("LoadInterstitial", kReloadDelay, [&ads] { ads.LoadInterstitial(); });
            Call(done);
        })));
    m_connections.Add(events.onAdHidden.Connect(on(
        [](AdsManager& ads, const std::string&, const AdInfo&)
        {
            std::function<void()> done = std::move(ads._callBackInters);
            ads._callBackInters = nullptr;
            // The clock is set before the continuation runs, so a request made from inside it is capped.
            if (done) ads._timeCloseAds = Time::RealTime();
            ads._isCanShowAOAWhenBackToGame = true;
            // A shown ad is used up, so the next load is queued here. It is queued before the
            // continuation runs, whatever that goes on to do.
            ads.Invoke("LoadInterstitial", kReloadDelay, [&ads] { ads.LoadInterstitial(); });
            Call(done);
        })));
}

// --- rewarded

void AdsManager::ShowRewarded(std::function<void()> callBack, const std::string& placement)
{
    _rewardPlacement = placement;
    if (const GlobalConfig* config = Singleton<GlobalConfig>::Find(); config && config->isCheatGame)
    {
        Call(callBack);
        return;
    }
    _isCanShowAOAWhenBackToGame = false;
    SendAdEvent("rewarded_call_show", placement);

    sdk::SdkSystem* s = Sdk();
    if (s && s->Mediation().IsRewardedAdReady(s->Settings().rewardedAdUnitId))
    {
        SendAdEvent("rewarded_available", placement);
        _callBackReward = std::move(callBack);
        s->Mediation().ShowRewardedAd(s->Settings().rewardedAdUnitId, placement);
        return;
    }
    // No mediation ad covers the game on this path, so app-open ads are allowed again before
    // backfill is tried.
    _isCanShowAOAWhenBackToGame = true;
    if (_isUseAdmobRewardBackFill)
    {
        Handle<AdsManager> self(this);
        if (AdmobManager* admob = AdmobManager::Instance.Get())
            admob->ShowRewarded(
                [self, callBack = std::move(callBack)]
                {
                    Call(callBack);
                    if (AdsManager* ads = self.Get()) ads->_timeCloseAds = Time::RealTime();
                });
    }
}

// Shared by the delayed first load, the retry after a failed load and the reload after an ad
// closed or failed to display.
void AdsManager::LoadRewardedAd()
{
    sdk::SdkSystem* s = Sdk();
    if (s && s->Mediation().IsInitialized()) s->Mediation().LoadRewardedAd(s->Settings().rewardedAdUnitId);
}

void AdsManager::RegisterRewardedEvents()
{
    sdk::RewardedAdEvents& events = Sdk()->Mediation().rewardedEvents;
    Handle<AdsManager> self(this);
    auto on = [self](auto handler)
    {
        return [self, handler](const auto&... args)
        {
            if (AdsManager* ads = self.Get()) handler(*ads, args...);
        };
    };
    m_connections.Add(events.onAdLoaded.Connect(on(
        [](AdsManager& ads, const std::string&, const AdInfo&)
        {
            LogDebug("Rewarded ad loaded");
            ads._rewardedRetryAttempt = 0;
        })));
    m_connections.Add(events.onAdLoadFailed.Connect(on(
        [](AdsManager& ads, const std::string&, const AdError&)
        {
            ads._rewardedRetryAttempt += 1;
            ads.Invoke("LoadRewardedAd", RetryDelay(ads._rewardedRetryAttempt),
                       [&ads] { ads.LoadRewardedAd(); });
        })));
    m_connections.Add(events.onAdDisplayed.Connect(
        on([](AdsManager& ads, const std::string&, const AdInfo&)
           { ads.SendAdEvent("rewarded_ad_displayed", ads._rewardPlacement); })));
    m_connections.Add(events.onAdDisplayFailed.Connect(on(
        [](AdsManager& ads, const std::string&, const AdError&, const AdInfo&)
        {
            // The reward callback is not run here: an ad that never appeared grants nothing.
            ads.Invoke("LoadRewardedAd", kReloadDelay, [&ads] { ads.LoadRewardedAd(); });
            ads._isCanShowAOAWhenBackToGame = true;
        })));
    m_connections.Add(events.onAdClicked.Connect(
        on([](AdsManager&, const std::string&, const AdInfo&) { LogDebug("Rewarded ad clicked"); })));
    m_connections.Add(events.onAdHidden.Connect(on(
        [](AdsManager& ads, const std::string&, const AdInfo&)
        {
            // A closed rewarded ad also restarts the interstitial cap: closed at 200 s with a cap
            // of 30, it holds interstitials back until 230 s unless the request ignores capping.
            ads._timeCloseAds = Time::RealTime();
            ads.Invoke("LoadRewardedAd", kReloadDelay, [&ads] { ads.LoadRewardedAd(); });
            ads._isCanShowAOAWhenBackToGame = true;
        })));
    m_connections.Add(events.onAdReceivedReward.Connect(on(
        [](AdsManager& ads, const std::string&, const sdk::AdReward&, const AdInfo&)
        {
            // Kept, not cleared: the next rewarded ad shown replaces it. Called through a copy, as
            // the reward may itself ask for the next rewarded ad.
            const std::function<void()> reward = ads._callBackReward;
            Call(reward);
            ads._isCanShowAOAWhenBackToGame = true;
            ads.SendAdEvent("rewarded_ad_completed", ads._rewardPlacement);
        })));
}

// --- remove-ads and app-open

bool AdsManager::IsRemoveAds() const
{
    // Cheat mode counts as ads removed without touching the saved flag, so leaving it restores the
    // player's real state.
    if (const GlobalConfig* config = Singleton<GlobalConfig>::Find(); config && config->isCheatGame)
        return true;
    // ShowRewarded() does not consult this, so rewarded ads stay available after ads were removed.
    return Saves().Load<bool>(kIsRemoveAds, false);
}

void AdsManager::RemoveAds()
{
    Saves().Save<bool>(kIsRemoveAds, true);
}
void AdsManager::ResetRemoveAds()
{
    Saves().Save<bool>(kIsRemoveAds, false);
}

void AdsManager::ShowMessage(const std::string& msg)
{
    Toast::Show(msg, Toast::kShort);
}

bool AdsManager::IsCanShowAOA() const
{
    // The last term is false while an interstitial or rewarded ad is up, so coming back from one
    // of those does not bring an app-open ad on top.
    return RemoteConfigControl::GetBool(EnumRemoteVarible::open_ad_on_off) && !IsRemoveAds() &&
           _isCanShowAOAWhenBackToGame;
}

// --- banner and MREC

void AdsManager::CreateBanner()
{
    sdk::SdkSystem* s = Sdk();
    if (!s) return;
    sdk::MediationSdk& mediation = s->Mediation();
    const std::string& id = s->Settings().bannerAdUnitId;
    mediation.CreateBanner(id, _defaultBannerPosition);
    mediation.SetBannerExtraParameter(id, "adaptive_banner", "false");
    mediation.SetBannerBackgroundColor(id, Color::Black());
    const float density = mediation.ScreenDensity();
    // The width is converted from pixels by the density: 1080 px at density 3 gives 360. A density
    // of 0 would divide by zero, so the pixel width is then used as it is.
    mediation.SetBannerWidth(id, density > 0.0f ? _screenSize.x / density : _screenSize.x);
    if (_isShowBannerOnLoad)
    {
        mediation.UpdateBannerPosition(id, _defaultBannerPosition);
        // This brings up the native banner; the mediation view created above only receives its
        // position.
        ShowBanner();
    }
}

void AdsManager::RegisterMrecEvents()
{
    Handle<AdsManager> self(this);
    m_connections.Add(Sdk()->Mediation().mrecEvents.onAdLoaded.Connect(
        [self](const std::string&, const AdInfo&)
        {
            // ShowIntersFake() refuses to open until this is set, as its panel would otherwise
            // have no ad in it.
            if (AdsManager* ads = self.Get()) ads->_isMrecLoaded = true;
        }));
}

std::string AdsManager::MrecAdUnitId() const
{
    return RemoteConfigControl::GetString(EnumRemoteVarible::MREC_AD_UNIT_ID);
}

void AdsManager::LoadMREC()
{
    sdk::SdkSystem* s = Sdk();
    if (!s) return;
    const std::string id = MrecAdUnitId();
    // A fetch may bring another id: the view under the old one goes, so shows and hides always
    // reach the one that was created.
    if (!m_mrecUnitId.empty() && m_mrecUnitId != id) s->Mediation().DestroyMRec(m_mrecUnitId);
    s->Mediation().CreateMRec(id, _defaultMRECPosition);
    m_mrecUnitId = id;
}

void AdsManager::RecreateChangedFormats()
{
    // An empty id means no MREC was created yet; the pending LoadMREC() will read the new id by
    // itself. When the id did change, the old view is destroyed, so one that was on screen has to
    // be shown again under the new id.
    if (!m_mrecUnitId.empty() && m_mrecUnitId != MrecAdUnitId())
    {
        const bool shown = IsMrecShow;
        LoadMREC();
        if (shown) ShowMRec();
    }
}

// Uses the native banner, subject to the remove-ads state and the remote switch. HideMRec() also
// calls this, so both checks hold there too.
void AdsManager::ShowBanner()
{
    if (IsRemoveAds()) return;
    if (RemoteConfigControl::GetBool(EnumRemoteVarible::banner_ad_on_off))
        if (NativeBannerController* native = NativeBannerController::I.Get()) native->ShowNativeBanner();
}

void AdsManager::HideBanner()
{
    if (NativeBannerController* native = NativeBannerController::I.Get()) native->HideNativeBanner();
}

void AdsManager::ShowBanner(AdViewPosition viewPosition)
{
    if (sdk::SdkSystem* s = Sdk())
        s->Mediation().UpdateBannerPosition(s->Settings().bannerAdUnitId, viewPosition);
    ShowBanner();
}

// The overloads that take a position end here, so the remove-ads and remote-switch checks cover
// them as well. They move the view first, which happens even if the show is then refused.
void AdsManager::ShowMRec()
{
    if (IsRemoveAds() || !RemoteConfigControl::GetBool(EnumRemoteVarible::mrec_ad_on_off)) return;
    if (sdk::SdkSystem* s = Sdk()) s->Mediation().ShowMRec(MrecAdUnitId());
    IsMrecShow = true;
}

void AdsManager::ShowMRec(Vec2 pixelPosition)
{
    if (sdk::SdkSystem* s = Sdk())
    {
        float density = s->Mediation().ScreenDensity();
        if (density <= 0.0f) density = 1.0f;
        // Takes pixels and passes on density-independent units: (540, 960) at density 3 becomes
        // (180, 320). The fallback density of 1 leaves the position unchanged.
        s->Mediation().UpdateMRecPosition(MrecAdUnitId(), pixelPosition / density);
    }
    ShowMRec();
}

void AdsManager::ShowMRec(AdViewPosition viewPosition)
{
    if (sdk::SdkSystem* s = Sdk()) s->Mediation().UpdateMRecPosition(MrecAdUnitId(), viewPosition);
    ShowMRec();
}

void AdsManager::ShowMRecBottomCenterOnBanner()
{
    if (!RemoteConfigControl::GetBool(EnumRemoteVarible::mrec_ad_on_off)) return;
    sdk::SdkSystem* s = Sdk();
    if (!s) return;
    // 160 dpi is the baseline at which one unit is one pixel, so 480 dpi gives k = 3 and the 300 x
    // 250 ad covers 900 x 750 px. In a safe area of 1080 x 1920 it is placed at x = (1080 - 900) *
    // 0.5 = 90 and y = (1920 - 750) * 0.85 = 994.5.
    const float k = s->Mediation().ScreenDpi() / 160.0f;
    const Vec2 safe = s->Mediation().SafeAreaPixels();
    ShowMRec(Vec2{(safe.x - 300.0f * k) * 0.5f, (safe.y - 250.0f * k) * 0.85f});
}

// Scales by the reported density, while GetMRecScreenSize() scales by dpi / 160. The two can
// differ where the density is not exactly dpi / 160. Without an SDK both return 300 x 250.
Vec2 AdsManager::GetMRecPixelSize() const
{
    sdk::SdkSystem* s = Sdk();
    const float d = s ? s->Mediation().ScreenDensity() : 1.0f;
    return {300.0f * d, 250.0f * d};
}

Vec2 AdsManager::GetMRecScreenSize() const
{
    sdk::SdkSystem* s = Sdk();
    const float k = s ? s->Mediation().ScreenDpi() / 160.0f : 1.0f;
    return {300.0f * k, 250.0f * k};
}

// Hiding the MREC hands the space back to the banner, so a caller that wants neither must call
// HideBanner() afterwards.
void AdsManager::HideMRec()
{
    if (sdk::SdkSystem* s = Sdk()) s->Mediation().HideMRec(MrecAdUnitId());
    IsMrecShow = false;
    ShowBanner();
}

// --- fake interstitial: the MREC in a full-screen panel, the game frozen behind it

void AdsManager::ShowIntersFake()
{
    // Returns before the freeze, so without a loaded MREC the game simply goes on.
    if (!_isMrecLoaded) return;
    Time::SetScale(0.0f);
    // Set on opening and again on closing, so the cap finally counts from the close.
    _timeCloseAds = Time::RealTime();
    // Hidden before the panel appears, since the last showing left it active and the player could
    // otherwise close the panel at once.
    if (GameObject* button = _btnCloseMrecFake.Get()) button->SetActive(false);
    if (GameObject* panel = _panelIntersFake.Get()) panel->SetActive(true);
    if (sdk::SdkSystem* s = Sdk())
    {
        // Straight through the SDK: IsMrecShow stays as it is.
        s->Mediation().UpdateMRecPosition(MrecAdUnitId(), AdViewPosition::Centered);
        s->Mediation().ShowMRec(MrecAdUnitId());
    }
    StartRoutine(ShowBtnCloseIntersFake());
}

Routine AdsManager::ShowBtnCloseIntersFake()
{
    // The game is at time scale 0 here, so a wait in game time would never end and the close
    // button would not appear.
    co_await WaitRealSeconds(_timeDelayShowBtnCloseIntersFake);
    if (GameObject* button = _btnCloseMrecFake.Get()) button->SetActive(true);
}

// Ends what ShowIntersFake() began. Going through HideMRec() also clears IsMrecShow and asks for
// the banner, even if an MREC was on screen before the panel opened.
void AdsManager::CloseIntersFake_OnClick()
{
    Time::SetScale(1.0f);
    HideMRec();
    if (GameObject* panel = _panelIntersFake.Get()) panel->SetActive(false);
    _timeCloseAds = Time::RealTime();
}

// --- analytics

void AdsManager::SendAdEvent(const std::string& name, const std::string& placement)
{
    // The attribution service gets the name with a prefix and without the placement, analytics
    // gets it plain: "inters_displayed" goes out as "af_inters_displayed" and "inters_displayed".
    if (sdk::SdkSystem* s = Sdk()) s->Attribution().SendEvent("af_" + name);
    if (AnalyticsManager* analytics = AnalyticsManager::Instance.Get())
        analytics->LogAdsEvent(name, placement, "");
}

void AdsManager::OnAdRevenuePaidEvent(const std::string& adUnitId, const AdInfo& impressionData)
{
    const std::string format = sdk::AdFormatLabel(impressionData.format);
    const double revenue = impressionData.revenue;
    sdk::SdkSystem* s = Sdk();
    if (!s) return;
    // An exception while logging the impression is caught here so that the attribution report
    // below is still sent.
    try
    {
        s->Analytics().LogEvent("ad_impression", {{"ad_platform", "AppLovin"},
                                                  {"ad_source", impressionData.networkName},
                                                  {"ad_unit_name", adUnitId},
                                                  {"ad_format", format},
                                                  {"placement", impressionData.placement},
                                                  {"value", revenue},
                                                  {"currency", "USD"}});
    }
    catch (const std::exception& e)
    {
        LogError(Str("AdsManager: ad_impression: ", e.what()));
    }
    // The same fields as above, but the value inside the parameters is passed as text through
    // RevenueText(); the number itself travels in the first argument.
    s->Attribution().LogAdRevenue(
        {impressionData.networkName, sdk::MediationNetwork::ApplovinMax, "USD", revenue},
        {{"ad_platform", "AppLovin"},
         {"ad_source", impressionData.networkName},
         {"ad_unit_name", adUnitId},
         {"ad_format", format},
         {"placement", impressionData.placement},
         {"value", RevenueText(revenue)},
         {"currency", "USD"}});
}
