// Banner-area helpers. MrecBannerController: an MREC shown in the banner zone at the bottom, with
// its own refresh and auto-close clocks (real time). BannerAdsLoader: the banner follows the
// visibility of the screen it sits on.
#pragma once

#include "platform/core/Object.h"
#include "platform/object/Component.h"
#include "platform/routine/Routine.h"

#include <string>

namespace platform
{
class GameObject;
class RectTransform;
} // namespace platform

class MrecBannerController : public platform::Component
{
public:
    static inline platform::Handle<MrecBannerController> I;
    static constexpr float kZoneMargin = 125.0f; // canvas units added above the MREC's height

    platform::Handle<platform::GameObject> _mrecBannerZone;      // shown while the zone's MREC is up
    platform::Handle<platform::RectTransform> _nativeBannerRect; // the banner area, sized at start
    platform::Handle<platform::RectTransform> _canvasRect;
    bool _isShow = false;
    float timeShowAds = -999.0f;
    std::string MrecAdUnitIdCollap; // MREC_AD_UNIT_ID_COLLAP, read at start

    void ShowBanner(bool isInHome);
    void ShowBannerCustomRefresh(bool isInHome);
    void ShowSmallBanner();
    void HideAllBanner();
    void HideMrecCollap();
    void CloseMrecBanner();
    void ShowMREC();
    void HideMREC();

protected:
    void OnCreated() override;
    void OnStarted() override;
    void OnDestroyed() override;

private:
    platform::Routine RefreshSequence(bool isInHome);
    platform::Routine AutoClose();
    void ZoneStep();
    void StopTimers();
    bool ZoneUnitDiffers() const;

    platform::RoutineId m_refresh = 0;
    platform::RoutineId m_autoClose = 0;
};

// Keeps a bottom-anchored rect (the boosters) clear of the native banner zone while the zone
// holds the ad: its y is its designed y plus the zone's height.
class StayAboveBannerZone : public platform::Component
{
public:
    float baseY = 0.0f; // canvas units, the designed anchored y
protected:
    void OnLateFrame() override;
};

class BannerAdsLoader : public platform::Component
{
protected:
    void OnEnabled() override;
    void OnDisabled() override;
};
