// Press feedback for a button: it shrinks a little while pressed or hovered and springs back on
// release; a floating button (a popup's main offer) pulses gently while idle. Every tween runs
// on real time, so it works over a paused game.
#pragma once

#include "platform/core/Object.h"
#include "platform/object/Component.h"
#include "platform/ui/PointerEvents.h"

namespace platform
{
class Button;
}

class ButtonEffect : public platform::Component,
                     public platform::IPointerDownHandler,
                     public platform::IPointerUpHandler,
                     public platform::IPointerEnterHandler,
                     public platform::IPointerExitHandler
{
public:
    static constexpr float kPressedScale = 0.95f;
    static constexpr float kFloatScale = 1.1f;
    static constexpr float kPressSeconds = 0.1f;
    static constexpr float kFloatSeconds = 0.6f; // one way of the idle pulse

    bool floatButton = false;
    bool haveSound = true;
    platform::Handle<platform::Button> _button;
    bool _isEnter = false;
    bool isClaimCoin = false;
    bool isClick = false;
    bool isClickOpenPopUp = false;
    bool isClickClosePopUp = false;

    void OnPointerDown(platform::PointerEventData& data) override;
    void OnPointerUp(platform::PointerEventData& data) override;
    void OnPointerEnter(platform::PointerEventData& data) override;
    void OnPointerExit(platform::PointerEventData& data) override;

protected:
    void OnCreated() override;
    void OnStarted() override;
    void OnEnabled() override;

private:
    bool Interactable() const;
    // Stops the object's running layout tweens and turns it upright.
    void Reset();
    void Shrink();
    void Restore();
    void Pulse(bool firstTime);
};
