/*
 * Holds a number within a range, shows it by moving the anchors of a fill and a handle, and sets
 * it from the pointer. Value changes go through Set, which cleans the value, redraws and then
 * notifies. Pointer input takes the opposite way to drawing: a point along the track becomes a
 * fraction, then a value.
 */
#include "platform/ui/Slider.h"

#include "platform/object/GameObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace platform
{

void Slider::SetRange(float minValue, float maxValue)
{
    m_min = minValue;
    m_max = maxValue;
    // Fits the present value to the new range and notifies only if that alters it. Widening the
    // range later doesn't bring the old value back.
    Set(m_value, true);
}

void Slider::SetWholeNumbers(bool on)
{
    m_wholeNumbers = on;
    Set(m_value, true);
}

float Slider::Clean(float value) const
{
    // Sorted because the range may run backwards, with m_min above m_max.
    float lo = std::min(m_min, m_max), hi = std::max(m_min, m_max);
    value = math::Clamp(value, lo, hi);
    return m_wholeNumbers ? std::round(value) : value;
}

void Slider::SetValue(float value)
{
    Set(value, true);
}

void Slider::SetValueWithoutNotify(float value)
{
    Set(value, false);
}

void Slider::Set(float value, bool notify)
{
    float clean = Clean(value);
    // Compared after cleaning: at 10 in a range of 0 to 10, setting 15 raises nothing.
    bool changed = clean != m_value;
    m_value = clean;
    UpdateVisuals();
    if (changed && notify) onValueChanged.Invoke(m_value);
}

float Slider::NormalizedValue() const
{
    if (math::Approximately(m_min, m_max)) return 0.0f;
    // Works for a backward range too: from 10 to 0, the value 8 gives -2 / -10 = 0.2.
    return math::Clamp01((m_value - m_min) / (m_max - m_min));
}

void Slider::SetNormalizedValue(float t)
{
    SetValue(math::Lerp(m_min, m_max, math::Clamp01(t)));
}

bool Slider::IsInteractable() const
{
    return m_interactable && (!Owner() || GroupsAllowInteraction(*Owner()));
}

bool Slider::Reversed() const
{
    return direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
}

int Slider::Axis() const
{
    return direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0 : 1;
}

void Slider::UpdateVisuals()
{
    float t = NormalizedValue();
    int axis = Axis();
    auto set = [axis](Vec2& v, float value) { (axis == 0 ? v.x : v.y) = value; };
    if (RectTransform* fill = fillRect.Get())
    {
        // The fill spans its parent and is cut from one side: at t = 0.3 it covers 0 to 0.3, or
        // 0.7 to 1 when reversed. A filled image keeps the whole span and cuts its drawing
        // instead.
        Vec2 lo{0, 0}, hi{1, 1};
        Image* image = fill->Owner()->GetComponent<Image>();
        if (image && image->Filled())
            image->SetFillAmount(t);
        else if (Reversed())
            set(lo, 1.0f - t);
        else
            set(hi, t);
        fill->SetAnchors(lo, hi);
    }
    if (RectTransform* handle = handleRect.Get())
    {
        Vec2 lo{0, 0}, hi{1, 1};
        float at = Reversed() ? 1.0f - t : t;
        set(lo, at);
        set(hi, at);
        // Equal anchors along the axis pin the handle to a point, leaving its length there to
        // sizeDelta.
        handle->SetAnchors(lo, hi);
    }
}

void Slider::SetFromPointer(const PointerEventData& data)
{
    RectTransform* area = nullptr;
    // The track is the parent of the handle or fill, as those move with the value and can't serve
    // as a fixed scale.
    if (RectTransform* h = handleRect.Get(); h && h->Owner()->Parent()) area = h->Owner()->Parent()->Rect();
    if (!area)
        if (RectTransform* f = fillRect.Get(); f && f->Owner()->Parent()) area = f->Owner()->Parent()->Rect();
    if (!area) area = Owner()->Rect();
    if (!area) return;
    Vec2 world = data.WorldPosition();
    Vec2 local = area->Owner()->InverseTransformPoint({world.x, world.y, 0}).XY();
    Rect r = area->LocalRect();
    float t = Axis() == 0 ? (r.width > 0 ? (local.x - r.x) / r.width : 0.0f)
                          : (r.height > 0 ? (local.y - r.y) / r.height : 0.0f);
    t = math::Clamp01(t);
    // Undoes the flip made in UpdateVisuals, so the handle lands under the pointer.
    SetNormalizedValue(Reversed() ? 1.0f - t : t);
}

void Slider::OnPointerDown(PointerEventData& data)
{
    if (IsActiveAndEnabled() && IsInteractable()) SetFromPointer(data);
}

void Slider::OnInitializePotentialDrag(PointerEventData& data)
{
    // The value follows the finger from the first pixel it moves.
    data.useDragThreshold = false;
}

void Slider::OnDrag(PointerEventData& data)
{
    if (IsActiveAndEnabled() && IsInteractable()) SetFromPointer(data);
}

void Slider::OnEnabled()
{
    // Places the fill and handle for the present value without raising an event.
    UpdateVisuals();
}

} // namespace platform
