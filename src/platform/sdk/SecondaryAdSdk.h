// The secondary ad network's SDK: start-up, the consent step in front of it, and its interstitial
// and rewarded ads (held as ad objects that the game loads, shows and destroys).
#pragma once

#include "platform/math/Math.h"
#include "platform/sdk/SdkEvent.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform
{
class GameObject;
struct Sprite;
} // namespace platform

namespace platform::sdk
{

enum class AdValuePrecision
{
    Unknown = 0,
    Estimated = 1,
    PublisherProvided = 2,
    Precise = 3,
};

const char* AdValuePrecisionName(AdValuePrecision precision);

// A paid event's value.
struct AdValue
{
    std::int64_t valueMicros = 0; // currency units x 1,000,000
    std::string currencyCode = "USD";
    AdValuePrecision precision = AdValuePrecision::Unknown;
};

struct AdapterResponseInfo
{
    std::string adSourceId;
    std::string adSourceName;
    std::string adSourceInstanceId;
    std::string adSourceInstanceName;
    std::string adapterClassName;
    std::int64_t latencyMillis = 0;
};

// Which network served a loaded ad; empty loadedAdapter when none did.
struct ResponseInfo
{
    std::string responseId;
    std::string mediationAdapterClassName;
    std::optional<AdapterResponseInfo> loadedAdapter;
    std::map<std::string, std::string> responseExtras; // e.g. "mediation_group_name"

    std::string ToString() const;
};

struct SecondaryAdError
{
    int code = 0;
    std::string domain = "sandbox.secondary";
    std::string message;

    std::string ToString() const;
};

// Error codes of loads: 0 internal, 1 invalid request, 2 network error, 3 no fill.
struct LoadAdError : SecondaryAdError
{
};

struct SecondaryReward
{
    std::string type = "coins";
    double amount = 1.0;
};

struct AdRequest
{
    std::map<std::string, std::string> extras; // e.g. "collapsible" = "bottom"
};

// A loaded full-screen ad. Its events are raised only while some handle to it is held.
class SecondaryFullScreenAd
{
public:
    virtual ~SecondaryFullScreenAd() = default;

    // Loaded, not shown yet, not destroyed, not expired.
    virtual bool CanShowAd() const = 0;
    virtual void Destroy() = 0;
    virtual ResponseInfo GetResponseInfo() const = 0;
    virtual const std::string& AdUnitId() const = 0;

    SdkEvent<const AdValue&> onAdPaid;
    SdkEvent<> onAdImpressionRecorded;
    SdkEvent<> onAdClicked;
    SdkEvent<> onAdFullScreenContentOpened;
    SdkEvent<> onAdFullScreenContentClosed;
    SdkEvent<const SecondaryAdError&> onAdFullScreenContentFailed;
};

// Show timing: at the next update onAdFullScreenContentFailed, or onAdFullScreenContentOpened,
// onAdImpressionRecorded, onAdPaid and the app going to the background; when it closes the app comes
// back, then the reward callback (rewarded, watched to the end), then onAdFullScreenContentClosed.
class SecondaryInterstitialAd : public SecondaryFullScreenAd
{
public:
    virtual void Show() = 0;
};

class SecondaryRewardedAd : public SecondaryFullScreenAd
{
public:
    virtual void Show(std::function<void(const SecondaryReward&)> onUserEarnedReward) = 0;
};

// Shown like an interstitial; an app-open ad may be shown within 4 hours of its load.
class SecondaryAppOpenAd : public SecondaryFullScreenAd
{
public:
    virtual void Show() = 0;
};

enum class BannerPosition
{
    Top,
    Bottom,
};

// A banner size in density-independent points. The anchored adaptive size is the full width given
// with the height the network picks for it (about 1/8 of the width, 50 to 90 points).
struct BannerSize
{
    int width = 320;
    int height = 50;
    static BannerSize AnchoredAdaptive(int widthPoints);
};

// A banner view: created hidden at a screen edge, loads when asked, refreshes by itself every
// view_refresh seconds while visible. A request with the extra "collapsible" = "bottom" is drawn
// tall (expanded) until the viewer collapses it. Events are raised only while a handle is held.
class SecondaryBannerView
{
public:
    virtual ~SecondaryBannerView() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Destroy() = 0;
    virtual std::optional<ResponseInfo> GetResponseInfo() const = 0;
    virtual const std::string& AdUnitId() const = 0;
    virtual bool IsVisible() const = 0;
    virtual bool IsCollapsed() const = 0;
    // Where it is drawn, in device pixels from the top-left corner (empty before a load).
    virtual Rect RectPx() const = 0;

