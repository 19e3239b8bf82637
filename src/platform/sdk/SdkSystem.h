// Owns the outside services' SDKs (sandbox implementations) and drives their timers and callbacks
// on the main thread.
#pragma once

#include "platform/core/EngineSystem.h"
#include "platform/sdk/AnalyticsSink.h"
#include "platform/sdk/FullScreenAdPresenter.h"
#include "platform/sdk/LinkOpener.h"
#include "platform/sdk/LocalNotifications.h"
#include "platform/sdk/SandboxAnalytics.h"
#include "platform/sdk/SandboxAttribution.h"
#include "platform/sdk/SandboxConfig.h"
#include "platform/sdk/SandboxMediation.h"
#include "platform/sdk/SandboxNativeOverlay.h"
#include "platform/sdk/SandboxOverlay.h"
#include "platform/sdk/SandboxSecondaryAds.h"
#include "platform/sdk/StoreReviewSdk.h"

#include <memory>

namespace platform
{
class App;
}

namespace platform::sdk
{

// The network state as a phone reports it; the sandbox knows only its own switch.
enum class NetworkReachability
{
    NotReachable,
    ReachableViaCarrierDataNetwork,
    ReachableViaLocalAreaNetwork,
};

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
    NativeOverlayPlugin& NativeOverlay() { return m_nativeOverlay; }
    StoreReviewSdk& Review() { return m_review; }
    LinkOpener& Links() { return m_links; }
    LocalNotifications& Notifications() { return m_notifications; }
    const SdkSettings& Settings() const { return m_context.settings; }

    // True from the moment a full-screen ad of either network covers the game until it has closed.
    bool FullScreenAdShowing() const { return m_presenter.Showing(); }

    // --- sandbox side: controls for tests and tools
    SandboxMediation& SandboxMediationSdk() { return m_mediation; }
    SandboxSecondaryAds& SandboxSecondaryAdSdk() { return m_secondary; }
    SandboxAnalytics& SandboxAnalyticsSdk() { return m_analytics; }
    SandboxRemoteConfig& SandboxRemoteConfigSdk() { return m_remoteConfig; }
    SandboxAttribution& SandboxAttributionSdk() { return m_attribution; }
    SandboxNativeOverlay& SandboxNativeOverlayPlugin() { return m_nativeOverlay; }
    SandboxStoreReview& SandboxReview() { return m_review; }
    FullScreenAdPresenter& Presenter() { return m_presenter; }
    SandboxOverlay& Overlay() { return m_overlay; }
    AnalyticsSink& Sink() { return m_sink; }
    SandboxConfig& Config() { return m_context.config; }
    // Network reachability for every sandbox service: starts as --offline says; F8 in a window
    // toggles it. Each change is logged. Reachability is this switch, not the machine's network.
    void SetOffline(bool offline);
    bool Offline() const { return m_context.config.offline; }
    NetworkReachability Reachability() const
    {
        return Offline() ? NetworkReachability::NotReachable
                         : NetworkReachability::ReachableViaLocalAreaNetwork;
    }
    SdkDispatcher& Dispatcher() { return *m_context.dispatcher; }

    bool ShutDown() const { return m_shutDown; }

    void OnUpdate() override;
    void OnAppQuit() override;
    void OnShutdown() override;
    void OnExit() override
    {
        m_notifications.FlushWrites();
        m_sink.Close();
    }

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
    SandboxNativeOverlay m_nativeOverlay;
    SandboxStoreReview m_review;
    LinkOpener m_links;
    LocalNotifications m_notifications;
    SdkConnection m_raiseOnClick;
    bool m_window = false;
    bool m_shutDown = false;
};

// Shorthand for game code: the running system's flag (false without one).
bool IsFullScreenAdShowing();
// For the window's background wait, where no frame runs: delivers due reminders and handles the
// notification server's answers and clicks (a click raises the window).
void UpdateWhileBackground();

} // namespace platform::sdk
