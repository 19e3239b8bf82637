// Tells the focus system what the player can reach: the topmost open popup, or the screen; the
// game screen in play is passive (its keys aim and drop) until the "Game buttons" key or the
// d-pad's up moves the focus onto its buttons.
#pragma once

namespace platform
{
class App;
}

namespace menufocus
{
// Gives the app's focus system the game's layers. Once per app, after its systems exist.
void Install();
// In play: the focus is on the game screen's buttons, so the game's own keys must wait.
bool GameButtonsFocused();
} // namespace menufocus
