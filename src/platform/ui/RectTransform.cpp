/*
 * Derives a UI object's rectangle and local position from its layout values. Sizes are pulled from
 * above: LocalRect asks for the parent's rect, on up to the root, and caches the answer under a
 * generation counter shared by all rect transforms. Positions are pushed down: setters store their
 * value, then Apply places the owner and repeats for its rect children. A setter that can change a
 * size must move the counter before Apply, or the children would read a stale rect.
 */
#include "platform/ui/RectTransform.h"

#include "platform/object/GameObject.h"

#include <cmath>

namespace platform
{

Rect RectTransform::ParentRect() const
{
    GameObject* parent = Owner() ? Owner()->Parent() : nullptr;
    if (parent && parent->Rect()) return parent->Rect()->LocalRect();
    return {0, 0, 0, 0};
}

Vec2 RectTransform::AnchorReference() const
{
    Rect pr = ParentRect();
    Vec2 aMin{pr.x + m_anchorMin.x * pr.width, pr.y + m_anchorMin.y * pr.height};
    Vec2 aMax{pr.x + m_anchorMax.x * pr.width, pr.y + m_anchorMax.y * pr.height};
    return {aMin.x + (aMax.x - aMin.x) * m_pivot.x, aMin.y + (aMax.y - aMin.y) * m_pivot.y};
}

Rect RectTransform::LocalRect() const
{
    if (m_cachedGeneration == s_layoutGeneration) return m_cachedRect;
    Rect pr = ParentRect();
    // Anchors 0 to 1 in a parent 200 wide with sizeDelta -20 give w = 180, and pivot 0.5 then puts
    // the left edge at -90.
    float w = (m_anchorMax.x - m_anchorMin.x) * pr.width + m_sizeDelta.x;
    float h = (m_anchorMax.y - m_anchorMin.y) * pr.height + m_sizeDelta.y;
    m_cachedRect = {-m_pivot.x * w, -m_pivot.y * h, w, h};
    m_cachedGeneration = s_layoutGeneration;
    return m_cachedRect;
}

void RectTransform::SetAnchors(Vec2 min, Vec2 max)
{
    if (min != m_anchorMin || max != m_anchorMax) ++s_layoutGeneration;
    m_anchorMin = min;
    m_anchorMax = max;
    Apply();
}

void RectTransform::SetPivot(Vec2 pivot)
{
    if (pivot != m_pivot) ++s_layoutGeneration;
    m_pivot = pivot;
    Apply();
}

void RectTransform::SetAnchoredPosition(Vec2 p)
{
    // Moving changes no size, so cached rects stay valid and the generation is left alone.
    m_anchoredPosition = p;
    Apply();
}

void RectTransform::SetSizeDelta(Vec2 s)
{
    if (s != m_sizeDelta) ++s_layoutGeneration;
    m_sizeDelta = s;
    Apply();
}

void RectTransform::SetSize(Vec2 size)
{
    Rect pr = ParentRect();
    // LocalRect's size formula solved for sizeDelta.
    const Vec2 delta{size.x - (m_anchorMax.x - m_anchorMin.x) * pr.width,
                     size.y - (m_anchorMax.y - m_anchorMin.y) * pr.height};
    if (delta != m_sizeDelta) ++s_layoutGeneration;
    m_sizeDelta = delta;
    Apply();
}

void RectTransform::SetSizeWithCurrentAnchors(bool horizontal, float size)
{
    Vec2 s = Size();
    if (horizontal)
        s.x = size;
    else
        s.y = size;
    SetSize(s);
}

std::array<Vec3, 4> RectTransform::WorldCorners() const
{
    Rect r = LocalRect();
    GameObject* o = Owner();
    return {o->TransformPoint({r.x, r.y, 0}), o->TransformPoint({r.x, r.y + r.height, 0}),
            o->TransformPoint({r.x + r.width, r.y + r.height, 0}),
            o->TransformPoint({r.x + r.width, r.y, 0})};
}

bool RectTransform::ContainsWorldPoint(Vec2 world) const
{
    Vec3 local = Owner()->InverseTransformPoint({world.x, world.y, 0});
    return LocalRect().Contains(local.XY());
}

void RectTransform::Apply()
{
    GameObject* o = Owner();
    if (!o) return;
    Vec2 ref = AnchorReference();
    Vec3 lp = o->LocalPosition();
    // Setting the position calls back into SyncFromLocalPosition; the flag stops it from rewriting
    // the anchored offset being applied.
    m_applying = true;
    o->SetLocalPosition({ref.x + m_anchoredPosition.x, ref.y + m_anchoredPosition.y, lp.z});
    m_applying = false;
    ApplyChildren();
}

void RectTransform::ApplyChildren()
{
    GameObject* o = Owner();
    for (size_t i = 0; i < o->ChildCount(); ++i)
        if (RectTransform* r = o->Child(i)->Rect()) r->Apply();
}

void RectTransform::SyncFromLocalPosition()
{
    if (m_applying) return;
    Vec2 ref = AnchorReference();
    Vec3 lp = Owner()->LocalPosition();
    // Only the offset absorbs the move; anchors, pivot and size stay.
    m_anchoredPosition = {lp.x - ref.x, lp.y - ref.y};
}

} // namespace platform
