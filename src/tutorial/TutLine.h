// The guide under the dropper: a line from the held piece straight down to the first piece or the
// floor it would land on.
#pragma once

#include "platform/core/Object.h"
#include "platform/object/Component.h"

#include <cstdint>

namespace platform
{
class LineRenderer2D;
}

class TutLine : public platform::Component
{
public:
    platform::Handle<platform::LineRenderer2D> lineRenderer;
    platform::Handle<platform::GameObject> posStart; // under the held piece
    platform::Handle<platform::GameObject> posMax;   // the end when the ray hits nothing
    std::uint32_t layermaskTarget = 0;

    // Sets both points from the current scene; runs every frame.
    void UpdateLine();

protected:
    void OnEnabled() override;
    void OnLateFrame() override;
};
