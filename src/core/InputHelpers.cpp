/*
 * Per-frame input components for the game screen. CheckUserInteration counts idle seconds, claims
 * the shared popupOpening slot of GlobalConfig, stops physics and shows a pause panel; a tap then
 * leads, through an interstitial when there is an ads manager, to Hide and running physics.
 * ObjectMovement raises isSortEmoji while enabled, which holds that idle clock, and switches the
 * same global physics simulation. InputEffect and CheckOnVisual share no state with them: one
 * moves a particle effect to a press, the other places the bubble by the cat's x.
 */
#include "core/InputHelpers.h"

#include "ads/AdsManager.h"
#include "audio/SoundController.h"
#include "core/CatController.h"
#include "core/GameHooks.h"
#include "core/ModeCoreControll.h"
#include "platform/anim/ParticleEffect.h"
#include "platform/core/Singleton.h"
#include "platform/input/Input.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "state/GlobalConfig.h"
#include "ui/PanelPaused.h"

using namespace platform;

namespace
{
// Any key, mouse button or new touch this frame, a held pointer, or a gamepad button.
bool AnyInput()
{
    return Input::AnyKeyDown() || Input::GetMouseButton(0) || Input::TouchCount() > 0;
}
} // namespace

// --- CheckUserInteration

CheckUserInteration* CheckUserInteration::Ins()
{
    return Singleton<CheckUserInteration>::Ins();
}

void CheckUserInteration::OnCreated()
{
    Singleton<CheckUserInteration>::Register(this);
    isCheckInteraction = false;
    if (Button* button = btnTapToContinue.Get())
        button->onClick.AddListener(this, &CheckUserInteration::OnClickedBtnTapToContinue);
}

void CheckUserInteration::OnDestroyed()
{
    Singleton<CheckUserInteration>::Unregister(this);
}

void CheckUserInteration::OnFrame()
{
    GlobalConfig* config = GlobalConfig::Ins();
    ModeCoreControll* mode = Singleton<ModeCoreControll>::Find();
    // These states freeze the idle clock without resetting it: 10 s counted before the tutorial or
    // arrange mode still count afterwards.
    if ((config && config->isSortEmoji) || (mode && mode->isGameComplete) || TutHook::IsPlayingTut()) return;
    if (AnyInput())
    {
        timeSinceLastInput = 0.0f;
        // Input clears the flag even while the pause panel is up. The popupOpening test below then
        // keeps a second pause from starting, because the slot still reads Pause.
        isCheckInteraction = false;
        return;
    }
    if (timeSinceLastInput < maxIdleTime) timeSinceLastInput += Time::Delta();
    if (timeSinceLastInput <= maxIdleTime || isCheckInteraction) return;
    // A popup already holds the game (settings, a result...): the idle clock starts again.
    if (config && config->popupOpening != PopupOpening::None)
    {
        timeSinceLastInput = 0.0f;
        return;
    }
    if (config && config->popupOpening == PopupOpening::None) config->popupOpening = PopupOpening::Pause;
    if (PanelPaused* shared = pausedPanel.Get())
    {
        // The panel keeps the callback, so it captures a handle, not a raw pointer: if this
        // component is gone by the time of the tap, nothing is called.
        Handle<CheckUserInteration> self(this);
        shared->Show(
            [self]
            {
                if (CheckUserInteration* c = self.Get()) c->OnClickedBtnTapToContinue();
            });
    }
    else if (GameObject* panel = panelPause.Get())
        panel->SetActive(true);
    // Hide does not undo this. Each path that ends the pause has to turn the simulation on again
    // itself, as the tap and OnAppPause do.
    Physics2D::SetAutoSimulation(false);
    isCheckInteraction = true;
}

void CheckUserInteration::OnClickedBtnTapToContinue()
{
    Handle<CheckUserInteration> self(this);
    auto resume = [self]
    {
        if (SoundController* sound = Singleton<SoundController>::Find())
            sound->PlayOneShot(SoundType::SFXButton);
        if (CheckUserInteration* c = self.Get()) c->Hide();
        // Outside the handle check on purpose: the simulation is global and must run again even if
        // this component went away during the ad.
        Physics2D::SetAutoSimulation(true);
    };
    if (AdsManager* ads = AdsManager::Instance.Get())
        ads->ShowInterstitial(resume, "", false);
    else
        resume();
}

bool CheckUserInteration::IsPauseShown() const
{
    // Follows the choice made when pausing: with a shared panel only its state counts, and
    // panelPause is asked only without one.
    if (PanelPaused* shared = pausedPanel.Get()) return shared->IsShowing();
    GameObject* panel = panelPause.Get();
    return panel && panel->ActiveSelf();
}

