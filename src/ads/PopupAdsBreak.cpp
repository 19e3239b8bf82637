/*
 * Counts unfrozen play time, and each time the count is full makes one attempt at an ad break.
 * OnFrame does the counting, CountDownShowAds checks the remote policy and opens the overlay, and
 * the CountDown routine freezes the game, writes the digits and asks for the ad. The open overlay
 * stops OnFrame from counting, so a second attempt cannot start during a countdown.
 */
#include "ads/PopupAdsBreak.h"

#include "ads/AdsManager.h"
#include "audio/SoundController.h"
#include "platform/core/Singleton.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Physics.h"
#include "platform/time/Time.h"
#include "platform/ui/Graphic.h"
#include "rating/RateManager.h"
#include "services/RemoteConfigControl.h"
#include "state/GlobalConfig.h"

using namespace platform;

void PopupAdsBreak::OnFrame()
{
    GameObject* overlay = content.Get();
    GlobalConfig* config = GlobalConfig::Ins();
    GameObject* loading = config ? config->panelLoading.Get() : nullptr;
    if ((overlay && overlay->ActiveSelf()) || (loading && loading->ActiveInHierarchy()) ||
        !Zeph::Rate::RateManager::IsCallShowRate() || GlobalConfig::TimesCalledShowRateFirst() <= 0 ||
        !Physics2D::AutoSimulation())
        return;
    timeUpdate += Time::Delta();
    if (timeUpdate < _cappingTime) return;
    isUntimeScale = Time::Scale() == 0.0f;
    if (isUntimeScale)
        if (SoundController* sound = Singleton<SoundController>::Find()) sound->PauseAllSoundInGameFx();
    // The count starts again even when CountDownShowAds then refuses, so a refused attempt costs
    // another full _cappingTime.
    timeUpdate = 0.0f;
    CountDownShowAds();
}

void PopupAdsBreak::CountDownShowAds()
{
    const bool on = RemoteConfigControl::GetBool(EnumRemoteVarible::adsbreak_ad_on_off);
    const auto cap =
        static_cast<double>(RemoteConfigControl::GetLong(EnumRemoteVarible::adsbreak_ad_capping_time));
    AdsManager* ads = AdsManager::Instance.Get();
    // The cap runs on unscaled time from the last close: closed at 100 s with a cap of 60,
    // attempts are refused until 160 s.
    if (!on || Time::RealTime() < _timeCloseAds + cap || !ads || ads->IsRemoveAds()) return;
    LogDebug(Str("Ad break: countdown at ", Time::RealTime(), " s"));
    if (GameObject* overlay = content.Get()) overlay->SetActive(true);
    isShowingMrec = ads->IsMrecShow;
    if (isShowingMrec) ads->HideMRec();
    StartRoutine(CountDown());
}

Routine PopupAdsBreak::CountDown()
{
    Time::SetScale(0.0f);
    if (Text* t = txtTimeCount.Get()) t->SetText(Str(3));
    // Real seconds, because the time scale is 0 here and a scaled wait would not end.
    co_await WaitRealSeconds(0.7f);
    if (Text* t = txtTimeCount.Get()) t->SetText(Str(3, " ", 2));
    co_await WaitRealSeconds(0.7f);
    if (Text* t = txtTimeCount.Get()) t->SetText(Str(3, " ", 2, " ", 1));
    co_await WaitRealSeconds(0.1f);
    // The ad may close after this component is destroyed, so the callback holds a handle and
    // checks it.
    Handle<PopupAdsBreak> self(this);
    if (AdsManager* ads = AdsManager::Instance.Get())
        ads->ShowInterstitial(
            [self]
            {
                PopupAdsBreak* b = self.Get();
                if (!b) return;
                b->_timeCloseAds = Time::RealTime();
                if (b->isShowingMrec)
                    if (AdsManager* a = AdsManager::Instance.Get()) a->ShowMRec();
            },
            "adsbreak", true);
    if (GameObject* overlay = content.Get()) overlay->SetActive(false);
    // A game that was already frozen when the attempt began stays frozen.
    if (!isUntimeScale)
    {
        Time::SetScale(1.0f);
        if (SoundController* sound = Singleton<SoundController>::Find()) sound->ResumeAllSoundFxInGame();
    }
}
