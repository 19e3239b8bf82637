/*
 * Runs the secondary network's interstitial, rewarded ad and collapsible banner. Init opens the
 * gate: interstitial and rewarded loads return early before it, and the banner routine waits for
 * it. Full-screen ads are requested, stored, connected to their events and then shown. For
 * banners, RefreshBanner requests one at intervals, the loader's callbacks swap between the
 * collapsible banner and the one of AdsManager, and CollapsibleShowTime swaps back.
 * _isBannerShowing records that a banner is wanted, _isCollapsibleShow that the collapsible one is
 * up.
 */
#include "ads/AdmobManager.h"

#include "ads/AdmobAOAManager.h"
#include "ads/AdmobBannerLoader.h"
#include "ads/AdsConsentController.h"
#include "ads/AdsManager.h"
#include "platform/log/Log.h"
#include "platform/sdk/SdkSystem.h"
#include "platform/time/Time.h"
#include "services/RemoteConfigControl.h"

using namespace platform;

namespace
{
// Null when no SDK system exists; callers test for it before each use.
sdk::SecondaryAdSdk* Secondary()
{
    sdk::SdkSystem* s = sdk::SdkSystem::Current();
    return s ? &s->SecondaryAds() : nullptr;
}
// Empties the slot before calling, so a callback that stores a new one through ShowInterstitial
// does not have it wiped on return, and a second event finds nothing to run. The explicit nullptr
// is needed because a moved-from std::function is left in an unspecified state.
void CallOnce(std::function<void()>& fn)
{
    std::function<void()> call = std::move(fn);
    fn = nullptr;
    if (call) call();
}
} // namespace

void AdmobManager::OnCreated()
{
    Instance = this;
    if (sdk::SdkSystem* s = sdk::SdkSystem::Current())
        RewardedAdUnitId = s->Settings().secondaryRewardedAdUnitId;
}

// The rewarded id comes from the SDK settings in OnCreated, while these two come from remote
// config. They have to be in place before the first interstitial request and the first banner
// view, which read them.
void AdmobManager::OnStarted()
{
    InterstitialAdUnitId = RemoteConfigControl::GetString(EnumRemoteVarible::INTER_IMAGE_AD_UNIT_ID);
    if (AdmobBannerLoader* banner = _bannerCollapsible.Get())
        banner->SetID(RemoteConfigControl::GetString(EnumRemoteVarible::BANNER_AD_UNIT_ID_COLLAPSIBLE));
}

void AdmobManager::OnDestroyed()
{
    m_interConnections.Clear();
    m_rewardConnections.Clear();
    if (Instance == this) Instance.Reset();
}

