/*
 * Plays through injected touches instead of calling the cat, so its moves take the same path as a
 * finger's. OnFrame steps through three phases: Press puts the finger down, the third frame after
 * it lifts the finger, and one more frame passes before Idle can act again. In Idle the rating
 * prompt comes first, then the act hook, then the swap lesson, then a drop at the x given by aim
 * or ChooseTarget; the first to use the frame ends it.
 */
#include "core/AutoPlayer.h"

#include "core/CatController.h"
#include "core/EmojiControl.h"
#include "core/GameHooks.h"
#include "core/ModeCoreControll.h"
#include "core/UIGameManager.h"
#include "platform/app/App.h"
#include "platform/input/Input.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics.h"
#include "platform/time/Time.h"
#include "platform/ui/RectTransform.h"
#include "rating/RateManager.h"
#include "state/GlobalConfig.h"

#include <algorithm>
#include <cmath>

using namespace platform;

bool AutoPlayer::CanPlay() const
{
    ModeCoreControll* controller = ModeCoreControll::Ins();
    return !controller->isGameComplete && GlobalConfig::Ins()->popupOpening == PopupOpening::None &&
           Physics2D::AutoSimulation() && Time::Scale() > 0.0f;
}

EmojiControl* AutoPlayer::TargetPiece() const
{
    CatController* cat = CatController::Ins();
    EmojiControl* ready = cat->emojiReady.Get();
    // Between a drop and the refill there is no ready piece to match, and ChooseTarget then falls
    // back to a random x.
    if (!ready) return nullptr;
    const float left = cat->LimitLeft();
    const float right = cat->LimitRight();
    const float dropY =
        cat->emojiReadyParent ? cat->emojiReadyParent->Position().y : cat->Owner()->Position().y;
    EmojiControl* best = nullptr;
    for (auto& handle : ModeCoreControll::Ins()->listEmojiActive)
    {
        EmojiControl* piece = handle.Get();
        if (!piece || piece->Level() != ready->Level() || !piece->isPermitUseFeature || piece->isColed)
            continue;
        Vec3 p = piece->Owner()->Position();
        float radius = piece->WorldRadius();
        // A piece beyond the cat's limit still counts if its centre is at most 0.6 of its radius
        // outside. With the right limit at 4 and a radius of 1, a piece at 4.5 passes and one at
        // 4.7 does not; ChooseTarget clamps the aim to 4.
        if (std::clamp(p.x, left, right) != p.x &&
            std::fabs(std::clamp(p.x, left, right) - p.x) > radius * 0.6f)
            continue;
        // Open from above: a ray straight down from the drop height meets this piece first.
        RaycastHit2D hit = Physics2D::Raycast(Vec2{p.x, dropY}, Vec2{0.0f, -1.0f}, dropY - p.y + radius,
                                              Physics2D::kDefaultRaycastLayers);
        // The ray reaches one radius past the piece's centre: from a drop height of 5 to a piece
        // at y 1 with radius 0.5 it is 4.5 long. Meeting another object first means the way down
        // is blocked.
        if (!hit || hit.Object() != piece->Owner()) continue;
        // Of two pieces at the same height, the earlier in the list is kept.
        if (!best || p.y > best->Owner()->Position().y) best = piece;
    }
    return best;
}

float AutoPlayer::ChooseTarget() const
{
    CatController* cat = CatController::Ins();
    const float left = cat->LimitLeft();
    const float right = cat->LimitRight();
    if (EmojiControl* best = TargetPiece()) return std::clamp(best->Owner()->Position().x, left, right);
    return std::uniform_real_distribution<float>(left, right)(m_rng);
}

void AutoPlayer::OnCreated()
{
    const App* app = App::Current();
    // Derived from the app's seed, or from 1 without an app, so the same seed gives the same
    // generator sequence.
    m_rng.seed((app ? app->GetOptions().seed : 1) ^ 0xA5A5F00Dull);
}

void AutoPlayer::Press(Vec2 world)
{
    m_pointer = world;
    Input::InjectTouch(0, TouchPhase::Began, Input::WorldToScreen(world));
    m_phase = Phase::Pressed;
    m_heldFrames = 0;
}

void AutoPlayer::Tap(Vec2 world)
{
    // The Released phase counts as busy too, so a tap in the frame after the finger lifts is also
    // ignored.
    if (m_phase == Phase::Idle) Press(world);
}

void AutoPlayer::Release()
{
    Input::InjectTouch(0, TouchPhase::Ended, Input::WorldToScreen(m_pointer));
    m_phase = Phase::Released;
}

bool AutoPlayer::AnswerRating()
{
    UIGameManager* ui = ModeCoreControll::Ins()->uIManager.Get();
    // The flag first: the prompt is almost never up, and finding its component is a search.
    GameObject* object = ui && Zeph::Rate::RateManager::IsShowing ? ui->panelRating.Get() : nullptr;
    Zeph::Rate::RateManager* rate = object ? object->GetComponent<Zeph::Rate::RateManager>() : nullptr;
    if (!rate || !object->ActiveInHierarchy() || !Zeph::Rate::RateManager::IsShowing || rate->IsHiding())
    {
        // Resets the clock, so that the next prompt gets its full second before it is answered.
        m_ratingSince = -1.0;
        return false;
    }
    // Real time is used so that a time scale of 0 does not hold up the answer.
    if (m_ratingSince < 0.0) m_ratingSince = Time::RealTime();
    // A tap on the fifth star, as a player's (a replay records it like any touch).
    if (Time::RealTime() - m_ratingSince >= 1.0 && m_phase == Phase::Idle && !rate->starsOn.empty())
        if (GameObject* on = rate->starsOn.back().Get(); on && on->Parent())
        {
            Press(on->Parent()->Position().XY());
            m_ratingSince = Time::RealTime(); // one tap a second until it hides
        }
    // True while still waiting as well, which keeps the act hook and the drops away from the
    // prompt.
    return true;
}

void AutoPlayer::OnFrame()
{
    CatController* cat = CatController::Ins();
    switch (m_phase)
    {
    case Phase::Pressed:
        // Held for a couple of frames so the cat's physics-step aim reaches the pointer.
        if (++m_heldFrames >= 3) Release();
        return;
    case Phase::Released:
        m_phase = Phase::Idle;
        return;
    case Phase::Idle:
        break;
    }
    if (AnswerRating()) return;
    if (act && act()) return;
    if (Time::GameTime() < m_nextDrop || !CanPlay()) return;
    // The first game teaches the swap after the first drop; a player taps the cat then.
    if (!TutHook::IsTutDone() && !TutHook::StatusIsNone() && !cat->isDoingChangeEmoji)
    {
        Press(cat->Owner()->Position().XY());
        m_nextDrop = Time::GameTime() + dropInterval;
        return;
    }
    // The timer is not moved here, so the drop is tried again each frame until the refill or the
    // swap is done.
    if (!cat->CanDrop()) return;
    Press(Vec2{aim ? aim() : ChooseTarget(), pressY});
    m_nextDrop = Time::GameTime() + dropInterval;
}
