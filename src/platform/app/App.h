// The application: options, paths, log, the engine with its systems, and the main loop.
#pragma once

#include "platform/app/Options.h"
#include "platform/app/Paths.h"
#include "platform/core/Engine.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform
{

// The window side of the loop (events, presenting, pacing). Headless runs have none.
class AppHost
{
public:
    virtual ~AppHost() = default;
    // Handles pending events; returns false when the player closed the window.
    virtual bool PumpEvents(Engine& engine) = 0;
    // Blocks while the app is in the background (minimised, hidden, unfocused).
    virtual void WaitWhileBackground(Engine& engine) {}
    // Brings the window to the front: restored when minimised, shown when hidden, then raised.
    virtual void RaiseWindow() {}
    // Whether the window's state (minimised, hidden, unfocused) pauses the app; on by default. A
    // replay watched in a window turns it off: the recording says when the game was paused.
    virtual void SetWindowPausesApp(bool on) {}
};

class App
{
public:
    explicit App(Options options);
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    ~App();

    static App* Current();

    Engine& GetEngine() { return *m_engine; }
    const Options& GetOptions() const { return m_options; }
    // The game behaves as with a player at a window (Options::windowPlay): a window run, or the
    // replay of one.
    bool WindowPlay() const
    {
        return m_options.windowPlay < 0 ? !m_options.headless : m_options.windowPlay == 1;
    }
    // The build index Run starts in (before Run only).
    void SetStartScene(int index) { m_options.startScene = index; }
    const Paths& GetPaths() const { return m_paths; }

    void SetHost(std::unique_ptr<AppHost> host) { m_host = std::move(host); }
    // The game's own process: a windowed Run ends the process once the stores are written
    // (std::_Exit), without closing the audio device, the renderer and SDL one by one.
    void SetExitFast(bool on) { m_exitFast = on; }
    AppHost* Host() const { return m_host.get(); }

    // Loads the start scene (the --scene option, else the lowest registered build index).
    void LoadStartScene();
    // Runs frames until quit or the --frames / --seconds limit; returns the exit code.
    int Run();
    // One frame; headless frames are exactly 1/60 s.
    void Step(float realDelta = 1.0f / 60.0f);

    // Lines printed on stdout when the run ends (the headless summary and the like).
    void AddExitReport(std::function<std::string()> report) { m_exitReports.push_back(std::move(report)); }
    // Called once before the loop starts (after the start scene is loaded).
    void AddStartHook(std::function<void(App&)> hook) { m_startHooks.push_back(std::move(hook)); }

    double WallSeconds() const;

    // Whether the window losing its focus counts as the app going to the background (on by
    // default); minimising or hiding it always does. The host reads it at its next window event.
    static void SetPauseOnFocusLoss(bool on) { s_pauseOnFocusLoss = on; }
    static bool PauseOnFocusLoss() { return s_pauseOnFocusLoss; }

private:
    bool LimitReached() const;

    Options m_options;
    Paths m_paths;
    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<AppHost> m_host;
    std::vector<std::function<std::string()>> m_exitReports;
    std::vector<std::function<void(App&)>> m_startHooks;
    bool m_exitFast = false;
    double m_wallStart = 0.0;
    bool m_started = false;
    static inline bool s_pauseOnFocusLoss = true;
};

} // namespace platform
