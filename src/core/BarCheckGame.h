// The overflow line near the jar's rim: when settled pieces keep it occupied for timeCheck
// seconds of unpaused play, the game is over.
#pragma once

#include "platform/core/Object.h"
#include "platform/object/Component.h"
#include "platform/physics/Physics.h"

#include <cstdint>

class EmojiControl;

class BarCheckGame : public platform::Component
{
public:
    platform::Handle<platform::GameObject> posCheck; // left end of the line
    float timeCheck = 3.0f;                          // seconds
    float timeCAl = 3.0f;                            // countdown left
    platform::RaycastHit2D hit;
    // Its integer value is the ray's length; the ray itself tests the default raycast layers.
    std::uint32_t emojiLayer = 0;
    platform::Handle<EmojiControl> emojiControl;

    virtual void SetUp();

protected:
    void OnCreated() override;
    void OnFrame() override;

private:
    bool IsHeld() const;
};

// Contact handler of the jar's rim; it has nothing to do.
class CheckGameOver : public platform::Component
{
};

// Per-frame handler of the red bar; it has nothing to do.
class CheckEmojiBarRed : public platform::Component
{
};
