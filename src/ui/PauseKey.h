// Opens the pause menu as the settings button would, when no popup is open: Escape, the player's
// Pause key, a pad's Start, or a pad unplugged in play (an open popup takes Escape and B as its
// dismiss button; Start on the open pause menu resumes through the same button).
#pragma once

#include "platform/object/Component.h"

class PauseKey : public platform::Component
{
protected:
    void OnFrame() override;
};
