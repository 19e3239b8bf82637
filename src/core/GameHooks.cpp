#include "core/GameHooks.h"

#include "core/ModeCoreControll.h"
#include "platform/core/Singleton.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/store/Stores.h"
#include "state/UltillityString.h"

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
TutStatus g_tutStatus = TutStatus::None;
} // namespace

bool TutHook::IsTutDone()
{
    return Saves().Load<bool>(UltillityString::TutDone, false);
}
bool TutHook::StatusIsNone()
{
    return g_tutStatus == TutStatus::None;
}
bool TutHook::IsHand2On()
{
    return false;
}
void TutHook::DeActiveTut1() {}
void TutHook::ActionTut2()
{
    g_tutStatus = TutStatus::Tut1Done;
}

void TutHook::ActionTut3()
{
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
    return false;
}
bool RateHook::ShouldConsider(int)
{
    return false;
}
void RateHook::ShowPopup(std::function<void()>) {}
void RateHook::AddCallBackHide(std::function<void()>) {}

bool ChallengeHook::IsNextingChallenge()
{
    return false;
}
bool ChallengeHook::IsNextChallenge()
{
    return false;
}
std::optional<float> ChallengeHook::PosTopBinhY()
{
    return std::nullopt;
}
void ChallengeHook::PerformMission(EmojiControl&) {}
bool ChallengeHook::DeferWin(std::function<void()>)
{
    return false;
}

void LaserHook::ClearListTargetLaser() {}
void LaserHook::AddListAimLaser(EmojiControl&) {}
void LaserHook::ShootLaser() {}

void BoardSaveHook::ClearSave() {}
void BoardSaveHook::AddSave(EmojiControl&) {}
void BoardSaveHook::SaveStats() {}
void BoardSaveHook::DeleteAllSave() {}

void NewEmojiPopupHook::SetUp(int skin, int level)
{
    LogDebug(Str("PopupNewEmoji.SetUp skin ", skin, " level ", level));
}

bool CheatHook::IsOnCheatSelectObject()
{
    return false;
}
int CheatHook::ObjectSelectedNext()
{
    return 0;
}

std::optional<Vec2> ChallengeLockHook::TargetSize()
{
    return std::nullopt;
}
void ChallengeLockHook::Arrived() {}
