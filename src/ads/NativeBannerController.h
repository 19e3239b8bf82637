// The native banner overlay: the banner the player sees. NativeBannerController creates the
// overlay plug-in, forwards show/hide and hears the plug-in's JSON events; NativeBannerAdView keeps
// the overlay's settings, decides whether the zone holds the ad (paid installs only) and reloads it.
#pragma once

#include "platform/core/Object.h"
#include "platform/object/Component.h"
#include "platform/routine/Routine.h"
#include "services/ServiceConnections.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform
{
class GameObject;
namespace sdk
{
class NativeOverlayPlugin;
}
} // namespace platform

// One plug-in event; the JSON keys are the field names.
struct AdEventData
{
    std::string eventName; // "AdLoaded", "AdClicked", "PaidEvent"
    std::int64_t valueMicros = 0;
    std::string currencyCode;
    int precisionType = 0;
    std::string errorCode;
    std::string message;

    // Fails (error set) on bad JSON, a non-object, nesting deeper than 64 or a field of the wrong type.
    static std::optional<AdEventData> Parse(const std::string& json, std::string* error);
};

class NativeBannerAdView : public platform::Component
{
public:
    static constexpr const char* kIsCheckedUserOrganic = "NativeAdsBannerView_IsCheckedUserOrganic";
    static constexpr const char* kIsUserOrganic = "NativeAdsBannerView_IsUserOrganic";

    double _timeRequestNative = -999.0; // game time of the last request
    std::string _adUnitID;
    double _bannerNativeSize = 0.0; // zone height as a fraction of the screen height
    std::int64_t _bannerNativeRefreshTime = 30;
    std::int64_t _bannerNativeTimeCapping = 30;
    bool _bannerNativeOnOff = false;
    bool _isNativeBannerActive = false; // once true, true for the run

    // Before attribution data has come this is true (stored default 1).
    static bool IsUserOrganic();
    static bool IsCheckedUserOrganic();

    void Init(const std::string& adUnitID, bool bannerNativeOnOff, double bannerNativeSize,
              std::int64_t bannerNativeRefreshTime, std::int64_t bannerNativeTimeCapping);
    void CheckEnableNativeBanner();
    void SetNativeAdZone(int size, bool isActive);
    void SetConversionData(const std::string& conversionData);
    static bool IsMediaSourceNonOrganic(const std::string& mediaSource);
    void RequestNativeAd();
    void NativeAd_OnAdClick();
    void SetupForTest();
    // _bannerNativeSize x the screen height in pixels, truncated.
    int ZoneSizePx() const;

protected:
    void OnEnabled() override;

private:
    platform::Routine RequestLoop();
};

class NativeBannerController : public platform::Component
{
public:
    static inline platform::Handle<NativeBannerController> I;

    platform::Handle<NativeBannerAdView> _nativeAdsBannerView; // editor-set
    platform::Handle<platform::GameObject> _nativeBannerZone;  // editor-set

    NativeBannerAdView* NativeAdsBannerView() const { return _nativeAdsBannerView.Get(); }
    // The plug-in object; null without the sandbox SDKs.
    platform::sdk::NativeOverlayPlugin* AdManager() const;

    void ShowNativeBanner();
    void HideNativeBanner();
    void UpdateNativeBannerSettings();
    void OnAdEvent(const std::string& json);
    // The reserved strip is drawn only once the zone holds the ad.
    void RefreshZoneLook();

protected:
    void OnCreated() override;
    void OnEnabled() override;
    void OnStarted() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    ServiceConnections m_pluginConnection;
    ServiceConnections m_fetchConnection;
};
