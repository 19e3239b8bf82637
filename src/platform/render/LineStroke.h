// A line's stroke as the renderers draw it: a triangle strip of mitred joins (internal to
// platform/render; the render benchmark's bare loop draws the same geometry).
#pragma once

#include "platform/math/Math.h"

#include <SDL2/SDL.h>

#include <vector>

namespace platform
{
class LineRenderer2D;

namespace render
{
// Two vertices a point in canvas pixels (repeated points dropped), two triangles a segment; the
// width and colour run from the line's start to its end, the alpha times `alpha`. Both lists
// are cleared first, and stay empty under two distinct points.
void StrokeLine(const LineRenderer2D& line, Vec2 pixelsPerUnit, float alpha,
                std::vector<SDL_Vertex>& vertices, std::vector<int>& indices);
} // namespace render
} // namespace platform
