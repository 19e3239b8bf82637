/*
 * Casts a ray from the check point each frame and reports the game over once pieces have lain on
 * it for long enough. The countdown runs while the ray meets a piece with isPermitUseFeature set,
 * and SetUp refills it when the line is empty or the piece lacks that flag. While IsHeld is true
 * the countdown keeps its value.
 */
#include "core/BarCheckGame.h"

#include "core/CatController.h"
#include "core/EmojiControl.h"
#include "core/GameHooks.h"
#include "core/ModeCoreControll.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/time/Time.h"
#include "state/GlobalConfig.h"

using namespace platform;

void BarCheckGame::OnCreated()
{
    SetUp();
}

void BarCheckGame::SetUp()
{
    timeCAl = timeCheck;
}

bool BarCheckGame::IsHeld() const
{
    GlobalConfig* config = GlobalConfig::Ins();
    if (config->isSortEmoji) return true;
    if (!Physics2D::AutoSimulation()) return true;
    if (ModeCoreControll::Ins()->isGameComplete) return true;
    if (config->popupOpening != PopupOpening::None) return true;
    if (CatController::Ins()->usingSpItem) return true;
    return config->modeCurr == ModePlay::Challenge && ChallengeHook::IsNextChallenge();
}

void BarCheckGame::OnFrame()
{
    if (IsHeld()) return;
    GameObject* origin = posCheck ? posCheck.Get() : Owner();
    hit = Physics2D::Raycast(origin->Position().XY(), Vec2{2000.0f, 0.0f}, static_cast<float>(emojiLayer));
    GameObject* other = hit ? hit.Object() : nullptr;
    EmojiControl* piece = other && other->tag == "Emoji" ? other->GetComponent<EmojiControl>() : nullptr;
    if (!piece || !Physics2D::AutoSimulation())
    {
        SetUp();
        return;
    }
    // With no piece remembered, this frame just notes the one found, and the countdown can start
    // on the next.
    if (!emojiControl)
    {
        emojiControl = piece;
        return;
    }
    // Another piece taking over the line does not refill the countdown: with 1 second left, it
    // goes on from 1.
    emojiControl = piece;
    if (!piece->isPermitUseFeature)
    {
        SetUp();
        return;
    }
    timeCAl -= Time::Delta();
    if (timeCAl <= 0.0f)
    {
        LogDebug("GameOver");
        ModeCoreControll::Ins()->ShowPopupLimitBoxReached();
        SetUp();
    }
}
