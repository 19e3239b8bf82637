// The new-piece popup: the first piece of level SIX or higher in a game is presented by name and
// picture, with the offer to put one on the dropper as the next piece. In Core the first take of
// an install is free (and must be taken); otherwise it costs a rewarded ad and may be declined.
#pragma once

#include "ui/PopupBase.h"

#include <cstdint>
#include <functional>

namespace platform
{
class Button;
class Image;
class Text;
} // namespace platform

class PopupNewEmoji : public PopupBase
{
public:
    platform::Handle<platform::Button> btnContinue;
    platform::Handle<platform::Button> btnGetEmoji;
    platform::Handle<platform::GameObject> goIconAds;
    platform::Handle<platform::Image> previewIcon;
    platform::Handle<platform::Text> txtNameEmoji;
    std::int32_t _type = 0;
    platform::Handle<platform::GameObject> imageHandTut;
    bool isCanClick = false;
    std::function<void()> callGetEmoji;

    PopupNewEmoji();

    // Skin set index and piece level (0..11).
    void SetUp(int type, int emojiIn);
    void OnClickedBtnContinue();
    void OnClicekdBtnGetEmoji();

    void AfterIntroPopup() override;
    void AfterOuttroPopup() override;
    platform::Button* AutoplayAnswer() override;

protected:
    void OnCreated() override;
    void OnEnabled() override;
};
