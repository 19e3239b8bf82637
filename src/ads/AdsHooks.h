// The ad service's calls into ad subsystems that are not built yet: the secondary network's
// full-screen ads, its app-open ads and the native banner overlay. Each hook does what the game
// needs while its subsystem is absent (the safe default named on it); when the subsystem lands,
// the hook body forwards to it and the call sites stay as they are.
#pragma once

#include <functional>
#include <string>

// AdmobManager. Absent: the secondary network never has an ad to show.
struct AdmobHook
{
    // Called once the secondary SDK reports its start-up complete.
    static void Init();
    // callBackClose runs exactly once: when the ad closes, or at once when none can be shown.
    static void ShowInterstitial(std::function<void()> callBackClose);
    // callBack runs only when the reward is granted (absent: never).
    static void ShowRewarded(std::function<void()> callBack);
};

// AdmobAOAManager. Absent: no app-open ad is loaded.
struct AdmobAOAHook
{
    static void LoadAd();
};

// NativeBannerController and NativeBannerAdView. Absent: there is no banner overlay to show.
struct NativeBannerHook
{
    static void ShowNativeBanner();
    static void HideNativeBanner();
    // The install's conversion data, unchanged, for the overlay's own organic decision.
    static void SetConversionData(const std::string& conversionData);
};
