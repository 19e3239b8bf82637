/*
 * Walks the active scene, then the persistent one, depth first, gathers each active object under a
 * canvas into the batch it draws in, then sorts the batches. Both public entry points share
 * CollectInto; the collector keeps its buffers between calls, while CollectCanvasBatches fills a
 * new vector.
 */
#include "platform/ui/DrawOrder.h"

#include "platform/core/Engine.h"
#include "platform/ui/ComponentKind.h"
#include "platform/ui/Graphic.h"

#include <algorithm>

namespace platform
{

namespace
{

struct Collection
{
    std::vector<CanvasBatch>& batches;
    size_t count = 0;

    // Returns an index, not a reference, because a later emplace_back may move the batches. A
    // batch left from an earlier collection is refilled, and clear keeps its capacity.
    int Add(Canvas* canvas)
    {
        if (count == batches.size()) batches.emplace_back();
        CanvasBatch& b = batches[count];
        b.canvas = canvas;
        b.sortingOrder = canvas->SortingOrder();
        b.objects.clear();
        return static_cast<int>(count++);
    }
};

void Collect(GameObject* o, int batch, Collection& out)
{
    if (!o->ActiveInHierarchy() || o->IsDestroyPending()) return;
    Canvas* canvas = nullptr;
    for (size_t i = 0; i < o->ComponentCount() && !canvas; ++i)
        if (Component* c = o->ComponentAt(i);
            !c->IsDestroyPending() && ComponentKinds::Of(*c) == ComponentKind::Canvas)
            canvas = static_cast<Canvas*>(c);
    if (canvas)
    {
        if (!canvas->IsEnabled()) return;
        if (batch < 0 || canvas->OverrideSorting()) batch = out.Add(canvas);
    }
    // An object with no canvas above it has batch -1: it is left out, but its children are still
    // searched for a canvas.
    if (batch >= 0) out.batches[static_cast<size_t>(batch)].objects.push_back(o);
    for (size_t i = 0; i < o->ChildCount(); ++i)
        Collect(o->Child(i), batch, out);
}

// Stable, in place and without a buffer (std::stable_sort takes one): a frame has a few dozen
// batches at most, mostly in order already.
void SortBatches(std::vector<CanvasBatch>& batches, size_t count)
{
    // Orders 0, 5, 0 become 0, 0, 5: the strict comparison stops the last batch behind the first,
    // so equal orders never swap.
    for (size_t i = 1; i < count; ++i)
        for (size_t j = i; j > 0 && batches[j].sortingOrder < batches[j - 1].sortingOrder; --j)
            std::swap(batches[j], batches[j - 1]);
}

size_t CollectInto(std::vector<CanvasBatch>& batches)
{
    Collection out{batches};
    Engine& engine = Engine::Current();
    for (Scene* scene : {&engine.ActiveScene(), &engine.PersistentScene()})
        for (size_t i = 0; i < scene->RootCount(); ++i)
            Collect(scene->RootAt(i), -1, out);
    SortBatches(batches, out.count);
    return out.count;
}

} // namespace

std::vector<CanvasBatch> CollectCanvasBatches()
{
    std::vector<CanvasBatch> out;
    out.resize(CollectInto(out));
    return out;
}

std::span<const CanvasBatch> CanvasBatchCollector::Collect()
{
    m_count = CollectInto(m_batches);
    return {m_batches.data(), m_count};
}

} // namespace platform
