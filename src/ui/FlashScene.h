// The splash: waits briefly, then loads the home scene with a progress slider. It loads nothing
// while the loading panel's first start is running: that routine picks the first screen.
#pragma once

#include "platform/core/Object.h"
#include "platform/object/Component.h"
#include "platform/routine/Routine.h"

namespace platform
{
class Slider;
}

class FlashScene : public platform::Component
{
public:
    float delay = 2.0f; // s of game time
    platform::Handle<platform::Slider> slider;

    platform::Routine LoadAsynchronously();

protected:
    void OnCreated() override;
};
