// The ad mediation SDK: start-up, full-screen ads (interstitial, rewarded, app-open), banner and
// MREC views, paid-impression revenue, and the screen metrics its layout uses.
#pragma once

#include "platform/math/Math.h"
#include "platform/sdk/SdkEvent.h"

#include <string>

namespace platform::sdk
{

enum class AdFormat
{
    Banner,
    Mrec,
    Interstitial,
    Rewarded,
    AppOpen,
};

// The SDK's own format label: "BANNER", "MREC", "INTER", "REWARDED", "APPOPEN".
const char* AdFormatLabel(AdFormat format);

// What the SDK reports about a loaded or shown ad.
struct AdInfo
{
    std::string adUnitId;
    AdFormat format = AdFormat::Interstitial;
    std::string networkName;      // the network that filled, e.g. "AppLovin"
    std::string networkPlacement; // the network's own placement id
    std::string placement;        // the placement given to Show (or to the view), may be empty
    std::string creativeId;
    double revenue = 0.0;         // USD for this impression (0 before it is shown)
    std::string revenuePrecision; // "exact", "estimated", "publisher_defined" or "undefined"
};

// The SDK's error codes that the sandbox produces.
enum class AdErrorCode
{
    NoFill = 204,
    AdLoadFailed = -5001,
    AdDisplayFailed = -4205,
    NoNetwork = -1009,
    FullscreenAdAlreadyShowing = -23,
    FullscreenAdNotReady = -24,
    InvalidAdUnitId = -5603,
    SdkNotInitialized = -5602,
};

struct AdError
{
    AdErrorCode code = AdErrorCode::AdLoadFailed;
    std::string message;
};

struct AdReward
{
    std::string label = "coins";
    int amount = 1;
};

// Where a banner or MREC sits on the screen; views can also be placed at a point in
// density-independent points from the top-left corner of the safe area.
enum class AdViewPosition
{
    TopLeft,
    TopCenter,
    TopRight,
    CenterLeft,
    Centered,
    CenterRight,
    BottomLeft,
    BottomCenter,
    BottomRight,
};

struct SdkConfiguration
{
    bool isSuccessfullyInitialized = false;
    std::string countryCode;
};

// Events of one full-screen format; every handler gets the ad unit id first.
struct FullScreenAdEvents
{
    SdkEvent<const std::string&, const AdInfo&> onAdLoaded;
    SdkEvent<const std::string&, const AdError&> onAdLoadFailed;
    SdkEvent<const std::string&, const AdInfo&> onAdDisplayed;
    SdkEvent<const std::string&, const AdError&, const AdInfo&> onAdDisplayFailed;
    SdkEvent<const std::string&, const AdInfo&> onAdClicked;
    SdkEvent<const std::string&, const AdInfo&> onAdHidden;
    SdkEvent<const std::string&, const AdInfo&> onAdRevenuePaid;
};

struct RewardedAdEvents : FullScreenAdEvents
{
    SdkEvent<const std::string&, const AdReward&, const AdInfo&> onAdReceivedReward;
};

// Events of a banner or MREC view.
struct AdViewEvents
{
    SdkEvent<const std::string&, const AdInfo&> onAdLoaded;
    SdkEvent<const std::string&, const AdError&> onAdLoadFailed;
    SdkEvent<const std::string&, const AdInfo&> onAdClicked;
    SdkEvent<const std::string&, const AdInfo&> onAdRevenuePaid;
    SdkEvent<const std::string&, const AdInfo&> onAdExpanded;
    SdkEvent<const std::string&, const AdInfo&> onAdCollapsed;
};

// Every event is raised on the main thread, never inside the call that caused it.
//
// Timing of a full-screen ad (interstitial, rewarded, app-open):
//   Load            -> onAdLoaded or onAdLoadFailed after the load latency (real time)
//   Show, not ready -> onAdDisplayFailed (FullscreenAdNotReady) at the next update
//   Show, ready     -> at the next update: onAdDisplayFailed, or onAdDisplayed then onAdRevenuePaid,
//                      and the app goes to the background (Engine::SetAppPaused(true)).
//                      When the ad closes the app comes back first (SetAppPaused(false)), then
//                      onAdReceivedReward (rewarded, watched to the end), then onAdHidden: as on a
//                      phone, the game hears of the ad's end only after it has resumed.
// A shown ad is used up: the unit is not ready again until the next successful load.
//
// Banners and MRECs load when created, raise onAdLoaded again at each refresh, and pay revenue at
// each impression (a loaded creative on screen).
class MediationSdk
{
public:
    virtual ~MediationSdk() = default;

