/*
 * Runs the settings popup: the music, sound and vibration switches, the ways into the Controls and
 * accessibility popups, and resume, retry and exit. OnEnabled stops game time, pauses the game's
 * sounds and loads the switches from the store; OnDisabled undoes the pause, so the two must stay
 * a pair. The switch handlers update the button and pass the new state to SoundController. Retry
 * and exit act in the interstitial callback and change the scene without the closing animation.
 */
#include "ui/PopupSetting.h"

#include "audio/SoundController.h"
#include "core/GameHooks.h"
#include "core/ModeCoreControll.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/routine/Routine.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "shop/Shop.h"
#include "state/GlobalConfig.h"
#include "state/UltillityString.h"
#include "ui/PopupBuild.h"
#include "ui/SceneFlow.h"

using namespace platform;

namespace
{
constexpr int kSoundOffDelayMs = 300;

// Runs on without the popup: closing it inside the 300 ms must not leave the sound on.
Routine SwitchSoundOffLater(Handle<PopupSetting> popup)
{
    co_await DelayMs(kSoundOffDelayMs);
    // Resolved only after the wait, since the popup may be gone by then; in that case the sound is
    // still switched off.
    PopupSetting* p = popup.Get();
    if (p && !p->isSound) co_return; // switched back on meanwhile
    SoundController::Ins()->SetSoundOn(false);
    if (p) p->isSound = false;
}

bool StoredSwitch(const char* key)
{
    // A switch that was never stored counts as on.
    return Saves().Load<bool>(key, true);
}
} // namespace

PopupSetting::PopupSetting()
{
    animate = PopUpAnimate::NONE;
    destroyOnClose = false;
    conduct.slot = PopupOpening::Setting;
    conduct.openSound = SoundType::SFXPopup;
}

void PopupSetting::OnCreated()
{
    PopupUI::OnCreated();
    if (!IsEnabled()) return; // a duplicate
    SoundController* sound = SoundController::Ins();
    WireButton(btnMussic,
               [this, sound]
               {
                   EventBtnMussic();
                   sound->PlayOneShot(SoundType::SFXButton);
                   sound->PlayHaptic(0);
               });
    WireButton(btnSound,
               [this, sound]
               {
                   // With the sound on, the click plays before the switch is handled. With it off,
                   // EventBtnSound plays the click itself once the sound is back on.
                   if (isSound)
                   {
                       sound->PlayOneShot(SoundType::SFXButton);
                       sound->PlayHaptic(0);
                   }
                   EventBtnSound();
               });
    WireButton(btnHaptic,
               [this, sound]
               {
                   sound->PlayOneShot(SoundType::SFXButton);
                   sound->PlayHaptic(0);
                   EventBtnHaptic();
               });
    WireButton(btnClosed,
               [this, sound]
               {
                   sound->PlayOneShot(SoundType::SFXButton);
                   sound->PlayHaptic(0);
                   OnClickBtnClosed();
               });
    WireButton(btnResume,
               [this, sound]
               {
                   sound->PlayOneShot(SoundType::SFXButton);
                   BeforeOuttro();
               });
    WireButton(btnControls,
               [this, sound]
               {
                   sound->PlayOneShot(SoundType::SFXButton);
                   sound->PlayHaptic(0);
                   // The other popup opens over this one, which stays enabled, so the game remains
                   // paused underneath.
                   if (GameObject* c = popupControls.Get()) c->SetActive(true);
               });
    WireButton(btnAccessibility,
               [this, sound]
               {
                   sound->PlayOneShot(SoundType::SFXButton);
                   sound->PlayHaptic(0);
                   if (GameObject* a = popupAccessibility.Get()) a->SetActive(true);
               });
    WireButton(btnRetry, [this] { OnClickedBtnRetry(); });
    WireButton(btnExitMode, [this] { OnClickedBtnExitMode(); });
    // Dismissing prefers Resume where the popup has that button and falls back to the close
    // button.
    if (!btnDismiss) btnDismiss = btnResume ? btnResume : btnClosed;
}

void PopupSetting::OnEnabled()
{
    PopupUI::OnEnabled();
    Time::SetScale(0.0f);
    // Read again at each opening, because the popup object is kept and its fields could be older
    // than the store.
    isSound = StoredSwitch(PlayerPrefParameter::SOUND);
    isMussic = StoredSwitch(PlayerPrefParameter::MUSIC);
    isHaptic = StoredSwitch(PlayerPrefParameter::VIBRATION);
    ShowSwitch(btnMussic, isMussic);
    ShowSwitch(btnSound, isSound);
    ShowSwitch(btnHaptic, isHaptic);
    SoundController::Ins()->PauseAllSoundInGameFx();
}

