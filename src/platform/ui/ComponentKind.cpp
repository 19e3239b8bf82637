/*
 * Finds a component's kind by a chain of dynamic_casts in which the first match wins;
 * ComponentKinds::Of runs it once per component and keeps the answer.
 */
#include "platform/ui/ComponentKind.h"

#include "platform/anim/ParticleEffect.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LineRenderer2D.h"
#include "platform/ui/RectMask2D.h"

namespace platform
{

ComponentKind ComponentKinds::Classify(const Component& c)
{
    if (dynamic_cast<const Canvas*>(&c)) return ComponentKind::Canvas;
    if (dynamic_cast<const CanvasGroup*>(&c)) return ComponentKind::CanvasGroup;
    if (dynamic_cast<const RectMask2D*>(&c)) return ComponentKind::RectMask;
    if (dynamic_cast<const Image*>(&c)) return ComponentKind::Image;
    if (dynamic_cast<const Text*>(&c)) return ComponentKind::Text;
    // Must stay below Image and Text, which are Graphics too and would otherwise be taken for this
    // kind.
    if (dynamic_cast<const Graphic*>(&c)) return ComponentKind::Graphic;
    if (dynamic_cast<const LineRenderer2D*>(&c)) return ComponentKind::Line;
    if (dynamic_cast<const ParticleEffect*>(&c)) return ComponentKind::Particles;
    return ComponentKind::Other;
}

} // namespace platform