void AdmobManager::Init()
{
    // A repeated call does nothing, so the start-up requests are sent once.
    if (_isInitialized) return;
    // The start-up freeze ends here at the latest; a scale set since (a popup that stopped the
    // game) is left to its owner.
    AdsConsentController::LiftFreeze();
    if (sdk::SecondaryAdSdk* secondary = Secondary())
    {
        // The handlers below change members and routines without any lock, so the events are asked
        // for on the main thread.
        secondary->SetRaiseAdEventsOnMainThread(true);
        secondary->SetIosAppPauseOnBackground(true);
    }
    // Must precede LoadInterstitial below, which would otherwise return at its first check. It
    // also releases a RefreshBanner routine that was started earlier and is waiting. It is set
    // even without an SDK.
    _isInitialized = true;
    if (AdmobBannerLoader* banner = _bannerCollapsible.Get())
    {
        Handle<AdmobManager> self(this);
        banner->OnLoadFail = [self]
        {
            AdmobManager* m = self.Get();
            // HideBanner may have run between the request and its answer; a late failure must not
            // bring a banner back.
            if (!m || !m->_isBannerShowing) return;
            m->_isCollapsibleShow = false;
            if (AdmobBannerLoader* b = m->_bannerCollapsible.Get()) b->HideBanner();
            if (AdsManager* ads = AdsManager::Instance.Get()) ads->ShowBanner();
        };
        // A loaded collapsible banner takes the place of the ordinary one, which is hidden first
        // so that the two do not overlap.
        banner->OnLoadSuccess = [self]
        {
            AdmobManager* m = self.Get();
            if (!m || !m->_isBannerShowing) return;
            m->_isCollapsibleShow = true;
            if (AdsManager* ads = AdsManager::Instance.Get()) ads->HideBanner();
            if (AdmobBannerLoader* b = m->_bannerCollapsible.Get()) b->ShowBanner();
            // A refresh can succeed while an earlier collapsible banner is still up. Its timer is
            // stopped and a new one started, so the full show time counts from the latest load and
            // the old timer cannot cut it short.
            if (m->m_showTime) m->StopRoutine(m->m_showTime);
            m->m_showTime = m->StartRoutine(m->CollapsibleShowTime());
        };
    }
    LogDebug("REQUEST ADS");
    // Only the interstitial and the app-open ad are requested up front. In this class a rewarded
    // ad is first requested when ShowRewarded finds none.
    LoadInterstitial();
    if (AdmobAOAManager* aoa = AdmobAOAManager::I.Get()) aoa->LoadAd();
}

// --- interstitial

bool AdmobManager::IsCanShowInterstitial() const
{
    return _interstitialAd && _interstitialAd->CanShowAd();
}

void AdmobManager::DestroyInterstitial()
{
    if (!_interstitialAd) return;
    LogDebug("Destroying interstitial ad.");
    m_interConnections.Clear();
    _interstitialAd->Destroy();
    _interstitialAd.reset();
}

// The held ad is destroyed before the request goes out, so IsCanShowInterstitial is false until a
// new ad has arrived. A failed load is not retried here; the next ShowInterstitial that finds no
// ad requests again.
void AdmobManager::LoadInterstitial()
{
    if (!_isInitialized) return;
    DestroyInterstitial();
    sdk::SecondaryAdSdk* secondary = Secondary();
    if (!secondary) return;
    LogDebug("Loading interstitial ad.");
    Handle<AdmobManager> self(this);
    secondary->LoadInterstitial(
        InterstitialAdUnitId, {},
        [self](std::shared_ptr<sdk::SecondaryInterstitialAd> ad, const std::optional<sdk::LoadAdError>& error)
        {
            AdmobManager* m = self.Get();
            if (!m) return;
            if (error)
            {
                LogError("Interstitial ad failed to load an ad with error : " + error->ToString());
                return;
            }
            if (!ad)
            {
                LogError("Unexpected error: Interstitial load event fired with null ad and null error.");
                return;
            }
            LogDebug("Interstitial ad loaded with response : " + ad->GetResponseInfo().ToString());
            // A load that ended after a newer one started replaces nothing half-registered.
            m->DestroyInterstitial();
            m->_interstitialAd = std::move(ad);
            // Needs the ad stored first, because the registration dereferences _interstitialAd.
            m->RegisterInterstitialHandlers();
        });
}

// The callback means "go on", not "an ad was seen": it runs after the ad closes, after it fails to
// open, or at once when none is ready. A callback still pending from an earlier call is replaced
// without being run.
void AdmobManager::ShowInterstitial(std::function<void()> callBackClose)
{
    // Stored before Show, so that an event raised inside Show already finds it.
    _callBackCloseInters = std::move(callBackClose);
    if (IsCanShowInterstitial())
    {
        LogDebug("Showing interstitial ad.");
        _interstitialAd->Show();
        return;
    }
    // This request serves a later call. The current one does not wait for the answer and runs its
    // callback straight away.
    LoadInterstitial();
    LogError("Interstitial ad is not ready yet.");
    CallOnce(_callBackCloseInters);
}