void PopupSetting::OnDisabled()
{
    PopupUI::OnDisabled();
    // Game time goes back to 1, not to whatever scale was set before the popup opened.
    Time::SetScale(1.0f);
    // Opened over the shop, it made the shop's native ad ignore touches: they come back with it gone.
    if (GlobalConfig* config = Singleton<GlobalConfig>::Find();
        config && config->sceneGame == SceneGame::Home)
        if (Shop* shop = Shop::Ins()) shop->ShowInteracNative();
    // Find and the null checks allow for a singleton that does not exist when the popup is
    // disabled, for example while a scene is being torn down.
    if (SoundController* sound = Singleton<SoundController>::Find())
    {
        // On the way home the game's effects are stopped for good; after any other closing they
        // carry on from the pause made in OnEnabled.
        if (isBackHome)
            sound->StopAllSoundFx();
        else
            sound->ResumeAllSoundFxInGame();
    }
}

void PopupSetting::ShowSwitch(const Handle<Button>& button, bool on)
{
    if (Button* b = button.Get()) popupui::ShowSwitch(b, on, UIBtn, UILockBtn);
}

void PopupSetting::EventBtnMussic()
{
    isMussic = !isMussic;
    ShowSwitch(btnMussic, isMussic);
    SoundController::Ins()->SetMusicOn(isMussic);
}

void PopupSetting::EventBtnHaptic()
{
    isHaptic = !isHaptic;
    ShowSwitch(btnHaptic, isHaptic);
    SoundController::Ins()->SetVibrationOn(isHaptic);
}

void PopupSetting::EventBtnSound()
{
    // The button shows the new state at once, although isSound itself changes later: below when
    // switching on, or at the end of the routine when switching off.
    ShowSwitch(btnSound, !isSound);
    if (!isSound)
    {
        SoundController* sound = SoundController::Ins();
        // The sound has to be on before the click is played, or the click would fall under the old
        // setting.
        sound->SetSoundOn(true);
        sound->PlayOneShot(SoundType::SFXButton);
        isSound = true;
        return;
    }
    // Switching off waits 300 ms, which leaves the click just played time to be heard. The routine
    // runs detached and gets a handle, so it does not depend on the popup living that long.
    RunDetached(SwitchSoundOffLater(Handle<PopupSetting>(this)));
}

void PopupSetting::OnClickBtnClosed()
{
    SoundController* sound = SoundController::Ins();
    sound->PlayOneShot(SoundType::SFXButton);
    sound->PlayHaptic(0);
    BeforeOuttro();
}

void PopupSetting::EvenBtnSetting()
{
    SoundController* sound = SoundController::Ins();
    sound->PlayOneShot(SoundType::SFXButton);
    sound->PlayHaptic(0);
}

void PopupSetting::PlayHaptics(int type)
{
    if (isHaptic) SoundController::Ins()->PlayHaptic(type);
}

void PopupSetting::OnClickedBtnRetry()
{
    RequestInterstitial(
        [this]
        {
            SoundController::Ins()->PlayOneShot(SoundType::SFXButton);
            // The saved board is deleted before the game scene loads, so the new game does not
            // start from the old one.
            BoardSaveHook::DeleteAllSave();
            BeginClosingWithoutOutro();
            SceneFlow::LoadGame();
        });
}

void PopupSetting::OnClickedBtnExitMode()
{
    // isClicked is set only once the exit is under way, and from then on further taps are ignored.
    if (isClicked) return;
    // Set before the popup can be disabled, because OnDisabled reads it to choose between stopping
    // and resuming the effects.
    isBackHome = true;
    RequestInterstitial(
        [this]
        {
            SoundController::Ins()->PlayOneShot(SoundType::SFXButton);
            ModeCoreControll* game = Singleton<ModeCoreControll>::Find();
            // Progress is saved only for a challenge still being played: not when the game is
            // complete, not while the next challenge is being set up, and not in other modes. It
            // is done before LoadHome, while the game controller can still be found.
            if (game && !game->isGameComplete && !ChallengeHook::IsNextingChallenge() &&
                GlobalConfig::Ins()->modeCurr == ModePlay::Challenge)
                game->SaveChallenge();
            isClicked = true;
            BeginClosingWithoutOutro();
            SceneFlow::LoadHome();
        });
}