    SdkEvent<> onBannerAdLoaded;
    SdkEvent<const LoadAdError&> onBannerAdLoadFailed;
    SdkEvent<const AdValue&> onAdPaid;
    SdkEvent<> onAdImpressionRecorded;
    SdkEvent<> onAdClicked;
    SdkEvent<> onAdFullScreenContentOpened; // the collapsible banner expanded
    SdkEvent<> onAdFullScreenContentClosed; // ... and collapsed again
};

// The assets of a loaded native ad for the game to draw itself. Clicks are tracked on the objects
// registered for each asset: a tap on one raises onAdClicked once per tap.
class SecondaryNativeAd
{
public:
    virtual ~SecondaryNativeAd() = default;
    virtual std::string GetHeadlineText() const = 0;
    virtual std::string GetCallToActionText() const = 0;
    virtual std::string GetAdvertiserText() const = 0;
    virtual std::shared_ptr<const Sprite> GetIconTexture() const = 0;
    virtual std::shared_ptr<const Sprite> GetAdChoicesLogoTexture() const = 0;
    virtual std::optional<ResponseInfo> GetResponseInfo() const = 0;
    // False when the object is null or already registered for another asset.
    virtual bool RegisterIconImageGameObject(GameObject* object) = 0;
    virtual bool RegisterAdChoicesLogoGameObject(GameObject* object) = 0;
    virtual bool RegisterHeadlineTextGameObject(GameObject* object) = 0;
    virtual bool RegisterCallToActionTextGameObject(GameObject* object) = 0;
    virtual bool RegisterAdvertiserTextGameObject(GameObject* object) = 0;

    SdkEvent<const AdValue&> onPaidEvent;
    SdkEvent<> onAdClicked;
};

enum class AdapterState
{
    NotReady,
    Ready,
};

struct AdapterStatus
{
    AdapterState state = AdapterState::NotReady;
    std::string description;
    int latencyMillis = 0;
};

struct InitializationStatus
{
    std::map<std::string, AdapterStatus> adapters;
};

enum class ConsentStatus
{
    Unknown,
    NotRequired,
    Required,
    Obtained,
};

struct ConsentRequestParameters
{
    bool tagForUnderAgeOfConsent = false;
    std::vector<std::string> testDeviceHashedIds;
};

struct FormError
{
    int errorCode = 0;
    std::string message;
};

// Every callback and event is raised on the main thread (the game asks for this, and the sandbox
// does nothing else), never inside the call that caused it.
class SecondaryAdSdk
{
public:
    virtual ~SecondaryAdSdk() = default;

    // --- start-up
    virtual void SetRaiseAdEventsOnMainThread(bool on) = 0;
    virtual void SetIosAppPauseOnBackground(bool on) = 0;
    // onComplete runs once, after the SDK's start-up time (also without network: the adapters then
    // report NotReady).
    virtual void Initialize(std::function<void(const InitializationStatus&)> onComplete) = 0;
    virtual bool IsInitialized() const = 0;

    // --- consent. The stored answer survives restarts; CanRequestAds is true when consent was
    // obtained or is not required.
    virtual void RequestConsentInfoUpdate(const ConsentRequestParameters& parameters,
                                          std::function<void(const std::optional<FormError>&)> onDone) = 0;
    virtual bool CanRequestAds() const = 0;
    virtual ConsentStatus GetConsentStatus() const = 0;
    // Shows the form only when consent is required; onDone runs when it closes (or at once when
    // there is nothing to ask), with an error when the form could not be shown.
    virtual void
    LoadAndShowConsentFormIfRequired(std::function<void(const std::optional<FormError>&)> onDone) = 0;
    virtual void ResetConsent() = 0;

    // --- full-screen ads. onLoaded gets the ad or the error, after the load latency.
    using InterstitialLoaded =
        std::function<void(std::shared_ptr<SecondaryInterstitialAd>, const std::optional<LoadAdError>&)>;
    using RewardedLoaded =
        std::function<void(std::shared_ptr<SecondaryRewardedAd>, const std::optional<LoadAdError>&)>;
    virtual void LoadInterstitial(const std::string& adUnitId, const AdRequest& request,
                                  InterstitialLoaded onLoaded) = 0;
    virtual void LoadRewarded(const std::string& adUnitId, const AdRequest& request,
                              RewardedLoaded onLoaded) = 0;
    using AppOpenLoaded =
        std::function<void(std::shared_ptr<SecondaryAppOpenAd>, const std::optional<LoadAdError>&)>;
    virtual void LoadAppOpen(const std::string& adUnitId, const AdRequest& request,
                             AppOpenLoaded onLoaded) = 0;

    // --- banner views (hidden until Show).
    virtual std::shared_ptr<SecondaryBannerView>
    CreateBannerView(const std::string& adUnitId, BannerSize size, BannerPosition position) = 0;
    // Full width of the screen in density-independent points (for adaptive sizes).
    virtual int FullWidthPoints() const = 0;

    // --- native ads: onLoaded gets the ad or the error after the load latency.
    using NativeLoaded =
        std::function<void(std::shared_ptr<SecondaryNativeAd>, const std::optional<LoadAdError>&)>;
    virtual void LoadNativeAd(const std::string& adUnitId, const AdRequest& request,
                              NativeLoaded onLoaded) = 0;
};

} // namespace platform::sdk
