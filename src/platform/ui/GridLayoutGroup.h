// Lays the active rect children of its object out as a grid of equal cells.
#pragma once

#include "platform/math/Math.h"
#include "platform/object/Component.h"

#include <vector>

namespace platform
{

class RectTransform;

struct Padding
{
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
};

enum class GridCorner
{
    UpperLeft,
    UpperRight,
    LowerLeft,
    LowerRight
};
enum class GridAxis
{
    Horizontal,
    Vertical
}; // fill rows first, or columns first
enum class GridConstraint
{
    Flexible,
    FixedColumnCount,
    FixedRowCount
};
enum class LayoutAlignment
{
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// Children are placed in sibling order from startCorner along startAxis; inactive children and
// children without a RectTransform are skipped. Each placed child is anchored to the top-left
// corner and sized to cellSize (its pivot is kept). The block of cells sits inside the padding
// by childAlignment. Flexible fits as many columns as the width allows (rows for a vertical
// start axis). The layout runs when enabled and every frame after the per-frame callbacks, so
// field changes and added children show before the frame is drawn; Layout() runs it at once
// (for scene builders). Children are only written when their place changes.
class GridLayoutGroup : public Component
{
public:
    Padding padding;
    Vec2 cellSize{100.0f, 100.0f}; // canvas units
    Vec2 spacing{0.0f, 0.0f};      // canvas units between columns (x) and rows (y)
    GridCorner startCorner = GridCorner::UpperLeft;
    GridAxis startAxis = GridAxis::Horizontal;
    LayoutAlignment childAlignment = LayoutAlignment::UpperLeft;
    GridConstraint constraint = GridConstraint::Flexible;
    int constraintCount = 2;
    // Sizes the own rect to hold every cell, as a content-size fitter would (scroll contents).
    bool fitWidth = false;
    bool fitHeight = false;

    void Layout();
    // Columns and rows the current children take.
    int Columns() const;
    int Rows() const;

protected:
    void OnEnabled() override;
    void OnLateFrame() override;

private:
    int PlacedCount() const;
    void CellCounts(int count, int* columns, int* rows) const;

    std::vector<RectTransform*> m_placed; // Layout's children, kept between frames
};

} // namespace platform
