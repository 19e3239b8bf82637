// Clips everything below the object to its rect: drawing and pointer hits (scroll viewports).
#pragma once

#include "platform/object/Component.h"

namespace platform
{

// Data only: renderers clip the subtree to the owner's rect while the component is enabled,
// and the event system ignores hits outside it.
class RectMask2D : public Component
{
};

} // namespace platform
