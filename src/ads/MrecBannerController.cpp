/*
 * Puts a collapsible MREC in the banner zone at the bottom of the screen and swaps it with the
 * ordinary banner drawn through AdsManager. ShowBanner picks between the two; when the zone MREC
 * is chosen, a refresh routine runs ZoneStep, and each step that runs restarts the auto-close
 * timer that brings the ordinary banner back. Both timers are routines of the controller, so
 * StopTimers has to run before a new refresh starts. The two small components at the end lift a
 * rect above the native banner zone and tie the banner to a screen's visibility.
 */
#include "ads/MrecBannerController.h"

#include "ads/AdsManager.h"
#include "ads/NativeBannerController.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/sdk/SdkSystem.h"
#include "platform/store/Stores.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "rating/RateManager.h"
#include "services/AppsFlyerManager.h"
#include "services/RemoteConfigControl.h"

using namespace platform;

namespace
{
sdk::MediationSdk* Mediation()
{
    sdk::SdkSystem* s = sdk::SdkSystem::Current();
    return s ? &s->Mediation() : nullptr;
}
// Without an AdsManager the answer is false, so a missing manager does not count as a purchase.
bool RemovedAds()
{
    AdsManager* ads = AdsManager::Instance.Get();
    return ads && ads->IsRemoveAds();
}
void ShowAdsBanner()
{
    if (AdsManager* ads = AdsManager::Instance.Get()) ads->ShowBanner();
}
void HideAdsBanner()
{
    if (AdsManager* ads = AdsManager::Instance.Get()) ads->HideBanner();
}
} // namespace

void MrecBannerController::OnCreated()
{
    I = this;
}

void MrecBannerController::OnDestroyed()
{
    // A newer controller may already have taken the handle, so only the one it still points to
    // clears it.
    if (I == this) I.Reset();
}

// True only when the remote zone id is set and names another unit than AdsManager's MREC. Call it
// after MrecAdUnitIdCollap has been read.
bool MrecBannerController::ZoneUnitDiffers() const
{
    AdsManager* ads = AdsManager::Instance.Get();
    return ads && !MrecAdUnitIdCollap.empty() && MrecAdUnitIdCollap != ads->MrecAdUnitId();
}

void MrecBannerController::OnStarted()
{
    MrecAdUnitIdCollap = RemoteConfigControl::GetString(EnumRemoteVarible::MREC_AD_UNIT_ID_COLLAP);
    AdsManager* ads = AdsManager::Instance.Get();
    sdk::MediationSdk* mediation = Mediation();
    if (ads && mediation)
    {
        // Converts the MREC's pixel height into canvas units and adds the margin. With a canvas
        // 1920 high, a safe area of 2000 px and an MREC of 500 px, h is 500 * 1920 / 2000 + 125 =
        // 605. A safe area of zero height is replaced by 1 to avoid dividing by zero.
        const float canvasHeight =
            _canvasRect ? _canvasRect->Size().y : static_cast<float>(Canvas::kReferenceHeight);
        const float screenHeight = mediation->SafeAreaPixels().y;
        const float h =
            ads->GetMRecPixelSize().y * canvasHeight / (screenHeight > 0.0f ? screenHeight : 1.0f) +
            kZoneMargin;
        if (RectTransform* rect = _nativeBannerRect.Get())
        {
            rect->SetSizeDelta({rect->SizeDelta().x, h});
            // Half the height keeps the lower edge on the anchor when the pivot is centred: for h
            // = 605, y is 302.5.
            rect->SetAnchoredPosition({rect->AnchoredPosition().x, h / 2.0f});
        }
        // The zone shows the collapsible unit: when it names another unit than the popups' MREC,
        // nothing else would create it.
        if (ZoneUnitDiffers()) mediation->CreateMRec(MrecAdUnitIdCollap, sdk::AdViewPosition::BottomCenter);
    }
}

// Stops every routine of this component, so both ids go back to 0 or ZoneStep would later try to
// stop a routine that is already gone.
void MrecBannerController::StopTimers()
{
    StopAllRoutines();
    m_refresh = m_autoClose = 0;
}

void MrecBannerController::ShowBanner(bool isInHome)
{
    if (RemovedAds()) return;
    // Until the rating prompt has been called, players get the ordinary banner only, and neither
    // _isShow nor the timers are touched.
    if (!Zeph::Rate::RateManager::IsCallShowRate())
    {
        ShowAdsBanner();
        return;
    }
    _isShow = true;
    ShowBannerCustomRefresh(isInHome);
}

// Stopping the timers first keeps a second call from leaving two refresh loops running. The zone
// MREC needs both the remote switch and a non-organic user; all others get the ordinary banner.
// The remove-ads and rating checks are in ShowBanner, not here.
void MrecBannerController::ShowBannerCustomRefresh(bool isInHome)
{
    StopTimers();
    if (RemoteConfigControl::GetBool(EnumRemoteVarible::mrec_banner_on_off) &&
        !AppsFlyerManager::IsUserOrganic())
        m_refresh = StartRoutine(RefreshSequence(isInHome));
    else
        ShowAdsBanner();
}

