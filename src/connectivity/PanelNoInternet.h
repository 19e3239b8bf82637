// The connectivity gate: when the remote switch asks for it, a panel covers every screen and the
// game stands still for as long as the device has no network, and goes as soon as it is back.
#pragma once

#include "platform/core/Object.h"
#include "platform/object/Component.h"

#include <string>
#include <vector>

namespace platform
{
class Animator;
class Button;
class GameObject;
} // namespace platform

class PanelNoInternet : public platform::Component
{
public:
    platform::Handle<platform::GameObject> _content;
    platform::Handle<platform::Button> _btnOk;
    platform::Handle<platform::Animator> _anim; // "isOut", "Intro"
    bool _isShow = false;
    bool _isShowMREC = false;

    // The desktop's Wi-Fi settings, first found wins.
    static inline const std::vector<std::vector<std::string>> kWifiSettings = {
        {"gnome-control-center", "wifi"},
        {"nm-connection-editor"},
    };

    void OnShow();
    void OnHide();
    void OnBtnOkClicked();
    virtual void BeforeOuttro();
    virtual void AfterIntroPopup();
    virtual void AfterOuttroPopup();

protected:
    void OnCreated() override;
    void OnFrame() override;

private:
    void TellShop(bool touchable);
};
