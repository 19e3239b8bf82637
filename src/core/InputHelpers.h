// Small helpers of the game screen: the idle pause, the touch sparkle, the chat bubble that turns
// away from the screen edges, and the developer's arrange mode that drags pieces by hand.
#pragma once

#include "platform/core/Object.h"
#include "platform/math/Math.h"
#include "platform/object/Component.h"
#include "platform/physics/Physics.h"

namespace platform
{
class Button;
class GameObject;
class ParticleEffect;
class RectTransform;
class Transform;
} // namespace platform

class PanelPaused;

// After maxIdleTime without a key, a held pointer or a gamepad button, the game pauses behind the
// "Paused" panel until the player taps to continue.
class CheckUserInteration : public platform::Component
{
public:
    float timeSinceLastInput = 0.0f; // s without input
    float maxIdleTime = 25.0f;       // s
    platform::Handle<platform::Button> btnTapToContinue;
    bool isCheckInteraction = false; // the pause panel is up because of idling
    platform::Handle<platform::GameObject> panelPause;
    // The game's shared "Paused" panel, used instead of panelPause when set: any tap continues.
    platform::Handle<PanelPaused> pausedPanel;

    bool IsPauseShown() const;

    static CheckUserInteration* Ins();

    void OnClickedBtnTapToContinue();
    void Hide();

protected:
    void OnCreated() override;
    void OnFrame() override;
    void OnAppPause(bool paused) override;
    void OnDestroyed() override;
};

// A sparkle at every new press, drawn above the popups.
class InputEffect : public platform::Component
{
public:
    platform::Handle<platform::ParticleEffect> effectTouch;

protected:
    void OnFrame() override;
};

// The cat's chat bubble flips to the side away from the nearer screen edge; its text is never
// mirrored (a mirror is an x scale of -1 on the bubble, the text keeps its own).
class CheckOnVisual : public platform::Component
{
public:
    platform::Handle<platform::RectTransform> bubleChat;
    platform::Handle<platform::RectTransform> txtDes;
    platform::Handle<platform::RectTransform> canvas;
    platform::Vec2 limit{300.0f, 300.0f}; // x for the right edge, y for the left

    static constexpr float kBubbleHalf = 203.0f;
    static constexpr float kMirroredX = 950.0f;

    platform::Handle<platform::RectTransform> catRect; // null: the dropper's rect

    float CatX() const;

protected:
    void OnFrame() override;
};

// Developer tool: while active, physics stands still and a press on a piece drags it.
class ObjectMovement : public platform::Component
{
public:
    std::uint32_t emoji = 0; // layer mask of pieces
    platform::RaycastHit2D hit;
    platform::Handle<platform::GameObject> aim;

protected:
    void OnEnabled() override;
    void OnFrame() override;
    void OnDisabled() override;
};
