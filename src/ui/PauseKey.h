// Escape or P opens the pause menu as the settings button would, when no popup is open (an open
// popup takes Escape as its dismiss button).
#pragma once

#include "platform/object/Component.h"

class PauseKey : public platform::Component
{
protected:
    void OnFrame() override;
};
