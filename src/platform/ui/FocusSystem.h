// Keyboard and gamepad focus over the UI: the button a player without a mouse is on, the ring
// that shows it, moving it (arrows, Tab, d-pad, left stick) and pressing it (Enter, Space, A)
// through the same pointer events a tap sends, so a focused press and a click cannot differ.
#pragma once

#include "platform/core/EngineSystem.h"
#include "platform/core/Object.h"
#include "platform/math/Math.h"
#include "platform/ui/DrawOrder.h"
#include "platform/ui/PointerEvents.h"

#include <functional>
#include <vector>

namespace platform
{

class Button;
class GameObject;
class Image;

// What the player can reach now, as the game sees it (asked once per input step).
struct FocusLayer
{
    GameObject* root = nullptr; // only buttons under it take focus; null: the whole screen
    // Game keys own the keyboard and pad (a game in play): the focus waits for Engage() and
    // goes at Back, a pointer, or a change of layer.
    bool passive = false;
    // The button Escape and B press on this layer when nothing else takes them (a screen's back
    // arrow), asked only when one of them goes down; null: none.
    Button* (*back)() = nullptr;
    // False while the layer is not ready for keys (a popup still in its intro): Enter, Space and
    // A press nothing, and since a press needs its key to go down, a key that went down before
    // presses nothing after either. The focus still moves.
    bool pressable = true;
};

// Which buttons focus reaches: active, interactable buttons under the layer's root that a tap
// at their centre would click (so whatever covers them, a popup's backdrop included, keeps
// focus away), and buttons of a scroll view's list that are only scrolled out of sight
// (focusing one scrolls it in). Focus starts on the layer's first button with focusFirst set,
// else its biggest button; coming back to a layer finds the button it was on.
class FocusSystem : public EngineSystem
{
public:
    FocusSystem();
    ~FocusSystem() override;
    FocusSystem(const FocusSystem&) = delete;
    FocusSystem& operator=(const FocusSystem&) = delete;

    static FocusSystem* Current();

    std::function<FocusLayer()> layerProvider; // none: the whole screen, never passive

    GameObject* Focused() const { return m_focused.Get(); }
    void SetFocused(GameObject* button);
    // A guided step points at this button: the focus goes to it at the first input step, within
    // kWantedSeconds, at which it is reachable (whatever layer is up then), so that Enter follows
    // the step. A later call replaces it; null drops it.
    void FocusWhenReachable(GameObject* button);
    // A guided step has just come up: for this many real seconds it takes keys as a popup in its
    // intro does (the layer reads as not pressable), so a key hammered or held as it appeared
    // presses nothing on it. A later call replaces the time left.
    void HoldPresses(double seconds);
    // A guided step starts on this button: the focus goes to it when reachable and presses are held
    // for kGuidedStepIntro, so Enter follows the step but a key hammered as it appeared presses
    // nothing. Nothing without a focus system or a button.
    static void StartGuidedStep(Button* button);
    bool PressesHeld() const;
    // The ring shows: the player moved focus by key or pad since the last pointer use.
    bool RingVisible() const { return m_ringShown; }
    // A passive layer's buttons are being navigated (the game's keys wait meanwhile).
    bool Engaged() const { return m_engaged; }
    void Engage();
    void Disengage();

    // While on, the focus neither moves nor presses: a control that reads raw keys (binding a
    // key) has them all.
    void SetKeysCaptured(bool on) { m_keysCaptured = on; }
    bool KeysCaptured() const { return m_keysCaptured; }

    // Escape or the pad's B went down this frame: true for the first caller of the frame only.
    // The focus itself takes it first to leave an engaged passive layer.
    bool TakeBack();

    // The buttons focus can reach now, in reading order (top to bottom, then left to right).
    std::vector<GameObject*> Reachable();

    void OnInput() override;  // after the EventSystem
    void OnUpdate() override; // after tweens and animators: the ring follows scale and moves
    void OnSceneUnloading(Scene& scene) override;
    void OnShutdown() override;

    static constexpr float kStickThreshold = 0.5f;  // of the live stick range
    static constexpr float kRepeatDelay = 0.4f;     // real seconds before a held direction repeats
    static constexpr float kRepeatInterval = 0.13f; // real seconds between repeats
    static constexpr float kRingPadding = 12.0f;    // canvas units around the button
    static constexpr double kWantedSeconds = 1.0;   // real seconds a FocusWhenReachable waits
    static constexpr double kGuidedStepIntro = 0.4; // real seconds a guided step holds presses

private:
    enum class Move
    {
        None,
        Up,
        Down,
        Left,
        Right,
        Next,
        Previous,
    };
    struct Memory
    {
        Handle<GameObject> layer;
        Handle<GameObject> focused;
        bool screen = false; // the whole-screen layer (no root)
    };

    Move ReadMove();
    void ApplyMove(Move move, const std::vector<GameObject*>& reachable);
    GameObject* DefaultFocus(const std::vector<GameObject*>& reachable) const;
    bool IsReachable(GameObject* button, GameObject* root);
    void Remember();
    void EnsureRing();
    void HideRing();

    Handle<GameObject> m_focused;
    Handle<GameObject> m_wanted; // FocusWhenReachable's button, until m_wantedUntil (real time)
    double m_wantedUntil = 0.0;
    double m_pressesHeldUntil = -1.0; // real time
    Handle<GameObject> m_layerRoot;
    bool m_layerKnown = false;
    bool m_layerPassive = false;
    Button* (*m_layerBack)() = nullptr;
    bool m_engaged = false;
    bool m_ringShown = false;
    bool m_submitHeld = false;
    bool m_keysCaptured = false;
    long long m_backFrame = -1; // the frame whose Back was taken
    std::vector<Memory> m_memory;

    Move m_heldMove = Move::None; // pad direction held, for repeats
    double m_heldSince = 0.0;
    double m_lastRepeat = 0.0;

    Handle<GameObject> m_ring; // in the persistent scene, made at first use
    Handle<Image> m_ringOuter;
    Handle<Image> m_ringInner;
    float m_ringRadius = -1.0f;

    // The hit tests' buffers, kept so that checking the focused button each frame allocates nothing.
    CanvasBatchCollector m_batches;
    std::vector<RaycastResult> m_hits;
};

} // namespace platform
