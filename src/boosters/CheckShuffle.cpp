/*
 * Offers the shuffle booster when pieces stay at a line for long enough. Each frame casts a ray
 * from posCheck; a piece there runs timeCal down, and a line without one calls SetUp and arms
 * isCheck. When the time is up and enough pieces are in play, the popup opens and this object
 * switches itself off.
 */
#include "boosters/CheckShuffle.h"

#include "core/CatController.h"
#include "core/EmojiControl.h"
#include "core/GameHooks.h"
#include "core/ModeCoreControll.h"
#include "core/UIGameManager.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/time/Time.h"
#include "state/GlobalConfig.h"
#include "ui/PopupSuggest.h"

using namespace platform;

void CheckShuffle::OnFrame()
{
    GlobalConfig* config = GlobalConfig::Ins();
    ModeCoreControll* game = ModeCoreControll::Ins();
    PopupSuggest* suggest = PopupSuggest::Find();
    const bool suggesting = suggest && suggest->Owner()->ActiveInHierarchy();
    // While one of these holds, the method returns before touching timeCal, so the wait is
    // suspended and not reset.
    if (config->isCheatGame || !Physics2D::AutoSimulation() || config->isSortEmoji || game->isGameComplete ||
        CatController::Ins()->usingSpItem || ChallengeHook::IsNextingChallenge() || suggesting ||
        config->popupOpening != PopupOpening::None)
        return;
    const float dt = Time::Delta();
    // First a pause of timeNext, for which timeCal counts up; after that the same field counts
    // down.
    if (!isEnoughNext)
    {
        timeCal += dt;
        if (timeCal <= timeNext) return;
        isEnoughNext = true;
        timeCal = 0.0f;
    }
    GameObject* origin = posCheck ? posCheck.Get() : Owner();
    hit = Physics2D::Raycast(origin->Position().XY(), Vec2{2000.0f, 0.0f}, static_cast<float>(emojiLayer));
    GameObject* other = hit ? hit.Object() : nullptr;
    if (other && other->tag == "Emoji")
    {
        EmojiControl* piece = other->GetComponent<EmojiControl>();
        // A piece whose isPermitUseFeature is still false does not count as resting at the line.
        if (piece && !piece->isPermitUseFeature)
        {
            SetUp();
            return;
        }
        // After a suggestion the ray must once find no piece here before the countdown can run
        // again.
        if (!isCheck) return;
        timeCal -= dt;
        UIGameManager* ui = game->uIManager.Get();
        // With too few pieces timeCal goes on below zero, so the suggestion comes on the first
        // frame that has kMinPieces.
        if (timeCal <= 0.0f && game->AmountItemActive() >= kMinPieces && ui && ui->popupSuggest)
        {
            if (PopupSuggest* popup = ui->popupSuggest->GetComponent<PopupSuggest>())
                popup->ShowSuggest([popup] { popup->ShowPanelShuffle(); });
            ui->popupSuggest->SetActive(true);
            isCheck = false;
            isEnoughNext = false;
            SetUp();
            Owner()->SetActive(false);
        }
        return;
    }
    SetUp();
    isCheck = true;
}
