// The game's way to the two stores of the running StoreSystem.
#pragma once

#include "platform/store/SaveStore.h"
#include "platform/store/SettingsStore.h"

namespace platform
{

// The stores of the StoreSystem that exists now. Calling them with none is a programmer error: it
// asserts, and without asserts logs an error and gives in-memory stores so the game goes on.
SaveStore& Saves();
SettingsStore& Settings();

} // namespace platform
