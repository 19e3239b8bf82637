/*
 * Turns a polyline into indexed triangles: each distinct point gives two vertices, one on either
 * side of the line, and each segment joins two such pairs. Width and colour are interpolated by
 * distance along the line, so unevenly spaced points do not distort the gradient.
 */
#include "platform/render/LineStroke.h"

#include "platform/render/Viewport.h"
#include "platform/ui/LineRenderer2D.h"

#include <algorithm>

namespace platform::render
{
namespace
{
Uint8 ToByte(float v)
{
    return static_cast<Uint8>(math::Clamp01(v) * 255.0f + 0.5f);
}
} // namespace

void StrokeLine(const LineRenderer2D& line, Vec2 pixelsPerUnit, float alpha,
                std::vector<SDL_Vertex>& vertices, std::vector<int>& indices)
{
    vertices.clear();
    // Cleared before any return, so a line with fewer than two distinct points yields no geometry.
    indices.clear();
    // Canvas pixels, without repeated points (they have no direction).
    std::vector<Vec2> points;
    for (int i = 0; i < line.PositionCount(); ++i)
    {
        Vec2 p = WorldToCanvasPixels(line.WorldPosition(i).XY());
        if (points.empty() || Vec2::Distance(points.back(), p) > 1e-3f) points.push_back(p);
    }
    if (points.size() < 2) return;
    const float widthScale =
        line.useWorldSpace ? kCanvasUnitsPerWorldUnit : (pixelsPerUnit.x + pixelsPerUnit.y) * 0.5f;
    std::vector<float> along(points.size(), 0.0f);
    for (size_t i = 1; i < points.size(); ++i)
        along[i] = along[i - 1] + Vec2::Distance(points[i - 1], points[i]);

    for (size_t i = 0; i < points.size(); ++i)
    {
        Vec2 in = i > 0 ? (points[i] - points[i - 1]).Normalized() : Vec2{};
        Vec2 out = i + 1 < points.size() ? (points[i + 1] - points[i]).Normalized() : Vec2{};
        Vec2 dir = (in + out).Normalized();
        // When the line doubles straight back the two directions cancel, so the outgoing one is
        // used.
        if (dir.LengthSquared() < 1e-6f) dir = out.LengthSquared() > 0 ? out : in;
        Vec2 normal{-dir.y, dir.x};
        // Mitred joins, limited so a sharp turn does not spike.
        Vec2 segment = out.LengthSquared() > 0 ? out : in;
        // The dot product is 1 on a straight run and about 0.71 at a right angle, widening that
        // join by 1.41; the floor of 0.5 caps the factor at 2.
        float miter = 1.0f / std::max(Vec2::Dot(normal, Vec2{-segment.y, segment.x}), 0.5f);
        float t = along.back() > 0 ? along[i] / along.back() : 0.0f;
        float half = math::Lerp(line.startWidth, line.endWidth, t) * widthScale * 0.5f * miter;
        Color c = Color::Lerp(line.startColor, line.endColor, t);
        SDL_Color rgba{ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a * alpha)};
        Vec2 a = points[i] + normal * half, b = points[i] - normal * half;
        vertices.push_back({{a.x, a.y}, rgba, {0, 0}});
        vertices.push_back({{b.x, b.y}, rgba, {0, 0}});
        if (i > 0)
        {
            // For i = 1, k is 2 and the triangles are 0, 1, 3 and 0, 3, 2.
            int k = static_cast<int>(2 * i);
            indices.insert(indices.end(), {k - 2, k - 1, k + 1, k - 2, k + 1, k});
        }
    }
}
} // namespace platform::render
