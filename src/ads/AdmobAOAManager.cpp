/*
 * Holds at most one app-open ad and replaces it after each close. LoadAd drops the held ad and
 * sends a request; the answer stores the new ad, stamps its expiry and connects its events, and
 * the close event starts the next load. Answers and events can arrive after this component is
 * gone, so callbacks that use it go through a Handle and check it first.
 */
#include "ads/AdmobAOAManager.h"

#include "ads/AdsManager.h"
#include "platform/log/Log.h"
#include "platform/sdk/SdkSystem.h"
#include "services/AnalyticsManager.h"
#include "services/RemoteConfigControl.h"

using namespace platform;

void AdmobAOAManager::OnCreated()
{
    I = this;
}

void AdmobAOAManager::OnDestroyed()
{
    m_adConnections.Clear();
    _appOpenAd.reset();
    if (I == this) I.Reset();
}

std::string AdmobAOAManager::GetID() const
{
    return RemoteConfigControl::GetString(EnumRemoteVarible::OPEN_AD_UNIT_ID);
}

void AdmobAOAManager::DestroyAd()
{
    if (!_appOpenAd) return;
    LogDebug("Destroying app open ad.");
    // Disconnected before Destroy, so no handler of this class runs for an event raised during the
    // teardown.
    m_adConnections.Clear();
    _appOpenAd->Destroy();
    _appOpenAd.reset();
}

void AdmobAOAManager::LoadAd()
{
    // Comes before the SDK check: without an SDK system the old ad is still dropped and nothing
    // replaces it.
    DestroyAd();
    sdk::SdkSystem* s = sdk::SdkSystem::Current();
    if (!s) return;
    LogDebug("Loading app open ad.");
    Handle<AdmobAOAManager> self(this);
    // Each request takes its own number. With two loads in a row, the first captures 1 and the
    // second 2; when answer 1 arrives late, the member is already 2 and the callback returns
    // without touching the ad.
    const int generation = ++m_loadGeneration;
    s->SecondaryAds().LoadAppOpen(
        GetID(), {},
        [self, generation](std::shared_ptr<sdk::SecondaryAppOpenAd> ad,
                           const std::optional<sdk::LoadAdError>& error)
        {
            AdmobAOAManager* manager = self.Get();
            if (!manager || generation != manager->m_loadGeneration) return;
            // A failed load leaves _appOpenAd empty and schedules no retry; the next LoadAd has to
            // come from a caller.
            if (error)
            {
                LogError("App open ad failed to load an ad with error : " + error->ToString());
                return;
            }
            if (!ad)
            {
                LogError("Unexpected error: App open ad load event fired with  null ad and null error.");
                return;
            }
            LogDebug("App open ad loaded with response : " + ad->GetResponseInfo().ToString());
            manager->_appOpenAd = std::move(ad);
            manager->_expireTime = WallClock::Now() + TIMEOUT;
            manager->RegisterEventHandlers();
        });
}

void AdmobAOAManager::ShowAd()
{
    // The end of the lifetime is exclusive: an ad loaded at 10:00 can be shown until just before
    // 14:00. A miss only logs and requests nothing.
    if (_appOpenAd && _appOpenAd->CanShowAd() && WallClock::Now() < _expireTime)
    {
        LogDebug("Showing app open ad.");
        // Set before Show, so that a failure event raised inside Show can clear it and is not
        // overwritten afterwards.
        m_showing = true;
        _appOpenAd->Show();
        return;
    }
    LogError("App open ad is not ready yet.");
}

void AdmobAOAManager::LogResponseInfo() const
{
    if (_appOpenAd) LogDebug(_appOpenAd->GetResponseInfo().ToString());
}

void AdmobAOAManager::RegisterEventHandlers()
{
    m_adConnections.Clear();
    sdk::SecondaryAppOpenAd& ad = *_appOpenAd;
    Handle<AdmobAOAManager> self(this);
    // Weak, because a strong pointer held by a handler of the ad's own event could keep the ad
    // alive through itself.
    std::weak_ptr<sdk::SecondaryAppOpenAd> weakAd = _appOpenAd;
    m_adConnections.Add(ad.onAdPaid.Connect(
        [weakAd](const sdk::AdValue& value)
        {
            std::optional<sdk::ResponseInfo> response;
            // If the ad is already released, the response stays empty and the payment is still
            // reported.
            if (auto held = weakAd.lock()) response = held->GetResponseInfo();
            if (AnalyticsManager* analytics = AnalyticsManager::Instance.Get())
                analytics->LogAdImpressionAdmob("AOA", value, response);
            LogDebug(Str("App open ad paid ", value.valueMicros, " ", value.currencyCode, "."));
        }));
    m_adConnections.Add(
        ad.onAdImpressionRecorded.Connect([] { LogDebug("App open ad recorded an impression."); }));
    m_adConnections.Add(ad.onAdClicked.Connect([] { LogDebug("App open ad was clicked."); }));
    m_adConnections.Add(
        ad.onAdFullScreenContentOpened.Connect([] { LogDebug("App open ad full screen content opened."); }));
    m_adConnections.Add(ad.onAdFullScreenContentClosed.Connect(
        [self]
        {
            LogDebug("App open ad full screen content closed.");
            AdmobAOAManager* manager = self.Get();
            if (!manager) return;
            manager->m_showing = false;
            // Safe inside the event: disconnecting a running handler only stops its next call.
            manager->LoadAd();
            if (AdsManager* ads = AdsManager::Instance.Get()) ads->TimeCloseAOA = WallClock::Now();
        }));
    m_adConnections.Add(ad.onAdFullScreenContentFailed.Connect(
        [self](const sdk::SecondaryAdError& error)
        {
            LogError("App open ad failed to open full screen content with error : " + error.ToString());
            if (AdmobAOAManager* manager = self.Get()) manager->m_showing = false;
        }));
}