    // --- start-up: the key and the user id are given before Initialize.
    virtual void SetSdkKey(const std::string& key) = 0;
    virtual void SetUserId(const std::string& userId) = 0;
    // onSdkInitialized follows after the SDK's start-up time; without network it does not come
    // (Initialize may be called again later).
    virtual void Initialize() = 0;
    virtual bool IsInitialized() const = 0;
    SdkEvent<const SdkConfiguration&> onSdkInitialized;

    // --- interstitial
    virtual void LoadInterstitial(const std::string& adUnitId) = 0;
    virtual bool IsInterstitialReady(const std::string& adUnitId) const = 0;
    virtual void ShowInterstitial(const std::string& adUnitId, const std::string& placement = {}) = 0;
    FullScreenAdEvents interstitialEvents;

    // --- rewarded
    virtual void LoadRewardedAd(const std::string& adUnitId) = 0;
    virtual bool IsRewardedAdReady(const std::string& adUnitId) const = 0;
    virtual void ShowRewardedAd(const std::string& adUnitId, const std::string& placement = {}) = 0;
    RewardedAdEvents rewardedEvents;

    // --- app-open
    virtual void LoadAppOpenAd(const std::string& adUnitId) = 0;
    virtual bool IsAppOpenAdReady(const std::string& adUnitId) const = 0;
    virtual void ShowAppOpenAd(const std::string& adUnitId, const std::string& placement = {}) = 0;
    FullScreenAdEvents appOpenEvents;

    // --- banner (320 x 50 points unless a width is set)
    virtual void CreateBanner(const std::string& adUnitId, AdViewPosition position) = 0;
    virtual void CreateBanner(const std::string& adUnitId, Vec2 pointsFromTopLeft) = 0;
    virtual void UpdateBannerPosition(const std::string& adUnitId, AdViewPosition position) = 0;
    virtual void UpdateBannerPosition(const std::string& adUnitId, Vec2 pointsFromTopLeft) = 0;
    virtual void SetBannerExtraParameter(const std::string& adUnitId, const std::string& key,
                                         const std::string& value) = 0;
    virtual void SetBannerBackgroundColor(const std::string& adUnitId, Color color) = 0;
    virtual void SetBannerWidth(const std::string& adUnitId, float points) = 0;
    virtual void SetBannerPlacement(const std::string& adUnitId, const std::string& placement) = 0;
    virtual void ShowBanner(const std::string& adUnitId) = 0;
    virtual void HideBanner(const std::string& adUnitId) = 0;
    virtual void DestroyBanner(const std::string& adUnitId) = 0;
    AdViewEvents bannerEvents;

    // --- MREC (300 x 250 points)
    virtual void CreateMRec(const std::string& adUnitId, AdViewPosition position) = 0;
    virtual void CreateMRec(const std::string& adUnitId, Vec2 pointsFromTopLeft) = 0;
    virtual void UpdateMRecPosition(const std::string& adUnitId, AdViewPosition position) = 0;
    virtual void UpdateMRecPosition(const std::string& adUnitId, Vec2 pointsFromTopLeft) = 0;
    virtual void SetMRecPlacement(const std::string& adUnitId, const std::string& placement) = 0;
    virtual void ShowMRec(const std::string& adUnitId) = 0;
    virtual void HideMRec(const std::string& adUnitId) = 0;
    virtual void DestroyMRec(const std::string& adUnitId) = 0;
    AdViewEvents mrecEvents;

    // --- screen: pixels per density-independent point, and dots per inch.
    virtual float ScreenDensity() const = 0;
    virtual float ScreenDpi() const = 0;
    // The safe area in pixels (the game keeps its width and height for MREC placement).
    virtual Vec2 SafeAreaPixels() const = 0;
};

} // namespace platform::sdk
