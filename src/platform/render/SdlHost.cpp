#include "platform/render/SdlHost.h"

#include "platform/app/App.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/SdlRenderer.h"
#include "platform/sdk/SdkSystem.h"

#include <SDL.h>

#include <algorithm>

namespace platform
{

namespace
{
constexpr int kBackgroundWaitMs = 250;

template <class L, class F> int AddTo(L& list, F fn)
{
    int id = list.nextId++;
    list.entries.emplace_back(id, std::move(fn));
    return id;
}

template <class L> void RemoveFrom(L& list, int id)
{
    for (auto& e : list.entries)
        if (e.first == id) e.second = nullptr;
    if (list.depth == 0) std::erase_if(list.entries, [](const auto& e) { return !e.second; });
}

// Listeners added during the call wait for the next event; removed ones are skipped.
template <class L, class... Args> void Call(L& list, const Args&... args)
{
    ++list.depth;
    const size_t count = list.entries.size();
    for (size_t i = 0; i < count; ++i)
        if (list.entries[i].second)
        {
            auto fn = list.entries[i].second; // the listener may remove itself
            fn(args...);
        }
    if (--list.depth == 0) std::erase_if(list.entries, [](const auto& e) { return !e.second; });
}
} // namespace

SdlHost::SdlHost(RenderSystem* render) : m_render(render) {}

SdlHost::~SdlHost()
{
    if (m_render) m_render->DetachHost(this);
}

int SdlHost::AddEventListener(EventListener listener)
{
    return AddTo(m_events, std::move(listener));
}
void SdlHost::RemoveEventListener(int id)
{
    RemoveFrom(m_events, id);
}
int SdlHost::AddViewportListener(ViewportListener listener)
{
    return AddTo(m_viewports, std::move(listener));
}
void SdlHost::RemoveViewportListener(int id)
{
    RemoveFrom(m_viewports, id);
}

Viewport SdlHost::CurrentViewport() const
{
    return m_render ? m_render->GetViewport() : Viewport{};
}

void SdlHost::NotifyViewport()
{
    m_viewportSent = true;
    Viewport v = CurrentViewport();
    Call(m_viewports, v);
}

void SdlHost::UpdatePause(Engine& engine)
{
    if (!m_windowPauses) return;
    // A full-screen ad owns the app's pause (it is the phone's background) until it closes.
    const bool unfocused = !m_focused && App::PauseOnFocusLoss();
    engine.SetAppPaused(m_minimized || m_hidden || unfocused || sdk::IsFullScreenAdShowing());
}

bool SdlHost::HandleEvent(Engine& engine, const SDL_Event& event)
{
    bool windowState = false;
    const bool keepRunning = Take(event, &windowState);
    if (windowState) UpdatePause(engine);
    return keepRunning;
}

bool SdlHost::Take(const SDL_Event& event, bool* windowState)
{
    bool keepRunning = true;
    switch (event.type)
    {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
        keepRunning = false;
        break;
    case SDL_APP_WILLENTERBACKGROUND:
        m_hidden = true;
        *windowState = true;
        break;
    case SDL_APP_DIDENTERFOREGROUND:
        m_hidden = false;
        *windowState = true;
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        if (m_render) m_render->InvalidateTextures();
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event)
        {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            m_focused = false;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            m_focused = true;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            m_minimized = true;
            break;
        case SDL_WINDOWEVENT_HIDDEN:
            m_hidden = true;
            break;
        // Coming back is the resume, even before the window manager hands the focus over.
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            m_minimized = false, m_focused = true;
            break;
        case SDL_WINDOWEVENT_SHOWN:
            m_hidden = false, m_focused = true;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            NotifyViewport();
            break;
        default:
            break;
        }
        *windowState = true;
        break;
    default:
        break;
    }
    Call(m_events, event);
    return keepRunning;
}

bool SdlHost::PumpEvents(Engine& engine)
{
    if (!m_viewportSent) NotifyViewport();
    bool keepRunning = true;
    bool windowState = false;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        keepRunning = Take(event, &windowState) && keepRunning;
    // Decided once the queue is empty: a window hidden and shown again within one pump (SDL makes
    // its window anew for OpenGL at start) never went to the background.
    if (windowState) UpdatePause(engine);
    return keepRunning;
}

void SdlHost::WaitWhileBackground(Engine& engine)
{
    SDL_Event event;
    // While an ad is on screen the frames must go on: the ad itself is drawn and timed by them.
    while (engine.AppPaused() && !engine.QuitRequested() && !sdk::IsFullScreenAdShowing())
    {
        if (SDL_WaitEventTimeout(&event, kBackgroundWaitMs) && !HandleEvent(engine, event))
            engine.RequestQuit();
        // Reminders still come due, and a click on one must reach the game to bring it back.
        sdk::UpdateWhileBackground();
    }
}

void SdlHost::RaiseWindow()
{
    if (m_render && m_render->m_renderer) m_render->m_renderer->RaiseWindow();
}

} // namespace platform
