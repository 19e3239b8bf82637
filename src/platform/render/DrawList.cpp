/*
 * Walks object trees, sorts what it finds into batches that each have one sorting order, then
 * joins the batches into one flat list. Visit hands the inherited alpha, clip and batch index down
 * the tree, and AddBatch opens a batch whenever a canvas, a live effect or a line outside any
 * canvas needs its own. Collect must run after the walk, since the batches are still in the order
 * they were met until then. The batch pool is shared by both entry points and outlives a build, so
 * an index into it holds only for the build that made it.
 */
#include "platform/render/DrawList.h"

#include "platform/anim/ParticleEffect.h"
#include "platform/core/Engine.h"
#include "platform/render/Viewport.h"
#include "platform/ui/ComponentKind.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LineRenderer2D.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace platform
{

void DrawListBuilder::Build(Engine& engine, std::vector<DrawItem>& out)
{
    out.clear();
    // Only the count goes back to zero. The batches themselves stay in the pool, so AddBatch can
    // reuse the memory of their item vectors.
    m_batchCount = 0;
    for (Scene* scene : {&engine.ActiveScene(), &engine.PersistentScene()})
        for (size_t i = 0; i < scene->RootCount(); ++i)
            Visit(scene->RootAt(i), Inherited{});
    Collect(out);
}

void DrawListBuilder::BuildHidden(GameObject& root, std::vector<DrawItem>& out)
{
    out.clear();
    m_batchCount = 0;
    // Set for this one walk only. Left behind, it would make a later Build treat this root as
    // active.
    m_hiddenRoot = &root;
    Visit(&root, Inherited{});
    m_hiddenRoot = nullptr;
    Collect(out);
}

void DrawListBuilder::Collect(std::vector<DrawItem>& out)
{
    std::vector<size_t> order(m_batchCount);
    std::iota(order.begin(), order.end(), size_t{0});
    // The sort must be stable, because batch indices follow the order of meeting and that order
    // settles ties. Batches made with orders 5, 0, 5 come out as indices 1, 0, 2.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return m_batches[a].order < m_batches[b].order; });
    for (size_t index : order)
        out.insert(out.end(), m_batches[index].items.begin(), m_batches[index].items.end());
}

// Returns an index and not a reference, because a later call may grow m_batches and move its
// elements. Entries at or past m_batchCount are leftovers of earlier builds, so the item list is
// cleared on reuse.
int DrawListBuilder::AddBatch(int order)
{
    if (m_batchCount == m_batches.size()) m_batches.emplace_back();
    Batch& b = m_batches[m_batchCount];
    b.order = order;
    b.items.clear();
    return static_cast<int>(m_batchCount++);
}

// state is passed by value: what an object changes reaches its own descendants but never its
// siblings.
void DrawListBuilder::Visit(GameObject* object, Inherited state)
{
    // Under an inactive parent ActiveInHierarchy would be false for the whole subtree, so the
    // hidden walk asks each object only for its own switch. Its parents up to the root were
    // already tested on the way down.
    const bool active =
        m_hiddenRoot ? object == m_hiddenRoot || object->ActiveSelf() : object->ActiveInHierarchy();
    if (!active || object->IsDestroyPending()) return;
    Canvas* canvas = nullptr;
    CanvasGroup* group = nullptr;
    RectMask2D* mask = nullptr;
    bool hasGraphic = false;
    for (size_t i = 0; i < object->ComponentCount(); ++i)
    {
        Component* c = object->ComponentAt(i);
        // The first live component of each kind counts, even when it is disabled: a disabled first
        // Canvas still hides the subtree below.
        if (c->IsDestroyPending()) continue;
        switch (ComponentKinds::Of(*c))
        {
        case ComponentKind::Canvas:
            if (!canvas) canvas = static_cast<Canvas*>(c);
            break;
        case ComponentKind::CanvasGroup:
            if (!group) group = static_cast<CanvasGroup*>(c);
            break;
        case ComponentKind::RectMask:
            if (!mask) mask = static_cast<RectMask2D*>(c);
            break;
        case ComponentKind::Image:
        case ComponentKind::Text:
        case ComponentKind::Graphic:
        case ComponentKind::Line:
        case ComponentKind::Particles:
            hasGraphic = true;
            break;
        default:
            break;
        }
    }
    if (canvas)
    {
        if (!canvas->IsEnabled()) return;
        // A nested canvas without override keeps its parent's batch index, which is what makes it
        // paint inline.
        if (state.batch < 0 || canvas->OverrideSorting()) state.batch = AddBatch(canvas->SortingOrder());
    }
    // Alphas multiply down the tree: a group of 0.5 inside another of 0.5 leaves 0.25.
    if (group && group->IsEnabled()) state.alpha *= group->Alpha();
    if (state.alpha <= 0.0f) return;

    const RectTransform* rect = object->Rect();
    // Where the rect lands, worked out once an enabled graphic or mask needs it: many objects
    // carry graphics that are switched off.
    std::array<Vec2, 4> corners{};
    bool placed = false;
    auto place = [&]
    {
        if (placed || !rect) return;
        placed = true;
        std::array<Vec3, 4> world = rect->WorldCorners(); // bottom-left, top-left, top-right, bottom-right
        // Reordered to start at the top left and go clockwise, as DrawItem::corners expects.
        corners = {WorldToCanvasPixels(world[1].XY()), WorldToCanvasPixels(world[2].XY()),
                   WorldToCanvasPixels(world[3].XY()), WorldToCanvasPixels(world[0].XY())};
    };

    if (hasGraphic)
    {
        Rect local{};
        Vec2 pixelsPerUnit;
        bool scaled = false;
        for (size_t i = 0; i < object->ComponentCount(); ++i)
        {
            Component* c = object->ComponentAt(i);
            if (!c->IsEnabled() || c->IsDestroyPending()) continue;
            const ComponentKind kind = ComponentKinds::Of(*c);
            if (kind != ComponentKind::Particles && kind != ComponentKind::Line &&
                kind != ComponentKind::Image && kind != ComponentKind::Text)
                continue;
            if (!scaled)
            {
                scaled = true;
                // The sign is dropped because a mirrored object has a negative scale, while a size
                // in pixels must stay positive.
                const Vec3 scale = object->LossyScale();
                pixelsPerUnit = {std::fabs(scale.x) * kCanvasUnitsPerWorldUnit,
                                 std::fabs(scale.y) * kCanvasUnitsPerWorldUnit};
            }
            DrawItem item;
            item.pixelsPerUnit = pixelsPerUnit;
            item.clipped = state.clipped;
            item.clipRect = state.clip;
            // A local copy, so a batch opened for an effect or a line takes only that item. Later
            // graphics and children still go to the canvas's batch.
            int batch = state.batch;
            if (kind == ComponentKind::Particles)
            {
                const auto* effect = static_cast<const ParticleEffect*>(c);
                // An idle effect (most of them, most of the time) costs no batch.
                if (effect->ParticleCount() == 0) continue;
                item.effect = effect;
                item.color = {1, 1, 1, state.alpha};
                int order = effect->SortingOrder();
                // An effect of order 3 on a canvas of order 10 gets 10, one of order 12 keeps 12.
                // On a tie it still paints over the canvas's batch, because its own batch is made
                // later and the sort is stable.
                if (batch >= 0) order = std::max(order, m_batches[static_cast<size_t>(batch)].order);
                batch = AddBatch(order);
            }
            else if (kind == ComponentKind::Line)
            {
                const auto* line = static_cast<const LineRenderer2D*>(c);
                item.line = line;
                item.color = {1, 1, 1, state.alpha};
                if (batch < 0) batch = AddBatch(line->sortingOrder);
            }
            else if ((kind == ComponentKind::Image || kind == ComponentKind::Text) && batch >= 0 && rect)
            {
                // This is the first place that can call place(), as the mask block comes after the
                // loop, so local is always filled together with corners.
                if (!placed)
                {
                    place();
                    local = rect->LocalRect();
                }
                const auto* graphic = static_cast<const Graphic*>(c);
                item.image = kind == ComponentKind::Image ? static_cast<const Image*>(graphic) : nullptr;
                item.text = kind == ComponentKind::Text ? static_cast<const Text*>(graphic) : nullptr;
                item.corners = corners;
                item.size = {local.width, local.height};
                item.color = graphic->DrawColor();
                item.color.a *= state.alpha;
            }
            else
                continue;
            // Looked up by index only now, since AddBatch above may have moved the batches.
            item.sortingOrder = m_batches[static_cast<size_t>(batch)].order;
            m_batches[static_cast<size_t>(batch)].items.push_back(item);
        }
    }

    // Done after the object's own graphics, so a mask clips its descendants but not the graphics
    // beside it on the same object.
    if (mask && mask->IsEnabled() && rect)
    {
        place();
        float x0 = std::min({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
        float x1 = std::max({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
        float y0 = std::min({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
        float y1 = std::max({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
        if (state.clipped)
        {
            x0 = std::max(x0, state.clip.x), y0 = std::max(y0, state.clip.y);
            x1 = std::min(x1, state.clip.x + state.clip.width),
            y1 = std::min(y1, state.clip.y + state.clip.height);
        }
        state.clipped = true;
        // A parent clip of x 0 to 100 and a mask of 80 to 150 leave 80 to 100, width 20. If they
        // don't meet, say 0 to 50 and 80 to 150, the width would be -30 and becomes 0; clipped
        // stays set, so the empty clip is not taken for no clip.
        state.clip = {x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
    }
    for (size_t i = 0; i < object->ChildCount(); ++i)
        Visit(object->Child(i), state);
}

} // namespace platform
