// Drives the real input path from tests, as a player would: taps, drags, keys, button clicks.
// Positions are canvas units (origin at the canvas centre, y up), turned into screen pixels
// through the current viewport and injected; every call runs the frames it needs.
#pragma once

#include "platform/input/Input.h"
#include "platform/math/Math.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <string>

namespace platform
{
class GameObject;
}

namespace test
{

// Finger down at pos for holdFrames frames, then up; returns after the frame that reports the
// lift (where clicks happen).
void Tap(Harness& h, platform::Vec2 pos, int holdFrames = 1, int finger = 0);
// Finger down at from, moved to to in equal steps over frames frames, then (when release) up.
void Drag(Harness& h, platform::Vec2 from, platform::Vec2 to, int frames, bool release = true,
          int finger = 0);
// Key down for holdFrames frames, then up.
void PressKey(Harness& h, platform::Key key, int holdFrames = 1);
// Mouse moved to pos (one frame), left button down, then up after holdFrames frames.
void MouseClick(Harness& h, platform::Vec2 pos, int holdFrames = 1);
void MouseMove(Harness& h, platform::Vec2 pos);

// Centre of the object's rect, in canvas units.
platform::Vec2 CanvasCentre(const platform::GameObject& object);
// "Root/Parent/Name", for messages.
std::string PathOf(const platform::GameObject& object);

// Finds the active object with that name, checks that its Button would take a tap at the centre
// of its rect (nothing else on top, interactable), taps there and checks that it clicked.
// Fails with what was in the way otherwise.
::testing::AssertionResult ClickButton(Harness& h, const std::string& name);

} // namespace test
