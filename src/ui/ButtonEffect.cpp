/*
 * Turns pointer events into scale tweens on the owner. Shrink, Restore and Pulse each begin with
 * Reset, which stops the tween before them, so press, release and the endless pulse do not fight
 * over the scale.
 */
#include "ui/ButtonEffect.h"

#include "platform/object/GameObject.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"

using namespace platform;

void ButtonEffect::OnCreated()
{
    if (!_button) _button = Owner()->GetComponent<Button>();
}

void ButtonEffect::OnStarted()
{
    if (floatButton) Pulse(true);
}

void ButtonEffect::OnEnabled()
{
    // A popup that closed with the button pressed opens again with it at rest.
    if (!IsCreated()) return;
    _isEnter = false;
    Reset();
    // Set outright, because Reset deals with tweens and rotation but not with scale.
    Owner()->SetLocalScale(Vec3{1.0f, 1.0f, 1.0f});
    if (floatButton && Owner()->ActiveInHierarchy()) Pulse(false);
}

bool ButtonEffect::Interactable() const
{
    Button* b = _button.Get();
    return b && b->IsInteractable();
}

void ButtonEffect::Reset()
{
    GameObject* o = Owner();
    if (RectTransform* rect = o->Rect())
        Tweens::Kill(rect);
    else
        Tweens::Kill(o);
    o->SetLocalEuler(Vec3{});
}

void ButtonEffect::Shrink()
{
    Reset();
    DoScale(Owner(), Vec3{kPressedScale, kPressedScale, kPressedScale}, kPressSeconds)
        .SetEase(Ease::InQuad)
        .SetUpdate(true);
}

void ButtonEffect::Restore()
{
    Reset();
    // A handle, so the callback can tell whether the component was destroyed during the tween.
    Handle<ButtonEffect> self(this);
    DoScale(Owner(), Vec3{1.0f, 1.0f, 1.0f}, kPressSeconds)
        .SetEase(Ease::InQuad)
        .SetUpdate(true)
        .OnComplete(
            [self]
            {
                ButtonEffect* e = self.Get();
                if (e && e->floatButton && e->Owner()->ActiveInHierarchy()) e->Pulse(false);
            });
}

void ButtonEffect::Pulse(bool firstTime)
{
    Reset();
    // Goes from 1.0 to 1.1 in 0.6 s and back in 0.6 s, without end, until a Reset stops it.
    DoScale(Owner(), Vec3{kFloatScale, kFloatScale, 1.0f}, kFloatSeconds)
        .SetEase(firstTime ? Ease::Linear : Ease::InOutQuad)
        .SetLoops(-1, LoopType::Yoyo)
        .SetUpdate(true);
}

void ButtonEffect::OnPointerDown(PointerEventData&)
{
    if (Interactable()) Shrink();
}

void ButtonEffect::OnPointerEnter(PointerEventData&)
{
    if (!Interactable() || _isEnter) return;
    _isEnter = true;
    Shrink();
}

void ButtonEffect::OnPointerExit(PointerEventData&)
{
    // No Interactable test here: a button disabled while shrunk must still return to full size.
    _isEnter = false;
    Restore();
}

void ButtonEffect::OnPointerUp(PointerEventData&)
{
    Restore();
}
