// Builds the in-game panel (score, best badge, level icons, booster and screen buttons) on the
// game scene's canvas and wires a GamePanel to it.
#pragma once

namespace platform
{
class GameObject;
}

class GamePanel;

GamePanel* BuildGamePanel(platform::GameObject* canvasRoot);
