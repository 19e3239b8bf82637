// The one way screens leave for the home scene (build index 1): the result popup, the settings
// popup's Home, the skin gift's follow-up and the Challenge popups all go through it.
#pragma once

namespace SceneFlow
{
// Starts loading the home scene. While no home scene is registered, starts a new Core game in
// the game scene instead (logged), so the player is never left on a dead screen.
void LoadHome();
// Starts loading the game scene anew (same mode and level).
void LoadGame();
} // namespace SceneFlow
