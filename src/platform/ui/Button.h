// A tappable UI control: click and pointer events, interactable switch, colour tint by state.
#pragma once

#include "platform/object/Component.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/UiEvent.h"

namespace platform
{

class Graphic;

// Tints of the target graphic per state, multiplied by colorMultiplier (Graphic::SetTint).
struct ButtonColors
{
    Color normal = Color::White();
    Color highlighted{0.96f, 0.96f, 0.96f, 1.0f};
    Color pressed{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabled{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1.0f;
    float fadeDuration = 0.1f; // real seconds
};

// Needs a raycast-target graphic on its object or a child to be hit. onClick runs for a press
// and release over the button while it is interactable: its own flag, and every enabled
// canvas group above it interactable. The pointer event lists run whatever the state, like
// any handler component on the same object.
class Button : public Component,
               public IPointerEnterHandler,
               public IPointerExitHandler,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler
{
public:
    UiEvent<> onClick;
    UiEvent<const PointerEventData&> onPointerDown;
    UiEvent<const PointerEventData&> onPointerUp;
    UiEvent<const PointerEventData&> onPointerEnter;
    UiEvent<const PointerEventData&> onPointerExit;

    ButtonColors colors;
    // Keyboard and gamepad focus starts here when its popup or screen comes up (the main action).
    bool focusFirst = false;
    // Tinted by state; when none is set, the Graphic on the same object when first needed.
    Handle<Graphic> targetGraphic;

    bool Interactable() const { return m_interactable; }
    void SetInteractable(bool on);
    // Its own flag and the canvas groups above it.
    bool IsInteractable() const;
    bool IsPressed() const { return m_down && m_inside; }
    bool IsHovered() const { return m_inside; }

    void OnPointerEnter(PointerEventData& data) override;
    void OnPointerExit(PointerEventData& data) override;
    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;
    void OnPointerClick(PointerEventData& data) override;

protected:
    void OnEnabled() override;
    void OnLateFrame() override;
    void OnDisabled() override;

private:
    Graphic* Target();
    Color StateTint() const;
    void ApplyTint(bool instant);

    bool m_interactable = true;
    bool m_inside = false;
    bool m_down = false;
    Color m_tintFrom = Color::White();
    Color m_tintTo = Color::White();
    float m_fadeElapsed = 0.0f;
};

} // namespace platform
