// The native ad overlay plug-in: a native ad view drawn above the game in a zone at the bottom of
// the screen. The game drives it with six calls and hears of it through JSON events.
#pragma once

#include "platform/sdk/SdkEvent.h"

#include <string>
#include <variant>
#include <vector>

namespace platform::sdk
{

using PluginArg = std::variant<int, bool, std::string>;

// Calls (the current activity is implied as the first argument):
//   "setupLayout"                 once, before any other
//   "showNativeAd" / "hideNativeAd"
//   "setZone"(int heightPx)       the zone's height in device pixels
//   "setZoneView"(bool active)    whether the zone holds the ad view
//   "loadNativeAd"(string unitId) load (or reload) the ad
// Events: one JSON object with eventName "AdLoaded", "AdFailedToLoad" (errorCode, message),
// "AdClicked" or "PaidEvent" (valueMicros, currencyCode, precisionType), raised on the main thread,
// never inside a call.
class NativeOverlayPlugin
{
public:
    static constexpr const char* kClassName = "com.example.admoblibrary.NativeAdOverlay";

    virtual ~NativeOverlayPlugin() = default;
    // An unknown method or wrong arguments are logged and ignored.
    virtual void Call(const std::string& method, const std::vector<PluginArg>& args = {}) = 0;

    SdkEvent<const std::string&> onAdEvent;
};

} // namespace platform::sdk