void AdmobManager::RegisterInterstitialHandlers()
{
    m_interConnections.Clear();
    sdk::SecondaryInterstitialAd& ad = *_interstitialAd;
    Handle<AdmobManager> self(this);
    m_interConnections.Add(ad.onAdPaid.Connect(
        [](const sdk::AdValue& v)
        { LogDebug(Str("Interstitial ad paid ", v.valueMicros, " ", v.currencyCode, ".")); }));
    m_interConnections.Add(
        ad.onAdImpressionRecorded.Connect([] { LogDebug("Interstitial ad recorded an impression."); }));
    m_interConnections.Add(ad.onAdClicked.Connect([] { LogDebug("Interstitial ad was clicked."); }));
    m_interConnections.Add(ad.onAdFullScreenContentOpened.Connect(
        [] { LogDebug("Interstitial ad full screen content opened."); }));
    m_interConnections.Add(ad.onAdFullScreenContentClosed.Connect(
        [self]
        {
            LogDebug("Interstitial ad full screen content closed.");
            if (AdmobManager* m = self.Get()) CallOnce(m->_callBackCloseInters);
        }));
    // Shares the slot with the close event through CallOnce, so even if both are raised the
    // callback runs once.
    m_interConnections.Add(ad.onAdFullScreenContentFailed.Connect(
        [self](const sdk::SecondaryAdError& error)
        {
            LogError("Interstitial ad failed to open full screen content with error : " + error.ToString());
            if (AdmobManager* m = self.Get()) CallOnce(m->_callBackCloseInters);
        }));
}

// --- rewarded

void AdmobManager::DestroyRewarded()
{
    if (!_rewardedAd) return;
    LogDebug("Destroying rewarded ad.");
    m_rewardConnections.Clear();
    _rewardedAd->Destroy();
    _rewardedAd.reset();
}

void AdmobManager::LoadRewarded()
{
    if (!_isInitialized) return;
    DestroyRewarded();
    sdk::SecondaryAdSdk* secondary = Secondary();
    if (!secondary) return;
    LogDebug("Loading rewarded ad.");
    Handle<AdmobManager> self(this);
    secondary->LoadRewarded(
        RewardedAdUnitId, {},
        [self](std::shared_ptr<sdk::SecondaryRewardedAd> ad, const std::optional<sdk::LoadAdError>& error)
        {
            AdmobManager* m = self.Get();
            if (!m) return;
            if (error)
            {
                LogError("Rewarded ad failed to load an ad with error : " + error->ToString());
                return;
            }
            if (!ad)
            {
                LogError("Unexpected error: Rewarded load event fired with null ad and null error.");
                return;
            }
            LogDebug("Rewarded ad loaded with response : " + ad->GetResponseInfo().ToString());
            // Overlapping loads end with the last answer kept: with A and B both requested, A
            // arrives and is stored, then B arrives, A is destroyed here and B takes its place.
            m->DestroyRewarded();
            m->_rewardedAd = std::move(ad);
            m->RegisterRewardedHandlers();
        });
}

// Unlike ShowInterstitial, the callback runs only when a reward is granted. It is not called when
// no ad is ready, when the ad fails to open or when it closes without a reward, so callers must
// not wait on it to continue.
void AdmobManager::ShowRewarded(std::function<void()> callBack)
{
    if (_rewardedAd && _rewardedAd->CanShowAd())
    {
        LogDebug("Showing rewarded ad.");
        // The callback travels with this one show and not in a member, so a later call cannot
        // replace it.
        _rewardedAd->Show(
            [callBack = std::move(callBack)](const sdk::SecondaryReward& reward)
            {
                if (callBack) callBack();
                LogDebug(Str("Rewarded ad granted a reward: ", reward.amount, " ", reward.type));
            });
        return;
    }
    LoadRewarded();
    LogError("Rewarded ad is not ready yet.");
}

