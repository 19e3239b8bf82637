// Where UI rects end up on the canvas, for tests of layouts whose parts must not overlap or spill.
#pragma once

#include "platform/math/Math.h"
#include "platform/object/GameObject.h"
#include "platform/render/Fonts.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <ostream>
#include <string>

namespace test
{

// The rect's box on the canvas (canvas units), from its world corners.
inline platform::Rect CanvasBox(const platform::RectTransform& r)
{
    const auto corners = r.WorldCorners();
    float x0 = corners[0].x, y0 = corners[0].y, x1 = x0, y1 = y0;
    for (const auto& c : corners)
    {
        x0 = std::min(x0, c.x), y0 = std::min(y0, c.y);
        x1 = std::max(x1, c.x), y1 = std::max(y1, c.y);
    }
    const float k = platform::kCanvasUnitsPerWorldUnit;
    return {x0 * k, y0 * k, (x1 - x0) * k, (y1 - y0) * k};
}

inline platform::Rect CanvasBox(const platform::GameObject& o)
{
    return CanvasBox(*o.Rect());
}

// The boxes share some area; edges that touch do not count.
inline bool Overlap(const platform::Rect& a, const platform::Rect& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// a lies within b, `margin` clear of each of b's edges.
inline bool Inside(const platform::Rect& a, const platform::Rect& b, float margin = 0.0f)
{
    return a.x >= b.x + margin && a.y >= b.y + margin && a.x + a.width <= b.x + b.width - margin &&
           a.y + a.height <= b.y + b.height - margin;
}

// Width on the canvas of a one-line label's words as the game's font draws them, at its scale.
inline float DrawnTextWidth(platform::render::Fonts& fonts, const platform::Text& t)
{
    const platform::RectTransform& r = *t.Owner()->Rect();
    const float k = CanvasBox(r).width / r.Size().x;
    const auto face = t.Style() == platform::FontStyle::Bold ? platform::render::Face::Bold
                                                             : platform::render::Face::Regular;
    return k * static_cast<float>(fonts.MeasureText(face, static_cast<int>(t.FontSize()), t.GetText(),
                                                    static_cast<int>(t.OutlineWidth())));
}

inline std::string Describe(const platform::Rect& r)
{
    return "[" + std::to_string(static_cast<int>(r.x)) + ", " + std::to_string(static_cast<int>(r.y)) +
           " .. " + std::to_string(static_cast<int>(r.x + r.width)) + ", " +
           std::to_string(static_cast<int>(r.y + r.height)) + "]";
}

} // namespace test
