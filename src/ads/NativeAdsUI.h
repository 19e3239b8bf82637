// The shop's in-canvas native ad: icon, headline, call to action, advertiser and the AdChoices
// logo drawn by the game's own UI, with the secondary network tracking clicks on them. A true
// native_ad_on_off hides it (the opposite sense of the other ad switches).
#pragma once

#include "platform/core/Object.h"
#include "platform/object/Component.h"
#include "services/ServiceConnections.h"

#include <memory>

namespace platform
{
class Collider2D;
class GameObject;
class Image;
class Text;
namespace sdk
{
class SecondaryNativeAd;
}
} // namespace platform

class NativeAdsUI : public platform::Component
{
public:
    platform::Handle<platform::GameObject> _content; // shown once an ad is in
    platform::Handle<platform::GameObject> _loading; // shown until then
    platform::Handle<platform::Image> _icon;
    platform::Handle<platform::Image> _adChoices;
    platform::Handle<platform::Text> _adHeadline;
    platform::Handle<platform::Text> _adCallToAction;
    platform::Handle<platform::Text> _adAdvertiser;
    platform::Handle<platform::Collider2D> _col;
    platform::Handle<platform::Collider2D> adHeadLine;
    bool nativeAdLoaded = false; // set by the load callback, consumed by the next frame
    std::shared_ptr<platform::sdk::SecondaryNativeAd> nativeAd;

    void RequestNativeAd();
    // false: the icon and headline take no touches and the colliders are off; true: back on.
    void HideInteracNative(bool On);

protected:
    void OnEnabled() override;
    void OnStarted() override;
    void OnFrame() override;
    void OnDisabled() override;

private:
    void Fill();
    void RetryAfterFailure();

    ServiceConnections m_shopConnection; // the shop's touch switch and the remote fetch
    bool m_requesting = false;
    bool m_failed = false; // the last load failed: asked again after a fetch or an opening
};
