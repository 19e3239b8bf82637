/*
 * Owns one banner view and takes it through creation, loading, showing and destruction. LoadBanner
 * creates the view when there is none, requests an ad and leaves the view hidden; the load events
 * then call OnLoadSuccess or OnLoadFail, where the owner decides what is visible. Destroying the
 * view also drops its event connections, so the next LoadBanner starts from a new view.
 */
#include "ads/AdmobBannerLoader.h"

#include "ads/AdsManager.h"
#include "platform/log/Log.h"
#include "platform/sdk/SdkSystem.h"
#include "services/RemoteConfigControl.h"

using namespace platform;

void AdmobBannerLoader::OnDestroyed()
{
    m_connections.Clear();
    if (m_view) m_view->Destroy();
    m_view.reset();
}

// The unit id is read here and not at load time, so a SetID made while a view exists takes effect
// with the next view created.
void AdmobBannerLoader::CreateBannerView()
{
    sdk::SdkSystem* s = sdk::SdkSystem::Current();
    if (!s) return;
    // Unit ids are credentials: logged masked.
    LogDebug("Creating banner view : " + sdk::MaskSecret(_bannerAdUnitId));
    // The old view goes first, so this loader never holds two banners at the bottom of the screen.
    if (m_view) DestroyBanner();
    sdk::SecondaryAdSdk& secondary = s->SecondaryAds();
    m_view = secondary.CreateBannerView(_bannerAdUnitId,
                                        sdk::BannerSize::AnchoredAdaptive(secondary.FullWidthPoints()),
                                        sdk::BannerPosition::Bottom);
    RegisterEvents();
    LogDebug("Banner view created.");
}

void AdmobBannerLoader::LoadBanner()
{
    AdsManager* ads = AdsManager::Instance.Get();
    // Without an AdsManager ads count as not removed, and the remote flag alone decides.
    if ((ads && ads->IsRemoveAds()) || !RemoteConfigControl::GetBool(EnumRemoteVarible::banner_ad_on_off))
        return;
    if (!m_view) CreateBannerView();
    // Still null when there is no SDK system, since CreateBannerView then returns without making a
    // view.
    if (!m_view) return;
    sdk::AdRequest request;
    if (_isCollapsible) request.extras["collapsible"] = "bottom";
    LogDebug("Loading banner ad.");
    // An existing view is reused for later requests, so the flag of the previous ad is cleared.
    // Doing it before LoadAd keeps a load event raised inside that call from being overwritten.
    m_isLoaded = false;
    m_view->LoadAd(request);
    // Hides a view that was already visible too; a caller refreshing a banner on screen has to
    // call ShowBanner again, as AdmobManager::RefreshBanner does.
    m_view->Hide();
}

void AdmobBannerLoader::ShowBanner()
{
    if (!m_view) return;
    LogDebug("Showing banner view.");
    m_view->Show();
}

void AdmobBannerLoader::HideBanner()
{
    if (!m_view) return;
    LogDebug("Hiding banner view.");
    m_view->Hide();
}

void AdmobBannerLoader::DestroyBanner()
{
    if (!m_view) return;
    LogDebug("Destroying banner view.");
    m_connections.Clear();
    m_view->Destroy();
    m_view.reset();
    m_isLoaded = false;
}

void AdmobBannerLoader::RegisterEvents()
{
    m_connections.Clear();
    Handle<AdmobBannerLoader> self(this);
    std::weak_ptr<sdk::SecondaryBannerView> weak = m_view;
    sdk::SecondaryBannerView& view = *m_view;
    m_connections.Add(view.onBannerAdLoaded.Connect(
        [self, weak]
        {
            AdmobBannerLoader* loader = self.Get();
            auto v = weak.lock();
            if (!loader || !v) return;
            // Set before the callback, so that IsLoaded is already true for code run by
            // OnLoadSuccess.
            loader->m_isLoaded = true;
            LogDebug("Banner view loaded an ad with response : " +
                     (v->GetResponseInfo() ? v->GetResponseInfo()->ToString() : std::string("none")));
            if (loader->OnLoadSuccess) loader->OnLoadSuccess();
        }));
    m_connections.Add(view.onBannerAdLoadFailed.Connect(
        [self](const sdk::LoadAdError& error)
        {
            LogError("Banner view failed to load an ad with error : " + error.ToString());
            // Handle and callback are both checked: the loader may be gone, and OnLoadFail is
            // optional.
            if (AdmobBannerLoader* loader = self.Get(); loader && loader->OnLoadFail) loader->OnLoadFail();
        }));
    m_connections.Add(view.onAdPaid.Connect(
        [](const sdk::AdValue& value)
        { LogDebug(Str("Banner view paid ", value.valueMicros, " ", value.currencyCode, ".")); }));
    m_connections.Add(
        view.onAdImpressionRecorded.Connect([] { LogDebug("Banner view recorded an impression."); }));
    m_connections.Add(view.onAdClicked.Connect([] { LogDebug("Banner view was clicked."); }));
    m_connections.Add(view.onAdFullScreenContentOpened.Connect(
        [] { LogDebug("Banner view full screen content opened."); }));
    m_connections.Add(view.onAdFullScreenContentClosed.Connect(
        [] { LogDebug("Banner view full screen content closed."); }));
}
