// The settings popup, also the game's pause menu: music, sound and vibration switches, and in
// the game scene Resume, Retry and Home. Game time stands still while it is open.
#pragma once

#include "platform/ui/Sprite.h"
#include "ui/PopupUI.h"

namespace platform
{
class Button;
}

class PopupSetting : public PopupUI<PopupSetting>
{
public:
    platform::SpriteRef UILockBtn; // a switch that is off
    platform::SpriteRef UIBtn;     // a switch that is on
    platform::Handle<platform::Button> btnMussic;
    platform::Handle<platform::Button> btnSound;
    platform::Handle<platform::Button> btnHaptic;
    bool isMussic = true;
    bool isSound = true;
    bool isHaptic = true;
    platform::Handle<platform::Button> btnClosed;
    platform::Handle<platform::Button> btnExitMode;
    platform::Handle<platform::Button> btnRetry;
    platform::Handle<platform::Button> btnResume;
    bool isClicked = false;
    bool isBackHome = false;
    platform::Handle<platform::Button> btnControls;            // opens popupControls over this one
    platform::Handle<platform::GameObject> popupControls;      // the PopupControls root
    platform::Handle<platform::Button> btnAccessibility;       // opens popupAccessibility over this one
    platform::Handle<platform::GameObject> popupAccessibility; // the PopupAccessibility root

    PopupSetting();

    void EventBtnMussic();
    // Switching off waits 300 ms of real time first, so the click itself is still heard.
    void EventBtnSound();
    void EventBtnHaptic();
    void OnClickBtnClosed();
    void SetUpMussic(bool _isMussic) { isMussic = _isMussic; }
    void EvenBtnSetting();
    void PlayHaptics(int type);
    void Show(bool) {}

    void OnClickedBtnRetry();
    void OnClickedBtnExitMode();

protected:
    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;

private:
    void ShowSwitch(const platform::Handle<platform::Button>& button, bool on);
};
