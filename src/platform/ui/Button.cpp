/*
 * Turns pointer events and canvas group state into a tint for the target graphic and into onClick.
 * The enter, exit, down and up handlers only record the pointer's state and pass the event on;
 * OnLateFrame then finds that StateTint differs from m_tintTo, lets ApplyTint start a fade and
 * steps it until fadeDuration is reached. Enabling and disabling skip the fade.
 */
#include "platform/ui/Button.h"

#include "platform/object/GameObject.h"
#include "platform/time/Time.h"
#include "platform/ui/Graphic.h"

namespace platform
{

namespace
{
Color Scaled(Color c, float m)
{
    return {c.r * m, c.g * m, c.b * m, c.a * m};
}
} // namespace

void Button::SetInteractable(bool on)
{
    m_interactable = on;
    if (IsActiveAndEnabled()) ApplyTint(false);
}

bool Button::IsInteractable() const
{
    return m_interactable && (!Owner() || GroupsAllowInteraction(*Owner()));
}

void Button::OnPointerEnter(PointerEventData& data)
{
    m_inside = true;
    onPointerEnter.Invoke(data);
}

void Button::OnPointerExit(PointerEventData& data)
{
    m_inside = false;
    onPointerExit.Invoke(data);
}

void Button::OnPointerDown(PointerEventData& data)
{
    m_down = true;
    onPointerDown.Invoke(data);
}

void Button::OnPointerUp(PointerEventData& data)
{
    m_down = false;
    onPointerUp.Invoke(data);
}

void Button::OnPointerClick(PointerEventData& data)
{
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnEnabled()
{
    ApplyTint(true);
}

void Button::OnLateFrame()
{
    // Canvas groups can change under the button at any time: the state is re-read each frame.
    Color want = StateTint();
    if (!(want == m_tintTo)) ApplyTint(false);
    Graphic* g = Target();
    if (!g || m_fadeElapsed >= colors.fadeDuration) return;
    m_fadeElapsed += Time::RealDelta();
    // With a duration of 0.1, 0.025 elapsed gives a t of 0.25.
    float t = colors.fadeDuration > 0.0f ? math::Clamp01(m_fadeElapsed / colors.fadeDuration) : 1.0f;
    g->SetTint(Color::Lerp(m_tintFrom, m_tintTo, t));
}

void Button::OnDisabled()
{
    m_inside = false;
    m_down = false;
    ApplyTint(true);
}

Graphic* Button::Target()
{
    if (!targetGraphic && Owner()) targetGraphic = Handle<Graphic>(Owner()->GetComponent<Graphic>());
    return targetGraphic.Get();
}

Color Button::StateTint() const
{
    // Disabled wins over pressed, and pressed needs the pointer inside: a press dragged off the
    // button shows normal until the pointer comes back.
    Color c = colors.normal;
    if (!IsInteractable())
        c = colors.disabled;
    else if (m_down && m_inside)
        c = colors.pressed;
    else if (m_inside)
        c = colors.highlighted;
    return Scaled(c, colors.colorMultiplier);
}

void Button::ApplyTint(bool instant)
{
    Graphic* g = Target();
    m_tintTo = StateTint();
    // Fading from the tint shown now, not from the last goal, keeps a fade interrupted halfway
    // from jumping.
    m_tintFrom = g ? g->Tint() : m_tintTo;
    m_fadeElapsed = 0.0f;
    if (g && (instant || colors.fadeDuration <= 0.0f))
    {
        g->SetTint(m_tintTo);
        // Marks the fade as finished, so OnLateFrame leaves the tint alone.
        m_fadeElapsed = colors.fadeDuration;
    }
}

} // namespace platform
