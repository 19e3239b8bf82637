// The accessibility popup, opened from the settings popup: level numbers on the pieces, the
// colour-blind palette, reduced motion, the text size (100, 125, 150 %) and the pause when the
// window loses focus. Every choice is stored and applied the moment it is made.
#pragma once

#include "platform/ui/Sprite.h"
#include "ui/PopupUI.h"

#include <array>

namespace platform
{
class Button;
}

class PopupAccessibility : public PopupUI<PopupAccessibility>
{
public:
    platform::SpriteRef UILockBtn; // a switch that is off
    platform::SpriteRef UIBtn;     // a switch that is on
    platform::SpriteRef sizeOn;    // the chosen text size
    platform::SpriteRef sizeOff;
    platform::Handle<platform::Button> btnLevelNumbers;
    platform::Handle<platform::Button> btnColourBlind;
    platform::Handle<platform::Button> btnReducedMotion;
    platform::Handle<platform::Button> btnPauseOnFocusLoss;
    std::array<platform::Handle<platform::Button>, 3> btnTextSize; // 100, 125, 150 %
    platform::Handle<platform::Button> btnClosed;

    PopupAccessibility();

    // Shows every control as the stored settings are.
    void Refresh();

protected:
    void OnCreated() override;
    void OnEnabled() override;
};
