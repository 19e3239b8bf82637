/*
 * Asks the player to give up or play on after the limit is reached, and turns the answer into the
 * next step. Both buttons start the closing with BeforeOuttro and record the answer in isPlayon;
 * AfterOuttroPopup reads it and opens a follow-up popup unless play goes on. Playing on hangs on
 * the reward callback, which removes pieces through ModeCoreControll before the popup closes.
 */
#include "ui/PopupWarning.h"

#include "ads/AdsManager.h"
#include "audio/SoundController.h"
#include "core/GameHooks.h"
#include "core/ModeCoreControll.h"
#include "core/UIGameManager.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/ui/Button.h"
#include "state/GlobalConfig.h"

using namespace platform;

PopupWarning::PopupWarning()
{
    animate = PopUpAnimate::NONE;
    destroyOnClose = false;
    conduct.slot = PopupOpening::LimitReached;
    conduct.stopsPhysics = true;
    conduct.openSound = SoundType::Limit;
    conduct.carriesMrec = true;
    conduct.lockDuringIntro = true;
}

void PopupWarning::OnCreated()
{
    PopupUI::OnCreated();
    // PopupUI::OnCreated disables a second instance and skips the rest of its setup, so its
    // buttons stay unwired too.
    if (!IsEnabled()) return; // a duplicate
    WireButton(btnGiveup, [this] { OnClickedBtnGiveup(); });
    WireButton(btnPlayon, [this] { OnClickedBtnPlayon(); });
}

void PopupWarning::OnEnabled()
{
    // The game's sounds stop before the popup's own sound plays.
    if (SoundController* sound = Singleton<SoundController>::Find()) sound->StopAllSoundFx();
    PopupUI::OnEnabled();
    // The same object can open again, so a play-on answer from last time must not suppress the
    // follow-up popup.
    isPlayon = false;
}

void PopupWarning::OnClickedBtnGiveup()
{
    RequestInterstitial(
        [this]
        {
            SoundController::Ins()->PlayOneShot(SoundType::SFXButton);
            BeforeOuttro();
            isPlayon = false;
        });
}

void PopupWarning::OnClickedBtnPlayon()
{
    AdsManager* ads = AdsManager::Instance.Get();
    if (!ads) return;
    Handle<PopupWarning> self(this);
    ads->ShowRewarded(
        [self]
        {
            PopupWarning* popup = self.Get();
            // A reward that arrives after the popup started closing grants nothing twice.
            if (!popup || !popup->AcceptsTaps()) return;
            ModeCoreControll::Ins()->ReviveHalfRemoveEmoji();
            SoundController::Ins()->PlayOneShot(SoundType::SFXButton);
            popup->BeforeOuttro();
            popup->isPlayon = true;
        },
        "");
}

void PopupWarning::AfterOuttroPopup()
{
    PopupUI::AfterOuttroPopup();
    if (isPlayon) return;
    ModeCoreControll* game = Singleton<ModeCoreControll>::Find();
    UIGameManager* ui = game ? game->uIManager.Get() : nullptr;
    if (!ui) return;
    if (GlobalConfig::Ins()->modeCurr == ModePlay::Challenge)
        UIGameManager::Show(ui->popupConfirmChallange, "popupConfirmChallange");
    else
        UIGameManager::Show(ui->popupComplete, "popupComplete");
}

void PopupWarning::OnAppQuit()
{
    // Quitting drops the saves only while this popup is up in a Challenge game with isGameComplete
    // set; otherwise this step leaves them alone.
    if (!Owner()->ActiveInHierarchy()) return;
    ModeCoreControll* game = Singleton<ModeCoreControll>::Find();
    if (GlobalConfig::Ins()->modeCurr == ModePlay::Challenge && game && game->isGameComplete)
        BoardSaveHook::DeleteAllSave();
}
