// The order canvases and their objects draw in, back to front. Hit testing walks it front to
// back, so whatever a renderer that follows it shows on top is what takes the tap.
#pragma once

#include <span>
#include <vector>

namespace platform
{

class Canvas;
class GameObject;

// One canvas that sorts on its own (a root canvas, or a nested one with overrideSorting) and
// the active objects it draws, in hierarchy order (a parent before its children, earlier
// siblings first). A nested canvas without override draws inside its parent's batch. A disabled
// Canvas component hides its whole subtree.
struct CanvasBatch
{
    Canvas* canvas = nullptr;
    int sortingOrder = 0;
    std::vector<GameObject*> objects;
};

// Batches of the active and the persistent scene, sorted by sorting order; equal orders keep
// hierarchy order (active scene first). Valid until the tree changes.
std::vector<CanvasBatch> CollectCanvasBatches();

// The same batches into buffers kept from one collection to the next, so that a frame whose
// canvases hold no more objects than before allocates nothing. The span is valid until the
// next Collect or the collector goes.
class CanvasBatchCollector
{
public:
    std::span<const CanvasBatch> Collect();

private:
    std::vector<CanvasBatch> m_batches; // the first m_count are this collection's
    size_t m_count = 0;
};

} // namespace platform
