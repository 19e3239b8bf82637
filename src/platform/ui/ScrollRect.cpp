/*
 * Moves a content rect under a view by drag, wheel, coasting and spring-back, and reports its
 * place as a normalized position. UpdateBounds measures both rects in the view's local space, and
 * CalculateOffset uses them to tell how far a proposed move leaves an edge uncovered, so the
 * bounds must be fresh before it is asked. Drags place the content directly; OnLateFrame learns
 * the velocity from that movement, runs inertia and the spring once the drag ends, and raises
 * onValueChanged.
 */
#include "platform/ui/ScrollRect.h"

#include "platform/input/Input.h"
#include "platform/object/GameObject.h"
#include "platform/time/Time.h"
#include "platform/ui/RectTransform.h"

#include <cmath>

namespace platform
{

namespace
{

float& At(Vec2& v, int axis)
{
    return axis == 0 ? v.x : v.y;
}
float MinOf(const Rect& r, int axis)
{
    return axis == 0 ? r.x : r.y;
}
float SizeOf(const Rect& r, int axis)
{
    return axis == 0 ? r.width : r.height;
}

// How far content pulled `overStretching` past its bound shows, for a view this long: always
// less than the pull, approaching the view's length.
float RubberDelta(float overStretching, float viewSize)
{
    if (viewSize <= 0.0f) return 0.0f;
    float sign = overStretching < 0.0f ? -1.0f : 1.0f;
    // A pull of 100 in a view 100 long shows 1 - 1 / 1.55 of the view, about 35.5 units.
    return (1.0f - 1.0f / (std::fabs(overStretching) * 0.55f / viewSize + 1.0f)) * viewSize * sign;
}

// A critically damped spring towards target (the usual game-engine smooth damp).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt)
{
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    // Approximates exp(-x), falling towards 0 as the time step grows.
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // Never overshoot the target.
    if ((target - current > 0.0f) == (output > target))
    {
        output = target;
        velocity = dt > 0.0f ? (output - target) / dt : 0.0f;
    }
    return output;
}

} // namespace

RectTransform* ScrollRect::View() const
{
    if (RectTransform* v = viewport.Get()) return v;
    return Owner() ? Owner()->Rect() : nullptr;
}

void ScrollRect::UpdateBounds()
{
    RectTransform* view = View();
    RectTransform* c = content.Get();
    if (!view) return;
    m_viewBounds = view->LocalRect();
    if (!c)
    {
        m_contentBounds = {};
        return;
    }
    Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (const Vec3& corner : c->WorldCorners())
    {
        // Going through world space takes in the content's own scale and rotation, which its
        // LocalRect alone would miss.
        Vec2 p = view->Owner()->InverseTransformPoint(corner).XY();
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    Vec2 size = hi - lo;
    Vec2 centre = (lo + hi) * 0.5f;
    Vec2 pivot = c->Pivot();
    for (int axis = 0; axis < 2; ++axis)
    {
        float excess = SizeOf(m_viewBounds, axis) - At(size, axis);
        if (excess > 0.0f)
        {
            // Shifts the centre so the pivot's edge stays put while the size grows. View 100 tall,
            // content 60, pivot y 1: excess is 40, the centre drops 20, and the top edge is where
            // it was.
            At(centre, axis) -= excess * (At(pivot, axis) - 0.5f);
            At(size, axis) = SizeOf(m_viewBounds, axis);
        }
    }
    m_contentBounds = {centre.x - size.x * 0.5f, centre.y - size.y * 0.5f, size.x, size.y};
}

// The correction that brings content moved by delta back over the view, zero where it already
// covers it. With a view from 0 to 100 and the content's left edge at 10, minOffset is -10, so the
// content must go 10 left. The small tolerance keeps rounding errors from counting as a gap.
Vec2 ScrollRect::CalculateOffset(Vec2 delta) const
{
    Vec2 offset;
    if (movementType == ScrollMovement::Unrestricted) return offset;
    Vec2 lo = m_contentBounds.Min() + delta;
    Vec2 hi = m_contentBounds.Max() + delta;
    if (horizontal)
    {
        float minOffset = m_viewBounds.x - lo.x;
        float maxOffset = m_viewBounds.x + m_viewBounds.width - hi.x;
        if (minOffset < -0.001f)
            offset.x = minOffset;
        else if (maxOffset > 0.001f)
            offset.x = maxOffset;
    }
    if (vertical)
    {
        float minOffset = m_viewBounds.y - lo.y;
        float maxOffset = m_viewBounds.y + m_viewBounds.height - hi.y;
        // A list rests against its top first.
        if (maxOffset > 0.001f)
            offset.y = maxOffset;
        else if (minOffset < -0.001f)
            offset.y = minOffset;
    }
    return offset;
}

Vec2 ScrollRect::ViewLocal(Vec2 screen) const
{
    RectTransform* view = View();
    Vec2 world = Input::ScreenToWorld(screen);
    // The view stays still while the content moves, so pointer positions taken in its space can be
    // compared throughout a drag.
    return view ? view->Owner()->InverseTransformPoint({world.x, world.y, 0}).XY() : world;
}

void ScrollRect::SetContentPosition(Vec2 position)
{
    RectTransform* c = content.Get();
    if (!c) return;
    Vec2 current = c->AnchoredPosition();
    // An axis that doesn't scroll keeps its present coordinate, whatever the caller computed.
    if (!horizontal) position.x = current.x;
    if (!vertical) position.y = current.y;
    if (position != current)
    {
        c->SetAnchoredPosition(position);
        // OnLateFrame compares the bounds after moving the content, so they must match the new
        // position.
        UpdateBounds();
    }
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&)
{
    // This comes with the press, before any drag, so touching coasting content stops it.
    m_velocity = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& data)
{
    if (!content.Get() || !IsActiveAndEnabled()) return;
    UpdateBounds();
    m_pointerStart = ViewLocal(data.position);
    m_contentStart = content->AnchoredPosition();
    m_dragging = true;
}

void ScrollRect::OnDrag(PointerEventData& data)
{
    RectTransform* c = content.Get();
    if (!m_dragging || !c || !IsActiveAndEnabled()) return;
    UpdateBounds();
    // Measured from the start of the drag, not added up frame by frame, so limiting the position
    // never makes the content drift from the pointer.
    Vec2 position = m_contentStart + (ViewLocal(data.position) - m_pointerStart);
    Vec2 offset = CalculateOffset(position - c->AnchoredPosition());
    position += offset;
    // The offset has just put the position on the bound; taking away the damped offset lets it out
    // again, less far. A pull 50 past the bound of a 100 unit view shows about 21.6.
    if (movementType == ScrollMovement::Elastic)
    {
        if (offset.x != 0.0f) position.x -= RubberDelta(offset.x, m_viewBounds.width);
        if (offset.y != 0.0f) position.y -= RubberDelta(offset.y, m_viewBounds.height);
    }
    SetContentPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData&)
{
    m_dragging = false;
}

void ScrollRect::OnScroll(PointerEventData& data)
{
    RectTransform* c = content.Get();
    if (!c || !IsActiveAndEnabled()) return;
    UpdateBounds();
    // The wheel turned away from the player shows what is above: the content moves down.
    Vec2 delta{-data.scrollDelta.x, -data.scrollDelta.y};
    // With one scrolling axis, the stronger of the two wheel directions drives it, so a sideways
    // wheel still scrolls a vertical list.
    if (vertical && !horizontal)
    {
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0.0f;
    }
    if (horizontal && !vertical)
    {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0.0f;
    }
    Vec2 position = c->AnchoredPosition() + delta * scrollSensitivity;
    // Elastic content may pass its bound here; OnLateFrame springs it back.
    if (movementType == ScrollMovement::Clamped)
        position += CalculateOffset(position - c->AnchoredPosition());
    SetContentPosition(position);
}

void ScrollRect::OnEnabled()
{
    UpdateBounds();
    // Taking the present state as already reported keeps enabling alone from raising
    // onValueChanged.
    if (RectTransform* c = content.Get()) m_prevPosition = c->AnchoredPosition();
    m_prevViewBounds = m_viewBounds;
    m_prevContentBounds = m_contentBounds;
    m_hasPrev = true;
}

void ScrollRect::OnLateFrame()
{
    RectTransform* c = content.Get();
    if (!c) return;
    UpdateBounds();
    float dt = Time::RealDelta();
    Vec2 offset = CalculateOffset({});
    if (dt > 0.0f && !m_dragging && (offset != Vec2{} || m_velocity != Vec2{}))
    {
        Vec2 position = c->AnchoredPosition();
        for (int axis = 0; axis < 2; ++axis)
        {
            float& v = At(m_velocity, axis);
            if (movementType == ScrollMovement::Elastic && At(offset, axis) != 0.0f)
            {
                float p = At(position, axis);
                // The target is the bound itself, since the offset is the distance left to it. The
                // spring starts from the coasting or drag velocity in v and updates it.
                At(position, axis) = SmoothDamp(p, p + At(offset, axis), v, elasticity, dt);
                if (std::fabs(v) < 1.0f) v = 0.0f;
            }
            else if (inertia)
            {
                // The power of dt makes the slowdown independent of frame rate: at 0.135, a
                // velocity of 1000 falls to about 367 in half a second.
                v *= std::pow(decelerationRate, dt);
                if (std::fabs(v) < 1.0f) v = 0.0f;
                At(position, axis) += v * dt;
            }
            else
                v = 0.0f;
        }
        if (movementType == ScrollMovement::Clamped)
            position += CalculateOffset(position - c->AnchoredPosition());
        SetContentPosition(position);
    }
    if (m_dragging && inertia && dt > 0.0f)
    {
        // Must run before m_prevPosition is overwritten below. Blending smooths out uneven frames:
        // at dt = 0.02 the newest movement weighs 0.2. The result is the speed the content coasts
        // with after release.
        Vec2 fresh = (c->AnchoredPosition() - m_prevPosition) / dt;
        m_velocity = Vec2::Lerp(m_velocity, fresh, math::Clamp01(dt * 10.0f));
    }
    if (!m_hasPrev || !(m_viewBounds == m_prevViewBounds) || !(m_contentBounds == m_prevContentBounds) ||
        c->AnchoredPosition() != m_prevPosition)
    {
        // Stored before the event, so a listener that moves the content is noticed on the next
        // frame.
        m_prevPosition = c->AnchoredPosition();
        m_prevViewBounds = m_viewBounds;
        m_prevContentBounds = m_contentBounds;
        m_hasPrev = true;
        onValueChanged.Invoke(NormalizedPosition());
    }
}

void ScrollRect::OnDisabled()
{
    // OnDrag needs this flag, so a drag cut short here doesn't resume on enabling; a new one must
    // begin.
    m_dragging = false;
    m_velocity = {};
}

float ScrollRect::NormalizedOn(int axis)
{
    UpdateBounds();
    float contentSize = SizeOf(m_contentBounds, axis);
    float viewSize = SizeOf(m_viewBounds, axis);
    float contentMin = MinOf(m_contentBounds, axis);
    float viewMin = MinOf(m_viewBounds, axis);
    // Nothing is hidden to scroll through, and the division below could be by zero, so the answer
    // is one end or the other.
    if (contentSize <= viewSize + 1e-4f) return viewMin > contentMin + 1e-4f ? 1.0f : 0.0f;
    // Content 300 long in a view of 100, starting 50 before the view, gives 50 / 200 = 0.25.
    return (viewMin - contentMin) / (contentSize - viewSize);
}

void ScrollRect::SetNormalizedOn(int axis, float value)
{
    RectTransform* c = content.Get();
    if (!c) return;
    UpdateBounds();
    float hidden = SizeOf(m_contentBounds, axis) - SizeOf(m_viewBounds, axis);
    // The inverse of NormalizedOn: 0.25 of 200 hidden units puts the content's start 50 before the
    // view's. The value isn't clamped, so one outside 0 to 1 goes past the bounds.
    float wantMin = MinOf(m_viewBounds, axis) - value * hidden;
    Vec2 position = c->AnchoredPosition();
    float target = At(position, axis) + wantMin - MinOf(m_contentBounds, axis);
    if (std::fabs(At(position, axis) - target) > 0.01f)
    {
        At(position, axis) = target;
        // Skips SetContentPosition, so this also moves an axis that is closed to scrolling.
        c->SetAnchoredPosition(position);
        At(m_velocity, axis) = 0.0f;
        UpdateBounds();
    }
}

Vec2 ScrollRect::NormalizedPosition()
{
    return {NormalizedOn(0), NormalizedOn(1)};
}

void ScrollRect::SetNormalizedPosition(Vec2 value)
{
    SetNormalizedOn(0, value.x);
    SetNormalizedOn(1, value.y);
}

float ScrollRect::HorizontalNormalizedPosition()
{
    return NormalizedOn(0);
}
void ScrollRect::SetHorizontalNormalizedPosition(float value)
{
    SetNormalizedOn(0, value);
}
float ScrollRect::VerticalNormalizedPosition()
{
    return NormalizedOn(1);
}
void ScrollRect::SetVerticalNormalizedPosition(float value)
{
    SetNormalizedOn(1, value);
}

} // namespace platform
