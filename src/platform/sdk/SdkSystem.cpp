#include "platform/sdk/SdkSystem.h"

#include "platform/app/App.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/time/Time.h"
#include "platform/time/WallClock.h"

namespace platform::sdk
{

namespace
{
SdkSystem* g_current = nullptr;

// How long a finished test ad stays on screen in a window before it closes by itself.
constexpr double kWindowLinger = 1.5;

// The test ads are drawn, and a finished one waits for its close, where there is a screen: a
// renderer, or the replay of a window run (its close was a click, replayed with the rest).
bool OverlayOn(const App& app)
{
    const Options& o = app.GetOptions();
    return o.windowPlay < 0 ? o.renderer != "none" : o.windowPlay == 1;
}

SandboxContext MakeContext(App& app)
{
    SandboxContext context;
    const std::vector<SandboxLayer> layers = LoadSandboxLayers(app.GetPaths());
    bool credentials = false;
    for (const SandboxLayer& layer : layers)
    {
        if (auto it = layer.root.find("credentials"); it != layer.root.end())
        {
            context.settings.Apply(*it, layer.label);
            credentials = true;
        }
        context.config.Apply(layer.root, layer.label);
    }
    if (!credentials)
        LogError("SDK SETTINGS: sandbox.json has no credentials; the services will refuse to start");
    context.settings.Validate(layers.size() > 1 ? "sandbox.json and its override" : "sandbox.json");
    context.config.ApplyOptions(app.GetOptions());
    context.stateDir = app.GetPaths().stateDir;
    // A source of its own: ads filling or not never shifts the game's random sequence.
    context.rng.seed(app.GetOptions().seed ^ 0x9e3779b97f4a7c15ull);
    context.dispatcher->SetClock([] { return Time::RealTime(); });
    context.RefreshSecrets();
    return context;
}
} // namespace

SdkSystem::SdkSystem(App& app)
    : m_context(MakeContext(app)), m_overlay(OverlayOn(app), m_context.config.device),
      m_presenter(app.GetEngine(), m_overlay, kWindowLinger), m_mediation(m_context), m_secondary(m_context),
      m_analytics(m_context), m_remoteConfig(m_context), m_attribution(m_context), m_nativeOverlay(m_context),
      m_review(m_context)
{
    m_window = app.WindowPlay();
    // Headless runs (and tests) start nothing on the desktop: links are only recorded.
    m_links.SetRecording(app.GetOptions().headless);
    // Headless runs talk to no desktop: reminders that come due are logged.
    m_notifications.Start(app.GetPaths().stateDir, app.GetOptions().openFromNotification,
                          app.GetOptions().headless ? nullptr : MakeSessionBus());
    // A click on a reminder brings the game to the front (the game reports the open itself).
    m_raiseOnClick = m_notifications.onActivated.Connect(
        [](const std::string&)
        {
            if (App* current = App::Current(); current && current->Host()) current->Host()->RaiseWindow();
        });
    assert(!g_current && "SdkSystem: only one may exist at a time");
    g_current = this;
    m_context.sink = &m_sink;
    m_context.presenter = &m_presenter;
    m_context.overlay = &m_overlay;
    m_overlay.onCloseClicked = [this] { m_presenter.Close(); };
    m_sink.SetFile(app.GetPaths().stateDir + "/analytics.jsonl");
    m_sink.SetSecrets(m_context.Secrets());
    if (m_context.config.offline) LogDebug("SDK: offline: every network call of the sandbox services fails");
}

SdkSystem::~SdkSystem()
{
    OnShutdown();
    if (g_current == this) g_current = nullptr;
}

SdkSystem* SdkSystem::Current()
{
    return g_current;
}

void SdkSystem::SetOffline(bool offline)
{
    if (m_context.config.offline == offline) return;
    m_context.config.offline = offline;
    LogWarning(offline ? "SDK: network switched off (sandbox): every network call fails"
                       : "SDK: network switched on again (sandbox)");
}

void SdkSystem::OnUpdate()
{
    if (m_shutDown) return;
    if (m_window && Input::GetKeyDown(Key::F8)) SetOffline(!Offline());
    m_links.Reap();
    m_notifications.Update(WallClock::Now());
    m_context.dispatcher->Pump();
    // The ad covers the game: Escape and B close it as its close label does (once it may close).
    if (m_presenter.Showing() && (Input::GetKeyDown(Key::Escape) || Input::GetPadButtonDown(PadButton::B)))
        m_presenter.Close();
    m_presenter.Update(Time::RealTime());
}

void SdkSystem::OnAppQuit()
{
    m_sink.Close();
}

void SdkSystem::OnShutdown()
{
    if (m_shutDown) return;
    m_shutDown = true;
    m_context.dispatcher->Clear();
    m_presenter.Abandon();
    m_mediation.Shutdown();
    m_nativeOverlay.Shutdown();
    m_notifications.Shutdown();
    m_sink.Close();
}

void UpdateWhileBackground()
{
    if (SdkSystem* system = SdkSystem::Current(); system && !system->ShutDown())
        system->Notifications().Update(WallClock::Now());
}

bool IsFullScreenAdShowing()
{
    SdkSystem* system = SdkSystem::Current();
    return system && system->FullScreenAdShowing();
}

} // namespace platform::sdk
