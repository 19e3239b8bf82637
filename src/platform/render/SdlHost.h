// The window side of the app loop: pumps SDL events, turns window state into app pause and
// resume, and hands every event to its listeners (the input system).
#pragma once

#include "platform/app/App.h"
#include "platform/render/Viewport.h"

#include <functional>
#include <utility>
#include <vector>

union SDL_Event;

namespace platform
{

class RenderSystem;

// Made by RenderSystem::Install for a window and owned by the App. Mouse event coordinates
// arrive in canvas pixels (SDL's renderer maps them through the letterbox), finger events
// normalised to the canvas (x * 1080, y * 1920 give canvas pixels); raw window positions go
// through Viewport::WindowToCanvas.
class SdlHost : public AppHost
{
public:
    using EventListener = std::function<void(const SDL_Event&)>;
    using ViewportListener = std::function<void(const Viewport&)>;

    explicit SdlHost(RenderSystem* render);
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    // Listeners see every event in arrival order, after the host has handled it. Returns an id
    // for Remove...; removing during a call is safe.
    int AddEventListener(EventListener listener);
    void RemoveEventListener(int id);
    // Called when the canvas moves in the window (resize, display change) and once at the start.
    int AddViewportListener(ViewportListener listener);
    void RemoveViewportListener(int id);
    Viewport CurrentViewport() const;

    bool PumpEvents(Engine& engine) override;
    // Sleeps in SDL_WaitEventTimeout while the app is paused, so a minimised game uses no CPU.
    void WaitWhileBackground(Engine& engine) override;
    void RaiseWindow() override;
    void SetWindowPausesApp(bool on) override { m_windowPauses = on; }

    // Handles one event as if it had been pumped; false when it asks to quit. Tests feed it.
    bool HandleEvent(Engine& engine, const SDL_Event& event);

private:
    friend class RenderSystem;
    template <class F> struct Listeners
    {
        std::vector<std::pair<int, F>> entries;
        int nextId = 1;
        int depth = 0; // >0 while calling: removals only clear the entry
    };
    // Handles one event without deciding the pause (windowState: it changed the window's state);
    // false when it asks to quit.
    bool Take(const SDL_Event& event, bool* windowState);
    void UpdatePause(Engine& engine);
    void NotifyViewport();

    RenderSystem* m_render; // null once the render system has shut down
    Listeners<EventListener> m_events;
    Listeners<ViewportListener> m_viewports;
    bool m_focused = true;
    bool m_minimized = false;
    bool m_hidden = false;
    bool m_viewportSent = false;
    bool m_windowPauses = true;
};

} // namespace platform