// These handlers only log; the outcome reaches the caller through the reward function passed to
// Show.
void AdmobManager::RegisterRewardedHandlers()
{
    m_rewardConnections.Clear();
    sdk::SecondaryRewardedAd& ad = *_rewardedAd;
    m_rewardConnections.Add(ad.onAdPaid.Connect(
        [](const sdk::AdValue& v)
        { LogDebug(Str("Rewarded ad paid ", v.valueMicros, " ", v.currencyCode, ".")); }));
    m_rewardConnections.Add(
        ad.onAdImpressionRecorded.Connect([] { LogDebug("Rewarded ad recorded an impression."); }));
    m_rewardConnections.Add(ad.onAdClicked.Connect([] { LogDebug("Rewarded ad was clicked."); }));
    m_rewardConnections.Add(
        ad.onAdFullScreenContentOpened.Connect([] { LogDebug("Rewarded ad full screen content opened."); }));
    m_rewardConnections.Add(
        ad.onAdFullScreenContentClosed.Connect([] { LogDebug("Rewarded ad full screen content closed."); }));
    m_rewardConnections.Add(ad.onAdFullScreenContentFailed.Connect(
        [](const sdk::SecondaryAdError& error)
        { LogError("Rewarded ad failed to open full screen content with error : " + error.ToString()); }));
}

// --- collapsible banner cycle

void AdmobManager::StopBannerRoutines()
{
    if (m_refresh) StopRoutine(m_refresh);
    // Zero stands for no routine, so a later call does not stop an id that has already ended.
    m_refresh = 0;
}

void AdmobManager::ShowBanner()
{
    _isBannerShowing = true;
    // Stopping the old loop first keeps a single refresh loop however often this is called. The
    // new one loads at once and does not wait out the rest of the previous interval.
    StopBannerRoutines();
    m_refresh = StartRoutine(RefreshBanner());
}

void AdmobManager::HideBanner()
{
    _isBannerShowing = false;
    StopBannerRoutines();
    if (AdmobBannerLoader* banner = _bannerCollapsible.Get()) banner->HideBanner();
    if (AdsManager* ads = AdsManager::Instance.Get()) ads->HideBanner();
}

void AdmobManager::ReloadBanner()
{
    // Restarts the cycle for an immediate request, but only while a banner is wanted; it never
    // turns banners on by itself.
    if (!_isBannerShowing) return;
    StopBannerRoutines();
    m_refresh = StartRoutine(RefreshBanner());
}

Routine AdmobManager::RefreshBanner()
{
    // ShowBanner may be called before Init; the loop then waits here, and the first request
    // follows initialization.
    co_await WaitUntil([this] { return _isInitialized; });
    for (;;)
    {
        if (AdmobBannerLoader* banner = _bannerCollapsible.Get())
        {
            banner->LoadBanner();
            // LoadBanner has just hidden the view, so a collapsible banner that was on screen is
            // shown again while its replacement loads.
            if (_isCollapsibleShow) banner->ShowBanner();
        }
        // The interval is read anew on every pass, so a changed remote value applies from the next
        // wait. With a value of 30, requests go out at about 0, 30 and 60 seconds.
        co_await WaitSeconds(
            static_cast<float>(RemoteConfigControl::GetLong(EnumRemoteVarible::time_refresh_banner)));
    }
}

Routine AdmobManager::CollapsibleShowTime()
{
    co_await WaitSeconds(kCollapsibleShowTime);
    // This routine is about to end, so its id is forgotten; otherwise the next OnLoadSuccess would
    // try to stop a finished routine.
    m_showTime = 0;
    _isCollapsibleShow = false;
    // Destroyed and not just hidden, so the next refresh builds a new view. Until that one loads,
    // the ordinary banner shown below fills the place.
    if (AdmobBannerLoader* banner = _bannerCollapsible.Get()) banner->DestroyBanner();
    if (AdsManager* ads = AdsManager::Instance.Get()) ads->ShowBanner();
}
