/*
 * Connects the core game with the tutorial, the rating popup, Challenge mode and the board save.
 * The tutorial and Challenge calls look up their controller each time and fall back to a default
 * answer, or do nothing, if there is none. The rating calls share RateManager's static state,
 * where IsShowing tells that the popup is up and CallBackHide holds the work to run once it hides.
 * The board-save calls pass straight to SystemSave and need its instance to exist.
 */
#include "core/GameHooks.h"

#include "core/ModeCoreControll.h"
#include "core/UIGameManager.h"
#include "platform/object/GameObject.h"
#include "rating/RateManager.h"
#include "services/RemoteConfigControl.h"

#include "challenge/ChallengeMode.h"
#include "challenge/TargetChallenge.h"
#include "core/EmojiControl.h"
#include "core/ModeCoreControll.h"
#include "core/SystemSave.h"
#include "platform/anim/ParticleEffect.h"
#include "platform/core/Singleton.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/store/Stores.h"
#include "platform/tween/Tween.h"
#include "platform/ui/RectTransform.h"
#include "state/UltillityString.h"
#include "tutorial/TutController.h"

using namespace platform;

namespace
{
// Mirrors TutController.statusTut while the tutorial controller does not exist.
enum class TutStatus
{
    None,
    Tut1Done,
    Tut2Done,
};
// Read and advanced only while there is no TutController; ResetForScene sets it back.
TutStatus g_tutStatus = TutStatus::None;
} // namespace

bool TutHook::IsTutDone()
{
    return Saves().Load<bool>(UltillityString::TutDone, false);
}
bool TutHook::StatusIsNone()
{
    if (TutController* tut = TutController::Ins()) return tut->statusTut == TutController::StatusTut::None;
    return g_tutStatus == TutStatus::None;
}
bool TutHook::IsHand2On()
{
    TutController* tut = TutController::Ins();
    return tut && tut->IsHand2On();
}
// Without a controller there is nothing to switch off, and g_tutStatus stays as it is.
void TutHook::DeActiveTut1()
{
    if (TutController* tut = TutController::Ins()) tut->DeActiveTut1();
}
bool TutHook::IsPlayingTut()
{
    // The new-piece tour, and the first game until "TutDone": the idle pause keeps away from both.
    TutController* tut = TutController::Ins();
    return (tut && tut->isPlayingTut) || !IsTutDone();
}
void TutHook::ActionTut2()
{
    if (TutController* tut = TutController::Ins()) return tut->ActionTut2();
    g_tutStatus = TutStatus::Tut1Done;
}

// With a controller, the whole step is left to it. Without one, this records the finished tutorial
// and shows the pause object itself, so IsTutDone is true from then on.
void TutHook::ActionTut3()
{
    if (TutController* tut = TutController::Ins()) return tut->ActionTut3();
    g_tutStatus = TutStatus::Tut2Done;
    Saves().Save<bool>(UltillityString::TutDone, true);
    if (ModeCoreControll* game = Singleton<ModeCoreControll>::Find())
        if (GameObject* pause = game->pause.Get()) pause->SetActive(true);
}

void TutHook::ResetForScene()
{
    g_tutStatus = TutStatus::None;
}

bool RateHook::IsShowing()
{
    return Zeph::Rate::RateManager::IsShowing;
}
bool RateHook::ShouldConsider(int level)
{
    // The level must equal the configured one; a higher level does not qualify.
    return level == RemoteConfigControl::GetLong(EnumRemoteVarible::level_show_rate) &&
           !Zeph::Rate::RateManager::IsRated();
}
void RateHook::ShowPopup(std::function<void()> onHide)
{
    UIGameManager* ui = ModeCoreControll::Ins()->uIManager.Get();
    GameObject* object = ui ? ui->panelRating.Get() : nullptr;
    Zeph::Rate::RateManager* rate = object ? object->GetComponent<Zeph::Rate::RateManager>() : nullptr;
    // With no popup to show, onHide runs at once, so a caller that waits for it is not left
    // hanging.
    if (!rate)
    {
        if (onHide) onHide();
        return;
    }
    rate->ShowPopup();
    Zeph::Rate::RateManager::IsShowing = true;
    AddCallBackHide(std::move(onHide));
}
// Adds to the callbacks instead of replacing them: after A, B and C are added, hiding runs A, then
// B, then C. Each call wraps the earlier chain in a new function. An empty fn is ignored, since
// calling it would throw.
void RateHook::AddCallBackHide(std::function<void()> fn)
{
    if (!fn) return;
    std::function<void()> before = std::move(Zeph::Rate::RateManager::CallBackHide);
    Zeph::Rate::RateManager::CallBackHide = [before = std::move(before), fn = std::move(fn)]
    {
        if (before) before();
        fn();
    };
}

