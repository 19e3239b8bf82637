/*
 * Runs the native banner overlay: the view holds the ad unit, size and timing and asks the plug-in
 * for ads, while the controller feeds it remote settings and routes plug-in events back. The
 * overlay turns on only when the remote switch is on and the stored attribution says the user is
 * not organic, so both a remote fetch and conversion data end in CheckEnableNativeBanner. Once
 * active, the view stays active for its lifetime as far as this code goes. Showing the banner
 * enables the view, which starts its request loop; hiding it disables the view and tells the
 * plug-in to hide the ad.
 */
#include "ads/NativeBannerController.h"

#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/sdk/AttributionSdk.h"
#include "platform/sdk/SdkJson.h"
#include "platform/sdk/SdkSystem.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "services/AnalyticsManager.h"
#include "services/RemoteConfigControl.h"

#include <algorithm>
#include <map>

using namespace platform;

namespace
{
// Null while no SDK system exists, so each call on the plug-in here is guarded.
sdk::NativeOverlayPlugin* Plugin()
{
    sdk::SdkSystem* s = sdk::SdkSystem::Current();
    return s ? &s->NativeOverlay() : nullptr;
}

// Height of the safe area in pixels, with 1920 as a stand-by when there is no SDK system.
float ScreenHeightPx()
{
    sdk::SdkSystem* s = sdk::SdkSystem::Current();
    return s ? s->Mediation().SafeAreaPixels().y : 1920.0f;
}

// A missing or null field is accepted and leaves *out at its default. A wrong type or an integer
// that does not fit T fails with a message in *error. Numbers must be JSON integers: 12 passes,
// while "12" and 12.5 are refused.
template <class T> bool ReadField(const nlohmann::json& j, const char* key, T* out, std::string* error)
{
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return true;
    bool ok = false;
    if constexpr (std::is_same_v<T, std::string>)
        ok = it->is_string();
    else
        ok = it->is_number_integer();
    if (!ok)
    {
        *error =
            Str("field ", key, ": expected ", std::is_same_v<T, std::string> ? "a string" : "an integer");
        return false;
    }
    if constexpr (std::is_same_v<T, std::string>)
        *out = it->get<std::string>();
    else
    {
        const auto v = it->get<long long>();
        // Checked in long long before narrowing, so that 3000000000 meant for a 32-bit int is
        // refused instead of wrapping to a negative number.
        if (v < static_cast<long long>(std::numeric_limits<T>::min()) ||
            v > static_cast<long long>(std::numeric_limits<T>::max()))
        {
            *error = Str("field ", key, ": out of range");
            return false;
        }
        *out = static_cast<T>(v);
    }
    return true;
}
} // namespace

// --- AdEventData

std::optional<AdEventData> AdEventData::Parse(const std::string& json, std::string* error)
{
    nlohmann::json j;
    if (!sdk::ParseJson(json, &j, error)) return std::nullopt;
    if (!j.is_object())
    {
        *error = "expected a JSON object";
        return std::nullopt;
    }
    // One bad field rejects the whole event, so callers never see a half-filled record.
    AdEventData data;
    if (!ReadField(j, "eventName", &data.eventName, error) ||
        !ReadField(j, "valueMicros", &data.valueMicros, error) ||
        !ReadField(j, "currencyCode", &data.currencyCode, error) ||
        !ReadField(j, "precisionType", &data.precisionType, error) ||
        !ReadField(j, "errorCode", &data.errorCode, error) || !ReadField(j, "message", &data.message, error))
        return std::nullopt;
    return data;
}

// --- NativeBannerAdView

bool NativeBannerAdView::IsUserOrganic()
{
    // The default of 1 treats a user with no stored answer as organic, which keeps the native
    // banner off until attribution data says otherwise.
    return Settings().GetInt(kIsUserOrganic, 1) == 1;
}

bool NativeBannerAdView::IsCheckedUserOrganic()
{
    return Settings().GetInt(kIsCheckedUserOrganic, 0) == 1;
}

