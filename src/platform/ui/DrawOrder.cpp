#include "platform/ui/DrawOrder.h"

#include "platform/core/Engine.h"
#include "platform/ui/ComponentKind.h"
#include "platform/ui/Graphic.h"

#include <algorithm>

namespace platform
{

namespace
{

void Collect(GameObject* o, int batch, std::vector<CanvasBatch>& out)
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
        if (batch < 0 || canvas->OverrideSorting())
        {
            out.push_back(CanvasBatch{canvas, canvas->SortingOrder(), {}});
            batch = static_cast<int>(out.size()) - 1;
        }
    }
    if (batch >= 0) out[static_cast<size_t>(batch)].objects.push_back(o);
    for (size_t i = 0; i < o->ChildCount(); ++i)
        Collect(o->Child(i), batch, out);
}

} // namespace

std::vector<CanvasBatch> CollectCanvasBatches()
{
    std::vector<CanvasBatch> out;
    Engine& engine = Engine::Current();
    for (Scene* scene : {&engine.ActiveScene(), &engine.PersistentScene()})
        for (size_t i = 0; i < scene->RootCount(); ++i)
            Collect(scene->RootAt(i), -1, out);
    std::stable_sort(out.begin(), out.end(),
                     [](const CanvasBatch& a, const CanvasBatch& b)
                     { return a.sortingOrder < b.sortingOrder; });
    return out;
}

} // namespace platform
