// The booster offer: a small dialog that describes the laser or the shuffle and offers it for a
// rewarded ad. The booster runs after the dialog has closed, with physics running again.
#pragma once

#include "ui/PopupBase.h"

#include <functional>
#include <string>

namespace platform
{
class Button;
class Text;
} // namespace platform

class OptionSp : public PopupBase
{
public:
    platform::Handle<platform::Button> btnConfirm;
    platform::Handle<platform::Button> btnCancel;
    platform::Handle<platform::GameObject> iconLaser;
    platform::Handle<platform::GameObject> iconShuffle;
    platform::Handle<platform::Text> txtDes;
    std::function<void()> call;
    platform::Handle<platform::GameObject> iconAds;
    bool isShowAds = false;
    bool isUseItem = false;
    bool isCanClick = false;
    std::function<void()> callShowTut;
    platform::Handle<platform::Text> txtTitle; // "Laser" or "Shuffle"

    OptionSp();

    void Setup(std::function<void()> booster, const std::string& des, bool isLaser, bool showAds);
    void OnClickedBtnConfirm();
    void OnClickedBtnCancel();

    void AfterIntroPopup() override;
    void AfterOuttroPopup() override;
    platform::Button* AutoplayAnswer() override { return btnCancel.Get(); }

protected:
    void OnCreated() override;
    void OnEnabled() override;
};
