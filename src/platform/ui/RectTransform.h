// The layout of a UI object inside its parent's rectangle: anchors, pivot, anchored position, size.
#pragma once

#include "platform/math/Math.h"
#include "platform/object/Component.h"

#include <array>
#include <cstdint>

namespace platform
{

// Canvas units. The owner's local position is derived from these; setting the owner's position
// directly (tweens, physics) updates the anchored position to match.
class RectTransform : public Component
{
public:
    Vec2 AnchorMin() const { return m_anchorMin; }
    Vec2 AnchorMax() const { return m_anchorMax; }
    Vec2 Pivot() const { return m_pivot; }
    Vec2 AnchoredPosition() const { return m_anchoredPosition; }
    Vec2 SizeDelta() const { return m_sizeDelta; }

    void SetAnchors(Vec2 min, Vec2 max);
    void SetAnchorMin(Vec2 v) { SetAnchors(v, m_anchorMax); }
    void SetAnchorMax(Vec2 v) { SetAnchors(m_anchorMin, v); }
    void SetPivot(Vec2 pivot);
    void SetAnchoredPosition(Vec2 p);
    void SetSizeDelta(Vec2 s);
    // Sets sizeDelta so the rectangle has this size whatever the anchors.
    void SetSize(Vec2 size);
    void SetSizeWithCurrentAnchors(bool horizontal, float size);

    // The rectangle in the owner's local space (min corner = -pivot * size).
    Rect LocalRect() const;
    Vec2 Size() const
    {
        Rect r = LocalRect();
        return {r.width, r.height};
    }
    // Changes whenever any rect transform is made, copied, destroyed or given other anchors,
    // pivot or size, and whenever an object changes parent: while it stays, no rect has changed
    // its size (physics colliders that fit their rect read their sizes only when it moves, and
    // every rect keeps its LocalRect until it moves).
    static std::uint64_t LayoutGeneration() { return s_layoutGeneration; }
    // For the object tree: some object's parent, or an object's rect transform, changed.
    static void HierarchyChanged() { ++s_layoutGeneration; }
    // Corners in world units: bottom-left, top-left, top-right, bottom-right.
    std::array<Vec3, 4> WorldCorners() const;
    bool ContainsWorldPoint(Vec2 world) const;

    // Recomputes the owner's local position (and its rect children) from the layout values.
    void Apply();
    // Called by GameObject when its local position is set directly.
    void SyncFromLocalPosition();

protected:
    void OnCreated() override {}

private:
    friend class GameObject;
    Rect ParentRect() const;
    Vec2 AnchorReference() const; // pivot point without the anchored offset, in parent space
    void ApplyChildren();

    Vec2 m_anchorMin{0.5f, 0.5f};
    Vec2 m_anchorMax{0.5f, 0.5f};
    Vec2 m_pivot{0.5f, 0.5f};
    Vec2 m_anchoredPosition{};
    Vec2 m_sizeDelta{100.0f, 100.0f};
    bool m_applying = false;
    // LocalRect as of a layout generation: a rect's size depends on its parents' up to the root,
    // and is read many times a frame (every fitted collider, every position set under a rect).
    mutable Rect m_cachedRect{};
    mutable std::uint64_t m_cachedGeneration = kNoGeneration;
    static constexpr std::uint64_t kNoGeneration = ~std::uint64_t{0};

    // Counts the rect's making, copying and going into the generation.
    struct LayoutStamp
    {
        LayoutStamp() { ++s_layoutGeneration; }
        LayoutStamp(const LayoutStamp&) { ++s_layoutGeneration; }
        LayoutStamp& operator=(const LayoutStamp&)
        {
            ++s_layoutGeneration;
            return *this;
        }
        ~LayoutStamp() { ++s_layoutGeneration; }
    };
    LayoutStamp m_stamp;
    static inline std::uint64_t s_layoutGeneration = 0;
};

} // namespace platform
