// A scroll view: drags its content inside a viewport, with inertia and elastic or clamped bounds.
#pragma once

#include "platform/math/Math.h"
#include "platform/object/Component.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/UiEvent.h"

namespace platform
{

class RectTransform;

enum class ScrollMovement
{
    Unrestricted, // the content goes wherever it is dragged
    Elastic,      // it may be pulled past its bounds and springs back
    Clamped,      // it never leaves its bounds
};

// The content must be a child of the viewport (the viewport is the ScrollRect's own rect when
// none is set) and moves by its anchored position. The ScrollRect takes drags that start on
// anything inside it, buttons included (a drag cancels their click), and the mouse wheel.
// Disabling the component freezes it: no drag, no inertia, the content stays where it is.
// Movement runs on real time so lists scroll while the game's time scale is 0.
class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler
{
public:
    Handle<RectTransform> content;
    Handle<RectTransform> viewport;
    bool horizontal = false;
    bool vertical = true;
    ScrollMovement movementType = ScrollMovement::Elastic;
    float elasticity = 0.1f; // seconds to spring back
    bool inertia = true;
    float decelerationRate = 0.135f; // velocity kept after one second
    float scrollSensitivity = 30.0f; // canvas units per wheel step
    UiEvent<Vec2> onValueChanged;    // the normalized position, when it changes

    // 0 = left / bottom, 1 = right / top. Setting moves the content at once.
    Vec2 NormalizedPosition();
    void SetNormalizedPosition(Vec2 value);
    float HorizontalNormalizedPosition();
    void SetHorizontalNormalizedPosition(float value);
    float VerticalNormalizedPosition();
    void SetVerticalNormalizedPosition(float value);

    Vec2 Velocity() const { return m_velocity; } // canvas units per second
    void SetVelocity(Vec2 v) { m_velocity = v; }
    void StopMovement() { m_velocity = {}; }
    bool IsDragging() const { return m_dragging; }

    void OnInitializePotentialDrag(PointerEventData& data) override;
    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;
    void OnScroll(PointerEventData& data) override;

protected:
    void OnEnabled() override;
    void OnLateFrame() override;
    void OnDisabled() override;

private:
    RectTransform* View() const;
    // Bounds of the view and of the content in the view's local space; content smaller than the
    // view is widened to it about its pivot, so it rests against the pivot's side.
    void UpdateBounds();
    Vec2 CalculateOffset(Vec2 delta) const;
    Vec2 ViewLocal(Vec2 screen) const;
    void SetContentPosition(Vec2 position);
    float NormalizedOn(int axis);
    void SetNormalizedOn(int axis, float value);

    Rect m_viewBounds;
    Rect m_contentBounds;
    Vec2 m_velocity;
    bool m_dragging = false;
    Vec2 m_pointerStart;
    Vec2 m_contentStart;
    Vec2 m_prevPosition;
    Rect m_prevViewBounds;
    Rect m_prevContentBounds;
    bool m_hasPrev = false;
};

} // namespace platform
