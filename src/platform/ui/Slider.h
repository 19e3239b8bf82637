// A value between a minimum and a maximum, shown by a fill rect and a handle, set by dragging.
#pragma once

#include "platform/object/Component.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/UiEvent.h"

namespace platform
{

class RectTransform;

enum class SliderDirection
{
    LeftToRight,
    RightToLeft,
    BottomToTop,
    TopToBottom
};

// The fill rect's anchors span from the start to the value (or, when the fill has a filled
// Image, its fill amount follows instead); the handle's anchors sit at the value. Both are
// expected to be children of full-size areas inside the slider. A press or drag on the slider
// sets the value from the pointer's place along the handle's parent rect (else the fill's
// parent, else the slider's own rect) while the slider is interactable.
class Slider : public Component,
               public IPointerDownHandler,
               public IInitializePotentialDragHandler,
               public IDragHandler
{
public:
    Handle<RectTransform> fillRect;
    Handle<RectTransform> handleRect;
    SliderDirection direction = SliderDirection::LeftToRight;
    UiEvent<float> onValueChanged;

    float MinValue() const { return m_min; }
    float MaxValue() const { return m_max; }
    // Re-clamps the value (raising onValueChanged when that changes it).
    void SetRange(float minValue, float maxValue);
    bool WholeNumbers() const { return m_wholeNumbers; }
    void SetWholeNumbers(bool on);

    float Value() const { return m_value; }
    // Clamped to the range and rounded when whole numbers; raises onValueChanged on a change.
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    float NormalizedValue() const;
    void SetNormalizedValue(float t);

    bool Interactable() const { return m_interactable; }
    void SetInteractable(bool on) { m_interactable = on; }
    bool IsInteractable() const;

    void OnPointerDown(PointerEventData& data) override;
    void OnInitializePotentialDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;

protected:
    void OnEnabled() override;

private:
    void Set(float value, bool notify);
    float Clean(float value) const;
    void UpdateVisuals();
    void SetFromPointer(const PointerEventData& data);
    bool Reversed() const;
    int Axis() const;

    float m_min = 0.0f;
    float m_max = 1.0f;
    float m_value = 0.0f;
    bool m_wholeNumbers = false;
    bool m_interactable = true;
};

} // namespace platform
