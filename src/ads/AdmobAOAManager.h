// The secondary network's app-open ad: loaded at start and after each close, kept for four hours,
// shown behind the loading screen.
#pragma once

#include "platform/core/Object.h"
#include "platform/object/Component.h"
#include "platform/sdk/SecondaryAdSdk.h"
#include "platform/time/WallClock.h"
#include "services/ServiceConnections.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class AdmobAOAManager : public platform::Component
{
public:
    using TimePoint = std::chrono::system_clock::time_point;

    static inline platform::Handle<AdmobAOAManager> I;
    static constexpr std::chrono::hours TIMEOUT{4}; // lifetime of a loaded ad

    TimePoint _expireTime{}; // load time + TIMEOUT, on the game's WallClock
    std::shared_ptr<platform::sdk::SecondaryAppOpenAd> _appOpenAd;

    // Destroys a held ad and asks for a new one for OPEN_AD_UNIT_ID.
    void LoadAd();
    // Shows a held, showable, unexpired ad; otherwise logs "App open ad is not ready yet.".
    void ShowAd();
    void DestroyAd();
    std::string GetID() const;
    void LogResponseInfo() const;
    // From the show request until the ad closed or failed to open: the app's trip to the
    // background in between is the ad's own.
    bool IsShowingAd() const { return m_showing; }

protected:
    void OnCreated() override;
    void OnDestroyed() override;

private:
    void RegisterEventHandlers();

    ServiceConnections m_adConnections;
    int m_loadGeneration = 0; // a late answer to a replaced load is dropped
    bool m_showing = false;
};
