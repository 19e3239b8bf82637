/*
 * Arranges an object's usable rect children into a grid of equal cells. A layout pass collects the
 * children, works out columns and rows, optionally resizes the grid's own rect, then turns each
 * child's index into a cell and that cell into an anchored position. The pass runs on enabling and
 * again each late frame, so it compares before it writes and leaves children that are already in
 * place untouched. Column and row queries share the same counting code.
 */
#include "platform/ui/GridLayoutGroup.h"

#include "platform/object/GameObject.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform
{

namespace
{

// The tolerance absorbs float rounding, so a settled child is not rewritten each frame.
bool Near(Vec2 a, Vec2 b)
{
    return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f;
}

// Rounds up: 7 cells in lines of 3 give (7 + 2) / 3 = 3 lines. A divisor of zero or less gives 0.
int CeilDiv(int a, int b)
{
    return b <= 0 ? 0 : (a + b - 1) / b;
}

// Into a buffer the grid keeps: Layout runs every frame and must not allocate.
void Placed(const GameObject* o, std::vector<RectTransform*>& out)
{
    out.clear();
    for (size_t i = 0; i < o->ChildCount(); ++i)
    {
        GameObject* c = o->Child(i);
        if (c->ActiveSelf() && !c->IsDestroyPending() && c->Rect()) out.push_back(c->Rect());
    }
}

// Must apply the same test as Placed, or Columns() and Rows() would disagree with what Layout
// places.
int CountPlaced(const GameObject* o)
{
    int n = 0;
    for (size_t i = 0; i < o->ChildCount(); ++i)
    {
        GameObject* c = o->Child(i);
        if (c->ActiveSelf() && !c->IsDestroyPending() && c->Rect()) ++n;
    }
    return n;
}

// Fraction of the free space left of / above the block of cells.
float AlignX(LayoutAlignment a)
{
    return static_cast<float>(static_cast<int>(a) % 3) * 0.5f;
}
float AlignY(LayoutAlignment a)
{
    return static_cast<float>(static_cast<int>(a) / 3) * 0.5f;
}

} // namespace

int GridLayoutGroup::PlacedCount() const
{
    return Owner() ? CountPlaced(Owner()) : 0;
}

void GridLayoutGroup::CellCounts(int count, int* columns, int* rows) const
{
    // An empty grid counts as one cell, which keeps both results at 1 or more and Layout's divisor
    // above zero.
    int n = std::max(1, count);
    RectTransform* rect = Owner() ? Owner()->Rect() : nullptr;
    Vec2 size = rect ? rect->Size() : Vec2{};
    int cols = 1, rws = 1;
    switch (constraint)
    {
    case GridConstraint::FixedColumnCount:
        cols = std::max(1, constraintCount);
        rws = CeilDiv(n, cols);
        break;
    case GridConstraint::FixedRowCount:
        rws = std::max(1, constraintCount);
        cols = CeilDiv(n, rws);
        break;
    case GridConstraint::Flexible:
        if (startAxis == GridAxis::Horizontal)
        {
            // N cells have only N - 1 gaps, so one spacing is added to the room. Width 320 with
            // cells of 100 and gaps of 10 gives 330 / 110 = 3 columns, and the extra 0.001 stops
            // rounding from dropping an exact fit to 2.
            float room = size.x - padding.left - padding.right + spacing.x + 0.001f;
            cols = std::max(1, static_cast<int>(std::floor(room / std::max(1e-3f, cellSize.x + spacing.x))));
            rws = CeilDiv(n, cols);
        }
        else
        {
            float room = size.y - padding.top - padding.bottom + spacing.y + 0.001f;
            rws = std::max(1, static_cast<int>(std::floor(room / std::max(1e-3f, cellSize.y + spacing.y))));
            cols = CeilDiv(n, rws);
        }
        break;
    }
    // A partly filled single line is only as long as its cells.
    if (startAxis == GridAxis::Horizontal)
        cols = std::min(cols, n);
    else
        rws = std::min(rws, n);
    *columns = cols;
    *rows = rws;
}

int GridLayoutGroup::Columns() const
{
    int c = 0, r = 0;
    CellCounts(PlacedCount(), &c, &r);
    return c;
}

int GridLayoutGroup::Rows() const
{
    int c = 0, r = 0;
    CellCounts(PlacedCount(), &c, &r);
    return r;
}

void GridLayoutGroup::Layout()
{
    GameObject* o = Owner();
    RectTransform* rect = o ? o->Rect() : nullptr;
    if (!rect) return;
    Placed(o, m_placed);
    const std::vector<RectTransform*>& children = m_placed;
    int cols = 0, rws = 0;
    CellCounts(static_cast<int>(children.size()), &cols, &rws);
    Vec2 required;
    // Without children this stays zero, so a fitted rect shrinks to its padding.
    if (!children.empty())
        required = {cols * cellSize.x + (cols - 1) * spacing.x, rws * cellSize.y + (rws - 1) * spacing.y};

    if (fitWidth || fitHeight)
    {
        Vec2 want{padding.left + padding.right + required.x, padding.top + padding.bottom + required.y};
        Vec2 have = rect->Size();
        if (fitWidth && std::fabs(have.x - want.x) > 1e-3f) rect->SetSizeWithCurrentAnchors(true, want.x);
        if (fitHeight && std::fabs(have.y - want.y) > 1e-3f) rect->SetSizeWithCurrentAnchors(false, want.y);
    }

    // Read after the fit, which may have changed it; the alignment below needs the final size.
    Vec2 size = rect->Size();
    float startX =
        padding.left + (size.x - padding.left - padding.right - required.x) * AlignX(childAlignment);
    float startY =
        padding.top + (size.y - padding.top - padding.bottom - required.y) * AlignY(childAlignment);
    bool flipX = startCorner == GridCorner::UpperRight || startCorner == GridCorner::LowerRight;
    bool flipY = startCorner == GridCorner::LowerLeft || startCorner == GridCorner::LowerRight;
    int perLine = startAxis == GridAxis::Horizontal ? cols : rws;

    for (size_t i = 0; i < children.size(); ++i)
    {
        int index = static_cast<int>(i);
        // With 3 columns filled row by row, index 4 lands at x = 1, y = 1.
        int x = startAxis == GridAxis::Horizontal ? index % perLine : index / perLine;
        int y = startAxis == GridAxis::Horizontal ? index / perLine : index % perLine;
        // Flipping mirrors the cell within the block; where the block sits still depends on
        // childAlignment alone.
        if (flipX) x = cols - 1 - x;
        if (flipY) y = rws - 1 - y;
        // Distances from the parent's top-left corner to the cell's top-left corner.
        float left = startX + (cellSize.x + spacing.x) * static_cast<float>(x);
        float top = startY + (cellSize.y + spacing.y) * static_cast<float>(y);

        RectTransform* child = children[i];
        Vec2 pivot = child->Pivot();
        // Anchored y points up while top is measured down, and the pivot counts from the bottom:
        // top 110, height 100 and pivot 0.5 give -110 - 50 = -160.
        Vec2 anchored{left + cellSize.x * pivot.x, -top - cellSize.y * (1.0f - pivot.y)};
        if (!Near(child->AnchorMin(), {0, 1}) || !Near(child->AnchorMax(), {0, 1}))
            child->SetAnchors({0, 1}, {0, 1});
        if (!Near(child->SizeDelta(), cellSize)) child->SetSizeDelta(cellSize);
        if (!Near(child->AnchoredPosition(), anchored)) child->SetAnchoredPosition(anchored);
    }
}

void GridLayoutGroup::OnEnabled()
{
    Layout();
}

void GridLayoutGroup::OnLateFrame()
{
    Layout();
}

} // namespace platform