void NativeBannerAdView::Init(const std::string& adUnitID, bool bannerNativeOnOff, double bannerNativeSize,
                              std::int64_t bannerNativeRefreshTime, std::int64_t bannerNativeTimeCapping)
{
    _adUnitID = adUnitID;
    _bannerNativeOnOff = bannerNativeOnOff;
    _bannerNativeSize = bannerNativeSize;
    _bannerNativeRefreshTime = bannerNativeRefreshTime;
    _bannerNativeTimeCapping = bannerNativeTimeCapping;
    // Must come last, since it reads the switch and the size assigned above.
    CheckEnableNativeBanner();
}

// The remote size is a fraction of the safe-area height, cut to whole pixels: 0.085 of 1999 px is
// 169.915, which gives 169.
int NativeBannerAdView::ZoneSizePx() const
{
    return static_cast<int>(_bannerNativeSize * ScreenHeightPx());
}

// Activation is one-way: once active, this returns at once, so later settings neither switch the
// zone off nor resend its size. While inactive, each call sends the current size with the zone
// view off, until both conditions hold.
void NativeBannerAdView::CheckEnableNativeBanner()
{
    if (_isNativeBannerActive) return;
    const bool active = _bannerNativeOnOff && !IsUserOrganic();
    if (active) _isNativeBannerActive = true;
    SetNativeAdZone(ZoneSizePx(), active);
}

void NativeBannerAdView::SetNativeAdZone(int size, bool isActive)
{
    sdk::NativeOverlayPlugin* plugin = Plugin();
    if (!plugin) return;
    // The size goes first, so a zone being switched on already has its new height.
    plugin->Call("setZone", {size});
    plugin->Call("setZoneView", {isActive});
}

bool NativeBannerAdView::IsMediaSourceNonOrganic(const std::string& mediaSource)
{
    static const char* const kPaid[] = {"mintegral_int",  "googleadwords_int", "applovin_int", "unityads_int",
                                        "ironsource_int", "tiktokglobal_int",  "Facebook Ads"};
    // Compares whole strings with case, so a source spelled differently from the list counts as
    // organic.
    return std::any_of(std::begin(kPaid), std::end(kPaid), [&](const char* s) { return mediaSource == s; });
}

// Takes the attribution answer as JSON and settles once whether the user is organic. Data that
// cannot be parsed or has no af_status changes nothing, so a later answer can still decide.
void NativeBannerAdView::SetConversionData(const std::string& conversionData)
{
    std::map<std::string, std::string> data;
    std::string error;
    if (!sdk::ParseAttributionJson(conversionData, &data, &error))
    {
        LogError("Failed to process conversion data: " + error);
        return;
    }
    if (!data.contains("af_status")) return;
    // Only the first usable answer is stored; later ones skip the write and merely run the
    // activation check again.
    if (!IsCheckedUserOrganic())
    {
        auto source = data.find("media_source");
        // A missing media_source counts as organic, as does one not on the list. A listed source
        // stores 0, which lets the banner activate.
        const bool organic = !(source != data.end() && IsMediaSourceNonOrganic(source->second));
        // Both keys in one flush: a crash in between must not leave the check done without its answer.
        Settings().SetInt(kIsCheckedUserOrganic, 1);
        Settings().SetInt(kIsUserOrganic, organic ? 1 : 0);
        if (!Settings().Flush())
            LogError("Failed to process conversion data: the settings could not be saved");
    }
    CheckEnableNativeBanner();
    // The check above may just have activated the view, so the strip behind the overlay has to be
    // redrawn to match.
    if (NativeBannerController* controller = NativeBannerController::I.Get()) controller->RefreshZoneLook();
}

// Marks the user as non-organic without setting the checked key, so the first real attribution
// answer can still replace this value.
void NativeBannerAdView::SetupForTest()
{
    Settings().SetInt(kIsUserOrganic, 0);
    Settings().Flush();
    CheckEnableNativeBanner();
}

