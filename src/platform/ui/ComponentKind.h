// What the draw-list and hit-test walks take a component for, without a cast per visit.
#pragma once

#include "platform/object/Component.h"

#include <cstdint>

namespace platform
{

enum class ComponentKind : uint8_t
{
    Unknown = 0, // not classified yet
    Other,
    Canvas,
    CanvasGroup,
    RectMask,
    Image,
    Text,
    Graphic, // any other Graphic: takes hits, draws nothing
    Line,
    Particles,
};

struct ComponentKinds
{
    // A component's dynamic type never changes, so the first answer is kept on it: the walks
    // meet every component of every object each frame, and a chain of dynamic_casts there
    // costs more than the rest of the walk.
    static ComponentKind Of(const Component& c)
    {
        if (c.m_kind == 0) c.m_kind = static_cast<uint8_t>(Classify(c));
        return static_cast<ComponentKind>(c.m_kind);
    }
    static bool IsGraphic(ComponentKind k)
    {
        return k == ComponentKind::Image || k == ComponentKind::Text || k == ComponentKind::Graphic;
    }

private:
    static ComponentKind Classify(const Component& c);
};

} // namespace platform
