// Owns the outside services' SDKs (sandbox implementations) and drives their timers and callbacks
// on the main thread.
#pragma once

#include "platform/core/EngineSystem.h"
#include "platform/sdk/AnalyticsSink.h"
#include "platform/sdk/FullScreenAdPresenter.h"
#include "platform/sdk/SandboxAnalytics.h"
#include "platform/sdk/SandboxAttribution.h"
#include "platform/sdk/SandboxConfig.h"
#include "platform/sdk/SandboxMediation.h"
#include "platform/sdk/SandboxOverlay.h"
#include "platform/sdk/SandboxSecondaryAds.h"

#include <memory>

namespace platform
{
class App;
}

namespace platform::sdk
{

// Created at boot by AddEngineSystems. Behaviour and credentials come from data/sandbox.json (the
// player's configDir/sandbox.json overrides it) and the options; analytics records go to
// stateDir/analytics.jsonl. Every SDK callback runs from OnUpdate (after the frame's routines and timed
// calls) on real time, so ads and fetches complete while the game's time scale is 0. The full-screen
// test ad is drawn when the app has a renderer; headless it plays on its clock alone.
class SdkSystem : public EngineSystem
{
public:
    explicit SdkSystem(App& app);
    SdkSystem(const SdkSystem&) = delete;
    SdkSystem& operator=(const SdkSystem&) = delete;
    ~SdkSystem() override;

    // The system of the running app; null when none exists.
    static SdkSystem* Current();

    MediationSdk& Mediation() { return m_mediation; }
    SecondaryAdSdk& SecondaryAds() { return m_secondary; }
    AnalyticsSdk& Analytics() { return m_analytics; }
    RemoteConfigSdk& RemoteConfig() { return m_remoteConfig; }
    AttributionSdk& Attribution() { return m_attribution; }
    const SdkSettings& Settings() const { return m_context.settings; }

    // True from the moment a full-screen ad of either network covers the game until it has closed.
    bool FullScreenAdShowing() const { return m_presenter.Showing(); }

    // --- sandbox side: controls for tests and tools
    SandboxMediation& SandboxMediationSdk() { return m_mediation; }
    SandboxSecondaryAds& SandboxSecondaryAdSdk() { return m_secondary; }
    SandboxAnalytics& SandboxAnalyticsSdk() { return m_analytics; }
    SandboxRemoteConfig& SandboxRemoteConfigSdk() { return m_remoteConfig; }
    SandboxAttribution& SandboxAttributionSdk() { return m_attribution; }
    FullScreenAdPresenter& Presenter() { return m_presenter; }
    SandboxOverlay& Overlay() { return m_overlay; }
    AnalyticsSink& Sink() { return m_sink; }
    SandboxConfig& Config() { return m_context.config; }
    // Network reachability for every sandbox service (starts as --offline says).
    void SetOffline(bool offline) { m_context.config.offline = offline; }
    bool Offline() const { return m_context.config.offline; }
    SdkDispatcher& Dispatcher() { return *m_context.dispatcher; }

    void OnUpdate() override;
    void OnAppQuit() override;
    void OnShutdown() override;

private:
    SandboxContext m_context;
    AnalyticsSink m_sink;
    SandboxOverlay m_overlay;
    FullScreenAdPresenter m_presenter;
    SandboxMediation m_mediation;
    SandboxSecondaryAds m_secondary;
    SandboxAnalytics m_analytics;
    SandboxRemoteConfig m_remoteConfig;
    SandboxAttribution m_attribution;
    bool m_shutDown = false;
};

// Shorthand for game code: the running system's flag (false without one).
bool IsFullScreenAdShowing();

} // namespace platform::sdk
