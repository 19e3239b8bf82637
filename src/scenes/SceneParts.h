// Building blocks the game scene's two layouts share (the Core jar and the Challenge jars).
#pragma once

#include "platform/math/Math.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/UiBuild.h"

#include <string>

class BarCheckGame;
class CatController;
struct PhysicsData;

namespace platform
{
class GameObject;
class Image;
} // namespace platform

namespace scenes
{

struct JarFrame
{
    float floorY;    // canvas units, top of the floor
    float rimY;      // top of the glass
    float halfWidth; // inner
    float wall;      // thickness
};

// An image that takes no taps.
platform::Image* Decor(const std::string& name, platform::ui::Parent parent, const platform::ui::RectDef& def,
                       platform::SpriteRef sprite, platform::Color color = platform::Color::White());
// A static box collider filling a rect (canvas units).
void SolidBox(const std::string& name, platform::GameObject* parent, platform::Vec2 centre,
              platform::Vec2 size, const PhysicsData& physics);
// The jar's glass, rims, lips and gleam under o; the floor rim only when floor is set.
void BuildJarGlass(platform::GameObject* o, const JarFrame& jar, bool floor);
platform::ui::RectDef JarFloorRect(const JarFrame& jar);
CatController* BuildCat(platform::GameObject* parent, float readyY, platform::Vec2 jarRange);
BarCheckGame* BuildOverflowLine(platform::GameObject* parent, float lineY, float halfWidth, float timeCheck);

} // namespace scenes