void NativeBannerAdView::RequestNativeAd()
{
    // RequestLoop counts the refresh interval from this time, so it is stored on the same game
    // clock.
    _timeRequestNative = Time::GameTime();
    if (sdk::NativeOverlayPlugin* plugin = Plugin()) plugin->Call("loadNativeAd", {_adUnitID});
}

// Takes the zone down after a click and puts it back once the capping time has passed. With a
// capping of 30, the zone returns 30 real seconds later, at the size it had when clicked.
void NativeBannerAdView::NativeAd_OnAdClick()
{
    const int size = ZoneSizePx();
    SetNativeAdZone(size, false);
    // An inactive view had no zone to restore, so no timer is started for it.
    if (!_isNativeBannerActive) return;
    Handle<NativeBannerAdView> self(this);
    const float capping = static_cast<float>(_bannerNativeTimeCapping);
    // On real time, and not tied to this object: the banner may be hidden meanwhile.
    RunDetached(
        [](Handle<NativeBannerAdView> view, float seconds, int px) -> Routine
        {
            // The view, delay and size are passed as parameters, not captured: the lambda object
            // is gone once the full expression ends, while parameters live on in the coroutine's
            // frame.
            co_await WaitRealSeconds(seconds);
            // The view may have been destroyed during the wait; the handle then gives null and the
            // zone is left alone.
            if (NativeBannerAdView* v = view.Get()) v->SetNativeAdZone(px, true);
        }(self, capping, size));
}

void NativeBannerAdView::OnEnabled()
{
    StartRoutine(RequestLoop());
}

Routine NativeBannerAdView::RequestLoop()
{
    // Hiding and showing the banner must not bring a request forward. If the last one was at 100
    // s, the refresh is 30 s and it is now 110 s, the wait is 20 s; once the interval has passed,
    // it is 0.
    const double first =
        std::max(0.0, _timeRequestNative + static_cast<double>(_bannerNativeRefreshTime) - Time::GameTime());
    co_await WaitSeconds(static_cast<float>(first));
    for (;;)
    {
        RequestNativeAd();
        // The interval is read again each round, so a fetched value applies from the next wait.
        // The floor of 1 s keeps a zero or negative setting from requesting without pause.
        co_await WaitSeconds(static_cast<float>(std::max<std::int64_t>(1, _bannerNativeRefreshTime)));
    }
}

// --- NativeBannerController

sdk::NativeOverlayPlugin* NativeBannerController::AdManager() const
{
    return Plugin();
}

void NativeBannerController::OnCreated()
{
    I = this;
    sdk::NativeOverlayPlugin* plugin = Plugin();
    if (!plugin) return;
    Handle<NativeBannerController> self(this);
    // Plug-in events arrive as messages to this object.
    m_pluginConnection.Add(plugin->onAdEvent.Connect(
        [self](const std::string& json)
        {
            if (NativeBannerController* c = self.Get()) c->OnAdEvent(json);
        }));
    plugin->Call("setupLayout");
}

void NativeBannerController::OnEnabled()
{
    Handle<NativeBannerController> self(this);
    m_fetchConnection.Add(RemoteConfigControl::OnFetchDone.Connect(
        [self]
        {
            if (NativeBannerController* c = self.Get()) c->UpdateNativeBannerSettings();
        }));
}

void NativeBannerController::OnStarted()
{
    // Applies the values at hand now, which also covers a fetch that finished before the handler
    // was connected.
    UpdateNativeBannerSettings();
}

void NativeBannerController::OnDisabled()
{
    m_fetchConnection.Clear();
}

void NativeBannerController::OnDestroyed()
{
    m_pluginConnection.Clear();
    m_fetchConnection.Clear();
    // Clears the shared handle only if it still points here, so a replacement controller keeps its
    // own.
    if (I == this) I.Reset();
}