Routine MrecBannerController::RefreshSequence(bool isInHome)
{
    co_await WaitEndOfFrame();
    // Outside home the zone gets a single step and no refresh; at home the loop repeats it until
    // StopTimers ends it.
    if (!isInHome)
    {
        AdsManager* ads = AdsManager::Instance.Get();
        if (!(ads && ads->IsMrecShow)) ZoneStep();
        co_return;
    }
    for (;;)
    {
        AdsManager* ads = AdsManager::Instance.Get();
        // A popup's MREC already on screen makes this round skip the step, but the loop keeps
        // waiting and tries again after the next interval.
        if (!(ads && ads->IsMrecShow)) ZoneStep();
        co_await WaitRealSeconds(
            static_cast<float>(RemoteConfigControl::GetLong(EnumRemoteVarible::time_refresh_mrec_banner)));
    }
}

// One round of the zone: with an MREC loaded it shows the zone and hides the ordinary banner,
// otherwise it only asks for a load and leaves the display to a later round.
void MrecBannerController::ZoneStep()
{
    AdsManager* ads = AdsManager::Instance.Get();
    sdk::MediationSdk* mediation = Mediation();
    if (!ads || !mediation) return;
    if (ads->_isMrecLoaded)
    {
        mediation->UpdateMRecPosition(ads->MrecAdUnitId(), sdk::AdViewPosition::BottomCenter);
        mediation->ShowMRec(MrecAdUnitIdCollap);
        if (GameObject* zone = _mrecBannerZone.Get()) zone->SetActive(true);
        ads->HideBanner();
    }
    else
        ads->LoadMREC();
    // Each step restarts the countdown. With a refresh of 30 s and an auto-close of 10 s, the zone
    // is up for 10 s and the ordinary banner for the next 20 s.
    if (m_autoClose) StopRoutine(m_autoClose);
    m_autoClose = StartRoutine(AutoClose());
}

Routine MrecBannerController::AutoClose()
{
    co_await WaitRealSeconds(
        static_cast<float>(RemoteConfigControl::GetLong(EnumRemoteVarible::time_auto_close_mrec_banner)));
    // Cleared before closing because this routine is about to end, and ZoneStep must not stop it
    // by a stale id.
    m_autoClose = 0;
    CloseMrecBanner();
}

// Leaves the refresh loop running, so at home the zone can return at the next round.
// HideMrecCollap does the same and also ends the timers.
void MrecBannerController::CloseMrecBanner()
{
    if (sdk::MediationSdk* mediation = Mediation(); mediation && !MrecAdUnitIdCollap.empty())
        mediation->HideMRec(MrecAdUnitIdCollap);
    if (GameObject* zone = _mrecBannerZone.Get()) zone->SetActive(false);
    ShowAdsBanner();
}

void MrecBannerController::HideMrecCollap()
{
    _isShow = false;
    StopTimers();
    if (sdk::MediationSdk* mediation = Mediation(); mediation && !MrecAdUnitIdCollap.empty())
        mediation->HideMRec(MrecAdUnitIdCollap);
    if (GameObject* zone = _mrecBannerZone.Get()) zone->SetActive(false);
    ShowAdsBanner();
}

// Unlike HideMrecCollap, ends with no banner at all, the ordinary one included.
void MrecBannerController::HideAllBanner()
{
    _isShow = false;
    StopTimers();
    if (sdk::MediationSdk* mediation = Mediation(); mediation && !MrecAdUnitIdCollap.empty())
        mediation->HideMRec(MrecAdUnitIdCollap);
    if (GameObject* zone = _mrecBannerZone.Get()) zone->SetActive(false);
    HideAdsBanner();
}

void MrecBannerController::ShowSmallBanner()
{
    if (RemovedAds()) return;
    _isShow = true;
    ShowAdsBanner();
}

void MrecBannerController::ShowMREC()
{
    if (AdsManager* ads = AdsManager::Instance.Get()) ads->ShowMRec();
}

void MrecBannerController::HideMREC()
{
    if (AdsManager* ads = AdsManager::Instance.Get()) ads->HideMRec();
}

// --- StayAboveBannerZone

void StayAboveBannerZone::OnLateFrame()
{
    RectTransform* rect = Owner()->Rect();
    if (!rect) return;
    float lift = 0.0f;
    if (NativeBannerController* native = NativeBannerController::I.Get())
    {
        NativeBannerAdView* view = native->NativeAdsBannerView();
        GameObject* zone = native->_nativeBannerZone.Get();
        if (view && view->_isNativeBannerActive && zone && zone->ActiveInHierarchy() && zone->Rect())
            lift = zone->Rect()->SizeDelta().y;
    }
    const Vec2 p = rect->AnchoredPosition();
    // Written only when y differs, so a settled layout is not touched every frame. With baseY 40
    // and a zone 150 high, y becomes 190, and it returns to 40 when the zone goes away.
    if (p.y != baseY + lift) rect->SetAnchoredPosition({p.x, baseY + lift});
}

// --- BannerAdsLoader

void BannerAdsLoader::OnEnabled()
{
    if (AdsManager* ads = AdsManager::Instance.Get()) ads->ShowBanner();
}

void BannerAdsLoader::OnDisabled()
{
    if (AdsManager* ads = AdsManager::Instance.Get()) ads->HideBanner();
}
