#include "platform/ui/Graphic.h"

#include "platform/object/GameObject.h"
#include "platform/ui/ComponentKind.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>

namespace platform
{

void Image::SetNativeSize()
{
    if (m_sprite && Owner() && Owner()->Rect()) Owner()->Rect()->SetSize(m_sprite->nativeSize);
}

bool Canvas::IsRoot() const
{
    for (GameObject* p = Owner()->Parent(); p; p = p->Parent())
        if (p->GetComponent<Canvas>()) return false;
    return true;
}

void Canvas::SetUpRootRect()
{
    // A root canvas is the reference screen, centred on the world origin, 100 units per metre.
    GameObject* o = Owner();
    if (!o) return;
    m_rootRectSet = true;
    RectTransform* rect = o->Rect() ? o->Rect() : o->AddComponent<RectTransform>();
    o->SetLocalScale({1.0f / kCanvasUnitsPerWorldUnit, 1.0f / kCanvasUnitsPerWorldUnit, 1.0f});
    o->SetLocalPosition({0, 0, 0});
    rect->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rect->SetPivot({0.5f, 0.5f});
    rect->SetAnchoredPosition({0, 0});
    rect->SetSizeDelta({kReferenceWidth, kReferenceHeight});
}

void Canvas::OnCreated()
{
    // Only once and only when nobody did it yet: a builder may have laid children out against
    // the rect, or moved the canvas on purpose.
    if (!m_rootRectSet && IsRoot()) SetUpRootRect();
}

namespace
{
float g_textSizeScale = 1.0f;
} // namespace

float Text::SizeScale()
{
    return g_textSizeScale;
}

void Text::SetSizeScale(float scale)
{
    g_textSizeScale = std::clamp(scale, 1.0f, 2.0f);
}

namespace
{
// GetComponent<CanvasGroup> by the kind cached on each component: buttons ask this of every
// parent every frame, and a dynamic_cast per component per parent added up.
const CanvasGroup* GroupOn(const GameObject& o)
{
    for (size_t i = 0; i < o.ComponentCount(); ++i)
    {
        const Component* c = o.ComponentAt(i);
        if (!c->IsDestroyPending() && ComponentKinds::Of(*c) == ComponentKind::CanvasGroup)
            return static_cast<const CanvasGroup*>(c);
    }
    return nullptr;
}
} // namespace

bool GroupsAllowInteraction(const GameObject& object)
{
    for (const GameObject* o = &object; o; o = o->Parent())
        if (const CanvasGroup* g = GroupOn(*o); g && g->IsEnabled() && !g->Interactable()) return false;
    return true;
}

bool GroupsBlockRaycasts(const GameObject& object)
{
    for (const GameObject* o = &object; o; o = o->Parent())
        if (const CanvasGroup* g = GroupOn(*o); g && g->IsEnabled() && !g->BlocksRaycasts()) return false;
    return true;
}

float GroupAlpha(const GameObject& object)
{
    float alpha = 1.0f;
    for (const GameObject* o = &object; o; o = o->Parent())
        if (const CanvasGroup* g = GroupOn(*o); g && g->IsEnabled()) alpha *= g->Alpha();
    return alpha;
}

} // namespace platform
