// A line through a few points (the aiming guide): positions, width, colour, world or local space.
#pragma once

#include "platform/math/Math.h"
#include "platform/object/Component.h"

#include <vector>

namespace platform
{

// Data for the renderer. Positions are world units when useWorldSpace, else points in the
// owner's local space (canvas units under a canvas). It draws with its canvas (the nearest one
// above it, in hierarchy order) or, with no canvas above, among the canvases at sortingOrder.
class LineRenderer2D : public Component
{
public:
    bool useWorldSpace = true;
    float startWidth = 0.05f; // world units when useWorldSpace, else local units
    float endWidth = 0.05f;
    Color startColor = Color::White();
    Color endColor = Color::White();
    int sortingOrder = 0;

    int PositionCount() const { return static_cast<int>(m_positions.size()); }
    void SetPositionCount(int count);
    Vec3 GetPosition(int index) const;
    void SetPosition(int index, Vec3 position);
    void SetPositions(const std::vector<Vec3>& positions) { m_positions = positions; }
    const std::vector<Vec3>& Positions() const { return m_positions; }
    void SetWidth(float width) { startWidth = endWidth = width; }
    void SetColor(Color c) { startColor = endColor = c; }

    // Point i in world units, whichever space the positions are in.
    Vec3 WorldPosition(int index) const;

private:
    std::vector<Vec3> m_positions{Vec3{}, Vec3{}};
};

} // namespace platform