void CheckUserInteration::Hide()
{
    if (PanelPaused* shared = pausedPanel.Get()) shared->Hide();
    if (GameObject* panel = panelPause.Get()) panel->SetActive(false);
    timeSinceLastInput = 0.0f;
    isCheckInteraction = false;
    // The slot is freed only when the pause holds it, so another popup's mark survives a call to
    // Hide.
    if (GlobalConfig* config = GlobalConfig::Ins(); config && config->popupOpening == PopupOpening::Pause)
        config->popupOpening = PopupOpening::None;
}

void CheckUserInteration::OnAppPause(bool)
{
    GlobalConfig* config = GlobalConfig::Ins();
    if (!config || config->popupOpening != PopupOpening::Pause) return;
    // The player comes back to a running game.
    Hide();
    Physics2D::SetAutoSimulation(true);
}

// --- InputEffect

void InputEffect::OnFrame()
{
    ParticleEffect* fx = effectTouch.Get();
    if (!fx || !Input::GetMouseButtonDown(0)) return;
    const Vec2 world = Input::ScreenToWorld(Input::MousePosition());
    // Only x and y follow the pointer; keeping z leaves the effect at its depth in the scene.
    fx->Owner()->SetPosition({world.x, world.y, fx->Owner()->Position().z});
    fx->Play();
}

// --- CheckOnVisual

float CheckOnVisual::CatX() const
{
    RectTransform* rect = catRect.Get();
    if (!rect)
        if (CatController* cat = Singleton<CatController>::Find()) rect = cat->rect();
    return rect ? rect->AnchoredPosition().x : 0.0f;
}

void CheckOnVisual::OnFrame()
{
    RectTransform* bubble = bubleChat.Get();
    RectTransform* text = txtDes.Get();
    if (!bubble) return;
    const float x = CatX();
    const float w = canvas ? canvas->Size().x : static_cast<float>(Canvas::kReferenceWidth);
    auto place = [&](float ax, float scaleX)
    {
        bubble->SetAnchoredPosition({ax, bubble->AnchoredPosition().y});
        const Vec3 s = bubble->Owner()->LocalScale();
        // The absolute value makes this repeatable: from a scale of -1, mirroring again gives 1 *
        // -1 = -1. Without it the bubble would flip on each frame.
        bubble->Owner()->SetLocalScale({std::abs(s.x) * scaleX, s.y, s.z});
        if (text)
        {
            text->SetAnchoredPosition({ax, text->AnchoredPosition().y});
            // The text sits in the bubble: undo the bubble's mirror so it always reads forwards.
            const Vec3 t = text->Owner()->LocalScale();
            const bool inside = text->Owner()->Parent() == bubble->Owner();
            text->Owner()->SetLocalScale({std::abs(t.x) * (inside ? scaleX : 1.0f), t.y, t.z});
        }
    };
    // On a canvas 1080 wide with the default limits, the edge is 540 - (300 + 203) = 37: a cat
    // beyond x 37 gets the plain bubble, one below -37 the mirrored one. Between the two the
    // bubble keeps its last side, so it does not flicker around the centre.
    if (x > w / 2.0f - (limit.x + kBubbleHalf))
        place(0.0f, 1.0f);
    else if (x < (limit.y + kBubbleHalf) - w / 2.0f)
        place(kMirroredX, -1.0f);
}

// --- ObjectMovement

void ObjectMovement::OnEnabled()
{
    Physics2D::SetAutoSimulation(false);
    // Also read by CheckUserInteration, so no idle pause starts while pieces are being arranged.
    if (GlobalConfig* config = GlobalConfig::Ins()) config->isSortEmoji = true;
}

void ObjectMovement::OnDisabled()
{
    Physics2D::SetAutoSimulation(true);
    if (GlobalConfig* config = GlobalConfig::Ins()) config->isSortEmoji = false;
    aim.Reset();
}

void ObjectMovement::OnFrame()
{
    const Vec2 world = Input::ScreenToWorld(Input::MousePosition());
    if (Input::GetMouseButtonDown(0))
    {
        // A tiny circle cast over zero distance acts as an overlap test at the pointer. It runs on
        // the press only, so the piece picked then stays the target until the next press, even if
        // the pointer passes over others.
        hit = Physics2D::CircleCast(world, 0.01f, Vec2{0.0f, 0.0f}, 0.0f, emoji);
        aim = hit ? hit.Object() : nullptr;
    }
    if (!Input::GetMouseButton(0) || !hit) return;
    GameObject* target = aim.Get();
    GameObject* hitObject = hit.Object();
    if (!target || !hitObject || hitObject->tag != "Emoji") return;
    const Vec3 p = target->Position();
    target->SetPosition({world.x, world.y, p.z});
}
