#include "platform/ui/Graphic.h"

#include "platform/object/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace platform
{

void Image::SetNativeSize()
{
    if (m_sprite && Owner() && Owner()->Rect())
        Owner()->Rect()->SetSize(m_sprite->nativeSize);
}

bool Canvas::IsRoot() const
{
    for (GameObject* p = Owner()->Parent(); p; p = p->Parent())
        if (p->GetComponent<Canvas>())
            return false;
    return true;
}

void Canvas::OnCreated()
{
    // A root canvas is the reference screen, centred on the world origin, 100 units per metre.
    if (!IsRoot())
        return;
    GameObject* o = Owner();
    RectTransform* rect = o->Rect() ? o->Rect() : o->AddComponent<RectTransform>();
    rect->SetSizeDelta({kReferenceWidth, kReferenceHeight});
    o->SetLocalScale({1.0f / kCanvasUnitsPerWorldUnit, 1.0f / kCanvasUnitsPerWorldUnit, 1.0f});
    o->SetLocalPosition({0, 0, 0});
}

} // namespace platform