// Copies the remote values into the view and resizes the strip. The activation check follows the
// copy because it reads those fields, and the look is refreshed last because it depends on the
// check's result.
void NativeBannerController::UpdateNativeBannerSettings()
{
    NativeBannerAdView* view = _nativeAdsBannerView.Get();
    if (!view) return;
    view->_adUnitID = RemoteConfigControl::GetString(EnumRemoteVarible::BANNER_NATIVE_AD_UNIT_ID);
    view->_bannerNativeOnOff = RemoteConfigControl::GetBool(EnumRemoteVarible::banner_native_on_off);
    view->_bannerNativeSize = RemoteConfigControl::GetDouble(EnumRemoteVarible::banner_native_size);
    view->_bannerNativeRefreshTime =
        RemoteConfigControl::GetLong(EnumRemoteVarible::banner_native_refresh_time);
    view->_bannerNativeTimeCapping =
        RemoteConfigControl::GetLong(EnumRemoteVarible::banner_native_time_capping);
    // The reserved strip matches the overlay's zone.
    if (GameObject* zone = _nativeBannerZone.Get(); zone && zone->Rect())
        zone->Rect()->SetSizeDelta({zone->Rect()->SizeDelta().x,
                                    static_cast<float>(view->_bannerNativeSize) * Canvas::kReferenceHeight});
    view->CheckEnableNativeBanner();
    RefreshZoneLook();
}

void NativeBannerController::RefreshZoneLook()
{
    // The strip is drawn only where the overlay can put an ad: an empty bar helps nobody.
    NativeBannerAdView* view = _nativeAdsBannerView.Get();
    if (GameObject* zone = _nativeBannerZone.Get())
        if (Image* image = zone->GetComponent<Image>())
            image->SetEnabled(view && view->_isNativeBannerActive);
}

void NativeBannerController::ShowNativeBanner()
{
    // Activating the view's object starts its request loop through OnEnabled.
    if (NativeBannerAdView* view = _nativeAdsBannerView.Get()) view->Owner()->SetActive(true);
    if (GameObject* zone = _nativeBannerZone.Get()) zone->SetActive(true);
    RefreshZoneLook();
    if (sdk::NativeOverlayPlugin* plugin = Plugin()) plugin->Call("showNativeAd");
}

void NativeBannerController::HideNativeBanner()
{
    if (NativeBannerAdView* view = _nativeAdsBannerView.Get()) view->Owner()->SetActive(false);
    if (GameObject* zone = _nativeBannerZone.Get()) zone->SetActive(false);
    if (sdk::NativeOverlayPlugin* plugin = Plugin()) plugin->Call("hideNativeAd");
}

// Entry point for plug-in messages. Unreadable JSON is logged and dropped, and event names other
// than the three below are only logged.
void NativeBannerController::OnAdEvent(const std::string& json)
{
    LogDebug("OnAdEvent:" + json);
    std::string error;
    std::optional<AdEventData> data = AdEventData::Parse(json, &error);
    if (!data)
    {
        LogError("Failed to parse ad event JSON: " + error);
        return;
    }
    NativeBannerAdView* view = _nativeAdsBannerView.Get();
    if (data->eventName == "AdLoaded")
    {
        // A freshly loaded ad must not appear while the game shows no banner.
        if (!view || !view->Owner()->ActiveInHierarchy()) HideNativeBanner();
    }
    else if (data->eventName == "AdClicked")
    {
        if (view) view->NativeAd_OnAdClick();
    }
    else if (data->eventName == "PaidEvent")
    {
        sdk::AdValue value;
        value.valueMicros = data->valueMicros;
        value.currencyCode = data->currencyCode;
        // Clamped before the cast so that the enum gets a value from 0 to 3: 7 becomes 3 and -1
        // becomes 0.
        value.precision = static_cast<sdk::AdValuePrecision>(std::clamp(data->precisionType, 0, 3));
        // Passes the paid amount on in micros, as received: 12500 micros are 0.0125 of the
        // currency unit.
        if (AnalyticsManager* analytics = AnalyticsManager::Instance.Get())
            analytics->LogAdImpressionAdmob("NATIVE", value, std::nullopt);
    }
}
