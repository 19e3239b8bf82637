/*
 * Hooks with empty bodies, except that the interstitial one runs its close callback at once so
 * callers continue.
 */
#include "ads/AdsHooks.h"

void AdmobHook::Init() {}

void AdmobHook::ShowInterstitial(std::function<void()> callBackClose)
{
    if (callBackClose) callBackClose();
}

void AdmobHook::ShowRewarded(std::function<void()>) {}

void AdmobAOAHook::LoadAd() {}

void NativeBannerHook::ShowNativeBanner() {}
void NativeBannerHook::HideNativeBanner() {}
void NativeBannerHook::SetConversionData(const std::string&) {}
