/*
 * Loads one native ad for the shop panel and draws it with the game's own images and texts.
 * OnStarted sends the first request, the load callback stores the ad and raises a flag, and the
 * next OnFrame consumes the flag and fills the panel. After a failure the request is repeated when
 * the panel is enabled or a remote fetch completes. Callbacks hold a handle rather than a pointer,
 * because the panel may be gone when they run.
 */
#include "ads/NativeAdsUI.h"

#include "ads/AdsManager.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/sdk/SdkSystem.h"
#include "platform/ui/Graphic.h"
#include "services/RemoteConfigControl.h"
#include "shop/Shop.h"

using namespace platform;

namespace
{
bool AdsRemoved()
{
    AdsManager* ads = AdsManager::Instance.Get();
    return ads && ads->IsRemoveAds();
}
void Show(const Handle<GameObject>& o, bool on)
{
    if (GameObject* g = o.Get()) g->SetActive(on);
}
} // namespace

void NativeAdsUI::OnEnabled()
{
    Handle<NativeAdsUI> self(this);
    m_shopConnection.Add(Shop::OnHideInterativeNative.Connect(
        [self](bool on)
        {
            if (NativeAdsUI* ui = self.Get()) ui->HideInteracNative(on);
        }));
    // The panel has no refresh loop: a failed load (an empty unit id before the first fetch, no
    // fill) is asked for again when the remote values arrive and at the next opening.
    m_shopConnection.Add(RemoteConfigControl::OnFetchDone.Connect(
        [self]
        {
            if (NativeAdsUI* ui = self.Get()) ui->RetryAfterFailure();
        }));
    RetryAfterFailure();
}

// Asks again only after a failure, and only with no request in flight, no ad held and ads not
// removed. m_failed starts false, so the first request is left to OnStarted.
void NativeAdsUI::RetryAfterFailure()
{
    if (m_failed && !m_requesting && !nativeAd && !AdsRemoved()) RequestNativeAd();
}

void NativeAdsUI::OnStarted()
{
    const bool removed = AdsRemoved();
    if (RemoteConfigControl::GetBool(EnumRemoteVarible::native_ad_on_off) || removed)
        Owner()->SetActive(false);
    // Only the remove-ads flag holds back this request; the remote switch hides the panel but does
    // not stop the load.
    if (!removed) RequestNativeAd();
    Show(_content, false);
    Show(_loading, true);
}

void NativeAdsUI::OnDisabled()
{
    // OnEnabled connects again at each opening, so without this clear every reopening would add
    // another pair of handlers.
    m_shopConnection.Clear();
}

void NativeAdsUI::RequestNativeAd()
{
    sdk::SdkSystem* s = sdk::SdkSystem::Current();
    if (!s) return;
    // Both flags are set before the load call; set afterwards, they would overwrite the result of
    // a callback that ran inside it.
    m_requesting = true;
    m_failed = false;
    Handle<NativeAdsUI> self(this);
    s->SecondaryAds().LoadNativeAd(
        RemoteConfigControl::GetString(EnumRemoteVarible::NATIVE_AD_UNIT_ID), sdk::AdRequest{},
        [self](std::shared_ptr<sdk::SecondaryNativeAd> ad, const std::optional<sdk::LoadAdError>& error)
        {
            NativeAdsUI* ui = self.Get();
            if (!ui) return;
            ui->m_requesting = false;
            // An answer with neither an error nor an ad also counts as a failure, so it is retried
            // too.
            if (error || !ad)
            {
                LogDebug("NativeAdsUI: no ad: " + (error ? error->ToString() : std::string("empty answer")));
                ui->m_failed = true;
                return;
            }
            // Only the flag here: the panel is filled by the next frame.
            ui->nativeAd = std::move(ad);
            ui->nativeAdLoaded = true;
        });
    LogDebug("RequestNativeAd");
}

void NativeAdsUI::OnFrame()
{
    if (!nativeAdLoaded) return;
    // Lowered before filling, so each loaded ad is drawn and registered once.
    nativeAdLoaded = false;
    Fill();
}

// Swaps the loading view for the content, then fills each widget that is assigned and registers
// its object with the ad so the network can track it. Unassigned widgets are skipped in both
// passes.
void NativeAdsUI::Fill()
{
    sdk::SecondaryNativeAd* ad = nativeAd.get();
    if (!ad) return;
    Show(_content, true);
    Show(_loading, false);
    Image* icon = _icon.Get();
    Image* adChoices = _adChoices.Get();
    Text* headline = _adHeadline.Get();
    Text* callToAction = _adCallToAction.Get();
    Text* advertiser = _adAdvertiser.Get();
    if (icon) icon->SetSprite(ad->GetIconTexture());
    if (adChoices) adChoices->SetSprite(ad->GetAdChoicesLogoTexture());
    if (callToAction) callToAction->SetText(ad->GetCallToActionText());
    if (headline) headline->SetText(ad->GetHeadlineText());
    if (advertiser) advertiser->SetText(ad->GetAdvertiserText());
    if (icon) ad->RegisterIconImageGameObject(icon->Owner());
    if (adChoices) ad->RegisterAdChoicesLogoGameObject(adChoices->Owner());
    if (headline) ad->RegisterHeadlineTextGameObject(headline->Owner());
    if (callToAction) ad->RegisterCallToActionTextGameObject(callToAction->Owner());
    if (advertiser) ad->RegisterAdvertiserTextGameObject(advertiser->Owner());
}

// The parameter is the wanted touch state, so true enables touches in spite of the method's name.
// The call to action, advertiser and AdChoices widgets are not switched here.
void NativeAdsUI::HideInteracNative(bool On)
{
    if (Image* icon = _icon.Get()) icon->SetRaycastTarget(On);
    if (Text* headline = _adHeadline.Get()) headline->SetRaycastTarget(On);
    if (Collider2D* c = _col.Get()) c->SetEnabled(On);
    if (Collider2D* c = adHeadLine.Get()) c->SetEnabled(On);
}
