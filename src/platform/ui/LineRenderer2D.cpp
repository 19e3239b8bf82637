/*
 * Keeps a line's points in a vector, guards reads and writes by index, and turns a point into
 * world units through the owner when needed.
 */
#include "platform/ui/LineRenderer2D.h"

#include "platform/object/GameObject.h"

#include <cassert>

namespace platform
{

void LineRenderer2D::SetPositionCount(int count)
{
    // A negative count cast to size_t would be huge, so it empties the line.
    m_positions.resize(static_cast<size_t>(count < 0 ? 0 : count));
}

Vec3 LineRenderer2D::GetPosition(int index) const
{
    if (index < 0 || index >= PositionCount())
    {
        assert(false && "LineRenderer2D::GetPosition: index out of range");
        return {};
    }
    return m_positions[static_cast<size_t>(index)];
}

void LineRenderer2D::SetPosition(int index, Vec3 position)
{
    if (index < 0 || index >= PositionCount())
    {
        assert(false && "LineRenderer2D::SetPosition: index out of range");
        return;
    }
    m_positions[static_cast<size_t>(index)] = position;
}

Vec3 LineRenderer2D::WorldPosition(int index) const
{
    // With asserts off, a bad index yields a default point that is still transformed.
    Vec3 p = GetPosition(index);
    return useWorldSpace || !Owner() ? p : Owner()->TransformPoint(p);
}

} // namespace platform
