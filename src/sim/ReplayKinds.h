// The input event kinds and keys of replay lines by their names in the file: the writer
// (Replay.cpp) and the reader (ReplayParse.cpp) share them.
#pragma once

#include "platform/input/InputSystem.h"

#include <string>

namespace replay::kinds
{

using Kind = platform::InputSystem::EventKind;

const char* NameOf(Kind kind); // null for a kind replays do not hold
bool KindOf(const std::string& name, Kind* out);
bool KeyOf(const std::string& name, platform::Key* out);
bool IsFinger(Kind k);
bool HasPosition(Kind k);
bool IsKey(Kind k);
bool IsPad(Kind k);

} // namespace replay::kinds
