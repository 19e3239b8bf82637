// The limit-reached popup: the jar overflowed. Play on (a rewarded ad removes half of the pieces
// and play resumes 1.5 s later, as often as the player likes) or give up (the result popup, or
// the Challenge give-up popup).
#pragma once

#include "ui/PopupUI.h"

namespace platform
{
class Button;
}

class PopupWarning : public PopupUI<PopupWarning>
{
public:
    platform::Handle<platform::Button> btnGiveup;
    platform::Handle<platform::Button> btnPlayon;
    bool isPlayon = false;

    PopupWarning();

    void OnClickedBtnGiveup();
    void OnClickedBtnPlayon();

    void AfterOuttroPopup() override;
    platform::Button* AutoplayAnswer() override { return btnGiveup.Get(); }

protected:
    void OnCreated() override;
    void OnEnabled() override;
    void OnAppQuit() override;
};