// Reads isNextingChallenge, a different flag from the isNextChallenge read below; DeferWin depends
// on this one and the contact check in EmojiControl on the other.
bool ChallengeHook::IsNextingChallenge()
{
    ChallengeMode* mode = ChallengeMode::Find();
    return mode && mode->isNextingChallenge;
}
bool ChallengeHook::IsNextChallenge()
{
    ChallengeMode* mode = ChallengeMode::Find();
    return mode && mode->isNextChallenge;
}
// An empty result means that the mode, its jar or the top marker is missing, which callers must
// tell apart from a height of 0.
std::optional<float> ChallengeHook::PosTopBinhY()
{
    ChallengeMode* mode = ChallengeMode::Find();
    BinhManager* jar = mode ? mode->binhManagerCur.Get() : nullptr;
    GameObject* top = jar ? jar->posTopBinh.Get() : nullptr;
    if (!top) return std::nullopt;
    return top->Position().y;
}
void ChallengeHook::PerformMission(EmojiControl& emoji)
{
    if (ChallengeMode* mode = ChallengeMode::Find()) mode->PerformMission(emoji);
}
// True means that the mode has taken showWin for later, replacing one stored before. False means
// that showWin was neither kept nor run, so the win is still the caller's to show.
bool ChallengeHook::DeferWin(std::function<void()> showWin)
{
    ChallengeMode* mode = ChallengeMode::Find();
    if (!mode || !mode->isNextingChallenge) return false;
    mode->callLaterWin = std::move(showWin);
    return true;
}

void BoardSaveHook::ClearSave()
{
    SystemSave::Ins()->ClearSave();
}
void BoardSaveHook::AddSave(EmojiControl& emoji)
{
    // The piece's own save handle comes first; the component lookup is the fallback, and its
    // result is not stored back.
    ElementSave* save = emoji.save.Get();
    if (!save) save = emoji.Owner()->GetComponent<ElementSave>();
    SystemSave::Ins()->AddSave(save);
}
void BoardSaveHook::SaveStats()
{
    SystemSave::Ins()->SaveStats();
}
void BoardSaveHook::DeleteAllSave()
{
    SystemSave::Ins()->DeleteAllSave();
}

// Gives MoveToLock the size to shrink or grow to; when it is empty, the piece keeps its own size.
std::optional<Vec2> ChallengeLockHook::TargetSize()
{
    ChallengeMode* mode = ChallengeMode::Find();
    RectTransform* target = mode ? mode->LockTargetRect() : nullptr;
    if (!target) return std::nullopt;
    return target->SizeDelta();
}

// Called when the flying piece reaches its target, after that piece has been deactivated. The star
// burst needs a jar, but the target update and the reset run without one.
void ChallengeLockHook::Arrived()
{
    ChallengeMode* mode = ChallengeMode::Find();
    if (!mode) return;
    if (BinhManager* jar = mode->binhManagerCurrFxStar.Get())
    {
        // The burst goes off on the tile the copy reached.
        if (RectTransform* tile = mode->LockTargetRect(); tile && jar->effStar)
            jar->effStar->Owner()->SetPosition(tile->Owner()->Position());
        jar->SetPlayStarEff();
    }
    mode->UpdateTargetChallenge();
    mode->ResetBinh();
    if (RectTransform* big = mode->binhBIG.Get())
    {
        // The shake lasts half a second and the mode may be gone by its end, so the callback goes
        // through a handle. The second ResetBinh follows the shake.
        Handle<ChallengeMode> self(mode);
        DoShakePosition(big->Owner(), 0.5f, Vec3{})
            .OnComplete(
                [self]
                {
                    if (ChallengeMode* m = self.Get()) m->ResetBinh();
                });
    }
}
