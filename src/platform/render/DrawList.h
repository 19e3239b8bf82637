// The frame's drawables in paint order, gathered from every loaded scene's canvases.
#pragma once

#include "platform/math/Math.h"

#include <array>
#include <vector>

namespace platform
{

class Engine;
class GameObject;
class Image;
class LineRenderer2D;
class ParticleEffect;
class Text;

// One image, text, line or particle effect to paint. Corners are in canvas pixels (y down).
struct DrawItem
{
    const Image* image = nullptr; // exactly one of image, text, line and effect is set
    const Text* text = nullptr;
    const LineRenderer2D* line = nullptr;   // its colours are its own; color carries the group alpha
    const ParticleEffect* effect = nullptr; // its particles' colours are their own, as for a line
    std::array<Vec2, 4> corners;            // top-left, top-right, bottom-right, bottom-left of the rect
    Vec2 size;                              // the rect's own size in its units (canvas units under a canvas)
    Vec2 pixelsPerUnit;                     // canvas pixels per unit along the rect's x and y
    Color color; // the graphic's draw colour, alpha times every canvas group above it
    int sortingOrder = 0;
    bool clipped = false; // a RectMask2D above it: draw only inside clipRect
    Rect clipRect;        // canvas pixels, y down (the masks' bounding boxes intersected)
};

// Paint order, the same as ui/DrawOrder's CollectCanvasBatches so that what shows on top takes
// the tap: canvases by sorting order, equal orders in the order they are met (active scene roots
// first, then the persistent scene, depth first); a nested canvas with override sorting is a
// canvas of its own, any other nested canvas paints inline; a disabled Canvas hides its subtree.
// Within a canvas, depth first: parents before children, earlier siblings first. Only active
// objects, enabled graphics and graphics under a canvas paint; a subtree whose canvas-group alpha
// is 0 is skipped. An enabled RectMask2D clips its descendants to its rect's bounding box. A
// LineRenderer2D paints in hierarchy order with its canvas; outside any canvas it is a canvas of
// its own at its sortingOrder.
// A ParticleEffect with live particles is always a batch of its own, made when the walk meets it.
// Under a canvas its order is the higher of its SortingOrder and its canvas's order, so it paints
// over everything of its own canvas (a sparkle on a piece shows over that piece, one on a panel
// over the panel) and, lifted by its SortingOrder, over other canvases below that order; it takes
// its canvas group's alpha and its RectMask2D clip. Outside any canvas it sorts by its
// SortingOrder alone. Effects never take taps, so the graphics keep the hit-test order.
class DrawListBuilder
{
public:
    // Fills out (cleared first) for the engine's loaded scenes.
    void Build(Engine& engine, std::vector<DrawItem>& out);
    // Fills out with what root's subtree would paint were root and its parents active (objects
    // inactive themselves still paint nothing), in its own paint order.
    void BuildHidden(GameObject& root, std::vector<DrawItem>& out);

private:
    struct Batch
    {
        int order = 0;
        std::vector<DrawItem> items;
    };
    struct Inherited
    {
        float alpha = 1.0f;
        int batch = -1;
        bool clipped = false;
        Rect clip;
    };
    void Visit(GameObject* object, Inherited state);
    int AddBatch(int order);

    void Collect(std::vector<DrawItem>& out);

    std::vector<Batch> m_batches;
    size_t m_batchCount = 0;
    GameObject* m_hiddenRoot = nullptr; // BuildHidden: the subtree counts as active from here
};

} // namespace platform
