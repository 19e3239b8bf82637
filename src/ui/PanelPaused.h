// The "Paused" panel: a dimmed screen with "Paused" and "Tap to continue" above the game, taking
// every tap. Shown when the window loses focus (FocusPause below) and by anything else that stops
// the game for the player (the idle pause): the owner shows it with a continuation, and the next tap,
// click or key once the app is in front again hides it and runs that continuation.
#pragma once

#include "platform/core/Object.h"
#include "platform/object/Component.h"

#include <functional>

namespace platform
{
class GameObject;
class Scene;
} // namespace platform

class PanelPaused : public platform::Component
{
public:
    static constexpr int kSortingOrder = 30000; // above every popup, below the ads and the toast

    // Builds the panel, hidden, as a root of scene (the persistent scene, to outlive scene loads).
    static PanelPaused* Build(platform::Scene& scene);

    // Shows the panel; onContinue runs once, when the player taps or presses a key. Showing it again
    // while shown replaces the continuation.
    void Show(std::function<void()> onContinue);
    // Hides it without running the continuation.
    void Hide();
    bool IsShowing() const;

protected:
    void OnFrame() override;

private:
    platform::Handle<platform::GameObject> m_panel;
    std::function<void()> m_onContinue;
    bool m_armed = false; // a tap counts only from the frame after the panel appeared
};

// Losing the window's focus (or the window going away) pauses the game behind the Paused panel;
// a tap or key after the window is back continues it. Game time is held meanwhile. A full-screen ad
// also takes the app to the background, but the ad itself is then on screen: no panel for it.
class FocusPause : public platform::Component
{
public:
    static constexpr const char* kHold = "paused panel";
    platform::Handle<PanelPaused> panel;

protected:
    void OnAppPause(bool paused) override;
    void OnDestroyed() override;
};

// Builds the panel and its focus-loss controller in the persistent scene (once).
PanelPaused* InstallFocusPause();
