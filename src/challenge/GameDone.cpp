/*
 * Runs the popups that end a Challenge level: won, failed, and the offer to play on. The result
 * popups share the target rows and a Home button through GameDone; opening the won popup also
 * stores the progress and pays the coins. In the offer, each button only records an answer and
 * starts the closing, and AfterOuttroPopup acts on it by asking the game for the failed popup
 * unless the player plays on. Most buttons do their work in an interstitial's callback, so they
 * guard against repeated taps or a popup that has gone.
 */
#include "challenge/GameDone.h"

#include "ads/AdsManager.h"
#include "audio/SoundController.h"
#include "boosters/GamePanel.h"
#include "challenge/ChallengeBot.h"
#include "challenge/ChallengeMode.h"
#include "challenge/DataChallange.h"
#include "core/GameHooks.h"
#include "core/ModeCoreControll.h"
#include "core/SystemSave.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Physics.h"
#include "platform/routine/Routine.h"
#include "platform/store/Stores.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "state/DataManager.h"
#include "state/GlobalConfig.h"
#include "state/UltillityString.h"
#include "ui/SceneFlow.h"

#include <algorithm>
#include <string>

using namespace platform;

namespace
{
void Sfx(SoundType type)
{
    SoundController::Ins()->PlayOneShot(type);
}

AdsManager* Ads()
{
    return AdsManager::Instance.Get();
}

void HideMrec()
{
    if (AdsManager* ads = Ads()) ads->HideMRec();
}

void ShowMrec()
{
    if (AdsManager* ads = Ads()) ads->ShowMRecBottomCenterOnBanner();
}

bool IsChallenge()
{
    return GlobalConfig::Ins()->modeCurr == ModePlay::Challenge;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Rows

void ElementUIChallengFail::SetProcessMission(ChallengeMode& challengeMode)
{
    const auto& require = challengeMode.RequireChallenge();
    if (id < 0 || id >= static_cast<int>(require.size())) return;
    // The amount in the mode's list is what is still to be made, so 0 or less means the target was
    // met.
    if (Image* i = process.Get())
        i->SetSprite(require[static_cast<size_t>(id)].amount <= 0 ? missionDone : missionFail);
}

// ---------------------------------------------------------------------------------------------
// GameDone

GameDone::GameDone()
{
    conduct.stopsPhysics = true;
    conduct.openSound = SoundType::SFXPopup;
    conduct.carriesMrec = true;
}

void GameDone::OnCreated()
{
    PopupBase::OnCreated();
    WireButton(btnHome, [this] { OnClickBtnHome(); });
}

void GameDone::OnEnabled()
{
    PopupBase::OnEnabled();
    // Cleared on each opening, because the same popup object can be shown again.
    m_homeClicked = false;
    if (Text* t = txtLevel.Get())
        t->SetText("Level " + std::to_string(GlobalConfig::Ins()->lvlChallengeCurr + 1));
}

// Reads the current level from GlobalConfig, so that must still be the level just played. With a
// null mode the rows show their targets but their done or failed marks are left as they were.
void GameDone::SetUp(ChallengeMode* mode)
{
    const int lvl = GlobalConfig::Ins()->lvlChallengeCurr;
    const int targets = static_cast<int>(LadderLevel(lvl).requireChallenges.size());
    for (size_t i = 0; i < challengFailList.size(); ++i)
    {
        ElementUIChallengFail* row = challengFailList[i].Get();
        if (!row) continue;
        const bool shown = static_cast<int>(i) < targets;
        row->Owner()->SetActive(shown);
        if (!shown) continue;
        if (RectTransform* r = row->Owner()->Rect())
            r->SetAnchoredPosition(Vec2{r->AnchoredPosition().x, rows.RowY(static_cast<int>(i))});
        row->Setup(lvl);
        if (mode) row->SetProcessMission(*mode);
    }
    rows.FitCard(targets);
}

void GameDone::OnClickBtnHome()
{
    if (m_homeClicked) return;
    m_homeClicked = true;
    Sfx(SoundType::SFXButton);
    RequestInterstitial(
        []
        {
            HideMrec();
            // The switch is global and outlives this popup, so it is turned back on before the
            // scene changes; otherwise the next scene would start with physics halted.
            Physics2D::SetAutoSimulation(true);
            SceneFlow::LoadHome();
        });
}

// ---------------------------------------------------------------------------------------------
// LevelChallengeComplete

void LevelChallengeComplete::OnCreated()
{
    GameDone::OnCreated();
    WireButton(btnNextLevel, [this] { OnClickBtnNextLevel(); });
    // A second Home button beside the base class's: this one saves the board before leaving. It
    // shares m_clicked with Next Level, so only the first of the two taps counts in one opening.
    WireButton(btnHomeOwn, [this] { OnClickedBtnHome(); });
}

// Opening this popup is itself the reward step: it stores the progress and adds the coins each
// time it is enabled, replayed levels included. Enable it only for a win.
void LevelChallengeComplete::OnEnabled()
{
    GameDone::OnEnabled();
    m_clicked = false;
    if (GameObject* block = blockRaycast.Get()) block->SetActive(false);
    SetUp(challengeMode.Get());
    Sfx(SoundType::ResultPopup);
    GlobalConfig* config = GlobalConfig::Ins();
    const int lvl = config->lvlChallengeCurr;
    // The larger of the two: replaying an earlier level must not lock the levels after it again.
    SaveStore& saves = Saves();
    const int stored = saves.Load<int>(UltillityString::LevelChallengeComplete, -1);
    // With 6 stored, a win at level 2 keeps 6. The first win at level 0 turns -1 into 0, which
    // opens level 1.
    saves.Save<int>(UltillityString::LevelChallengeComplete, std::max(stored, lvl));
    const int coins = LadderLevel(lvl).coinBonus;
    if (Text* t = txtCoin.Get()) t->SetText("+" + std::to_string(coins));
    DataManager::Ins()->user.AddCoin(coins);
    // The board as it stands at the win is what Next Level carries on with; Home leaves it too.
    // Stored a frame later: the popup opens inside the winning merge, before the merged pair
    // leaves the board and the new piece joins it.
    StartRoutine(SaveBoardNextFrame());
    AdsManager* ads = Ads();
    // Read before the ShowMrec below, which would otherwise be what it sees. OnDisabled hides the
    // ad only if it was not up at this point.
    isMrecShow = ads && ads->IsMrecShow;
    ShowMrec();
}

Routine LevelChallengeComplete::SaveBoardNextFrame()
{
    co_await NextFrame();
    // The scene may have lost its game object by the next frame; then nothing is saved.
    if (ModeCoreControll* game = Singleton<ModeCoreControll>::Find()) game->SaveChallenge();
}

void LevelChallengeComplete::OnDisabled()
{
    GameDone::OnDisabled();
    if (!isMrecShow) HideMrec();
}

Button* LevelChallengeComplete::AutoplayAnswer()
{
    return btnNextLevel.Get();
}

void LevelChallengeComplete::OnClickBtnNextLevel()
{
    if (m_clicked) return;
    m_clicked = true;
    Sfx(SoundType::SFXButton);
    Handle<LevelChallengeComplete> self(this);
    RequestInterstitial(
        [self]
        {
            LevelChallengeComplete* popup = self.Get();
            if (!popup) return;
            // Play goes on in the same scene here, so physics must run again before the next
            // challenge starts.
            Physics2D::SetAutoSimulation(true);
            GlobalConfig* config = GlobalConfig::Ins();
            // After the last level the same level is played again, in the other jar.
            if (config->lvlChallengeCurr + 1 < LadderSize()) config->lvlChallengeCurr += 1;
            // Copied out while the popup is still active, so the steps after switching it off no
            // longer read from it.
            Handle<ChallengeMode> mode = popup->challengeMode;
            popup->Owner()->SetActive(false);
            // The level counter is already raised, so the panel and NextChallenge both run with
            // the new level as the current one.
            if (GamePanel* panel = Singleton<GamePanel>::Find()) panel->UpdateLevelChalleng();
            if (ChallengeMode* m = mode.Get()) m->NextChallenge();
        });
}

void LevelChallengeComplete::OnClickedBtnHome()
{
    if (m_clicked) return;
    m_clicked = true;
    Sfx(SoundType::SFXButton);
    // Stays on until the next OnEnabled switches it off; this path ends by loading the home scene.
    if (GameObject* block = blockRaycast.Get()) block->SetActive(true);
    RequestInterstitial(
        []
        {
            ModeCoreControll* game = Singleton<ModeCoreControll>::Find();
            // The board is saved only in Challenge mode, with the game not complete and no change
            // to the next challenge under way. Otherwise the stored board is left as it is.
            if (game && !game->isGameComplete && !ChallengeHook::IsNextingChallenge() && IsChallenge())
                game->SaveChallenge();
            HideMrec();
            Physics2D::SetAutoSimulation(true);
            SceneFlow::LoadHome();
        });
}

// ---------------------------------------------------------------------------------------------
// LevelChallengeFail

void LevelChallengeFail::OnCreated()
{
    GameDone::OnCreated();
    WireButton(btnRetry, [this] { OnClickBtnRytry(); });
}

void LevelChallengeFail::OnEnabled()
{
    GameDone::OnEnabled();
    // Fills the rows with what was still missing at the loss, so challengeMode should be set
    // before the popup is enabled.
    SetUp(challengeMode.Get());
    Sfx(SoundType::Limit);
    ChallengeRecord::Get().lost = true;
}

// Gives autoplay no button to press, unlike the won popup and the offer.
Button* LevelChallengeFail::AutoplayAnswer()
{
    return nullptr;
}

void LevelChallengeFail::OnClickBtnRytry()
{
    if (isClicked) return;
    Sfx(SoundType::SFXButton);
    isClicked = true;
    RequestInterstitial(
        []
        {
            HideMrec();
            Physics2D::SetAutoSimulation(true);
            SystemSave* save = SystemSave::Ins();
            // The stored board goes before the scene loads, so the retry does not start from the
            // lost one.
            save->ClearSave();
            save->DeleteAllSave();
            SceneFlow::LoadGame();
        });
}

// ---------------------------------------------------------------------------------------------
// PopupConfirmChallange

PopupConfirmChallange::PopupConfirmChallange()
{
    conduct.slot = PopupOpening::LimitReached;
    conduct.stopsPhysics = true;
    conduct.pausesGameSfx = true;
    conduct.openSound = SoundType::Limit;
    conduct.carriesMrec = true;
}

void PopupConfirmChallange::OnCreated()
{
    PopupBase::OnCreated();
    WireButton(btnGiveup, [this] { OnClickedBtnGiveup(); });
    WireButton(btnPlayon, [this] { OnClickedBtnPlayon(); });
}

void PopupConfirmChallange::OnEnabled()
{
    PopupBase::OnEnabled();
    // Giving up is the default answer: any closing without a finished rewarded ad leads to the
    // failed popup.
    isPlayon = false;
}

void PopupConfirmChallange::OnClickedBtnGiveup()
{
    Handle<PopupConfirmChallange> self(this);
    RequestInterstitial(
        [self]
        {
            PopupConfirmChallange* popup = self.Get();
            if (!popup) return;
            Sfx(SoundType::SFXButton);
            popup->isPlayon = false;
            // Deleted before the failed popup shows: a quit from there finds no board.
            SystemSave::Ins()->DeleteAllSave();
            // Only starts the closing. The failed popup is asked for in AfterOuttroPopup, once
            // this one is out of the way.
            popup->BeforeOuttro();
        });
}

void PopupConfirmChallange::OnClickedBtnPlayon()
{
    AdsManager* ads = Ads();
    // Playing on is paid for with a rewarded ad, so without an ads manager the button does nothing
    // and the offer stays open.
    if (!ads) return;
    Handle<PopupConfirmChallange> self(this);
    ads->ShowRewarded(
        [self]
        {
            PopupConfirmChallange* popup = self.Get();
            // The reward can arrive after the popup has gone or begun to close, for example
            // through Give up. Reviving then would put pieces back in play for a game already
            // given up.
            if (!popup || popup->IsClosing()) return;
            if (ModeCoreControll* game = Singleton<ModeCoreControll>::Find()) game->ReviveHalfRemoveEmoji();
            Sfx(SoundType::SFXButton);
            // Set before the closing starts, because without an animator the end of the closing
            // may follow at once.
            popup->isPlayon = true;
            popup->BeforeOuttro();
        });
}

Button* PopupConfirmChallange::AutoplayAnswer()
{
    return btnGiveup.Get();
}

void PopupConfirmChallange::AfterOuttroPopup()
{
    // Read before the base class finishes the closing, so nothing that happens there can change
    // the answer.
    const bool playOn = isPlayon;
    PopupBase::AfterOuttroPopup();
    if (!playOn)
        if (ModeCoreControll* game = Singleton<ModeCoreControll>::Find())
            game->ShowPopupChallengeWinLose(false);
}

// Quitting with the offer on screen counts as giving up: the saves are deleted, so the finished
// board is not there at the next start. A hidden popup, another mode or a game not marked complete
// leaves them alone.
void PopupConfirmChallange::OnAppQuit()
{
    if (!Owner()->ActiveInHierarchy()) return;
    ModeCoreControll* game = Singleton<ModeCoreControll>::Find();
    if (IsChallenge() && game && game->isGameComplete) SystemSave::Ins()->DeleteAllSave();
}
