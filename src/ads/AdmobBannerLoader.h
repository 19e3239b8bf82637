// A banner view of the secondary network: adaptive, full width, at the bottom; loads hidden and
// shows only when asked. The collapsible banner cycle of AdmobManager drives one.
#pragma once

#include "platform/object/Component.h"
#include "platform/sdk/SecondaryAdSdk.h"
#include "services/ServiceConnections.h"

#include <functional>
#include <memory>
#include <string>

class AdmobBannerLoader : public platform::Component
{
public:
    std::string _bannerAdUnitId;
    bool _isCollapsible = false; // editor-set: requests carry "collapsible" = "bottom"
    std::function<void()> OnLoadFail;
    std::function<void()> OnLoadSuccess;

    bool IsLoaded() const { return m_isLoaded; }
    void SetID(const std::string& id) { _bannerAdUnitId = id; }
    void CreateBannerView();
    // Nothing when ads are removed or banner_ad_on_off is false.
    void LoadBanner();
    void ShowBanner();
    void HideBanner();
    void DestroyBanner();
    const std::shared_ptr<platform::sdk::SecondaryBannerView>& View() const { return m_view; }

protected:
    void OnDestroyed() override;

private:
    void RegisterEvents();

    std::shared_ptr<platform::sdk::SecondaryBannerView> m_view;
    ServiceConnections m_connections;
    bool m_isLoaded = false;
};
