/*
 * Creates the objects for the danger line, the shuffle line and the laser beams, and wires their
 * components together. Both lines come from LineStart, which adds the posCheck child that their
 * checks use as the ray's start. The beams are added to the manager's list, and the cat is given
 * the manager's object. Nothing runs here beyond the building; the components take over
 * afterwards.
 */
#include "boosters/BoosterBuilder.h"

#include "boosters/CheckShuffle.h"
#include "boosters/ManagerLasser.h"
#include "core/CatController.h"
#include "core/DesignData.h"
#include "platform/anim/ParticleEffect.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/UiBuild.h"

#include <string>

using namespace platform;
using platform::ui::Centered;

namespace
{
constexpr int kBeams = 4;

// Both the line and its posCheck are centred in their parents, so x runs from -halfWidth to
// halfWidth. With halfWidth 300 the line is 600 wide and posCheck sits at x = -299.
GameObject* LineStart(const std::string& name, GameObject* parent, float y, float halfWidth)
{
    RectTransform* line = ui::CreateRect(name, parent, Centered(Vec2{0.0f, y}, Vec2{halfWidth * 2.0f, 8.0f}));
    // Just inside the left wall: a ray that starts inside a collider stops at once.
    ui::CreateRect("posCheck", line, Centered(Vec2{-halfWidth + 1.0f, 0.0f}, Vec2{4.0f, 4.0f}));
    return line->Owner();
}
} // namespace

void BuildBoosters(GameObject* lineRoot, GameObject* playRoot, CatController& cat, float floorY,
                   float halfWidth, const PhysicsData& physics, std::uint32_t emojiLayer)
{
    // The heights in PhysicsData are in world units and the layout is in canvas units, so each is
    // scaled before it is added to floorY.
    const float unit = kCanvasUnitsPerWorldUnit;

    // The danger line and its red bar.
    GameObject* danger =
        LineStart("LineDanger", lineRoot, floorY + physics.dangerLineHeight * unit, halfWidth);
    Image* bar =
        ui::CreateImage("barRed", danger, Centered(Vec2{}, Vec2{halfWidth * 2.0f, 26.0f}),
                        Sprite::RoundedRect(Color::White(), 13.0f), Color{0.95f, 0.18f, 0.18f, 0.45f});
    // Keeps the bar from taking touches meant for the game under it.
    bar->SetRaycastTarget(false);
    bar->Owner()->SetActive(false);
    CheckLaser* checkLaser = danger->AddComponent<CheckLaser>();
    checkLaser->barRed = bar->Owner();
    // Found by name, so the text must stay the same as in LineStart.
    checkLaser->posCheck = danger->FindChild("posCheck");
    checkLaser->emojiLayer = emojiLayer;

    // The shuffle line: no picture; it switches itself off after its one suggestion.
    GameObject* shuffle =
        LineStart("LineShuffle", lineRoot, floorY + physics.shuffleLineHeight * unit, halfWidth);
    CheckShuffle* checkShuffle = shuffle->AddComponent<CheckShuffle>();
    checkShuffle->posCheck = shuffle->FindChild("posCheck");
    checkShuffle->emojiLayer = emojiLayer;
    checkShuffle->timeCheck = physics.shuffleTimeCheck;
    // CheckShuffle takes frame time off timeCal, so it starts at the full wait; a start at 0 would
    // count as already run out.
    checkShuffle->timeCal = physics.shuffleTimeCheck;

    // The laser: four beams that start at the cat's eye.
    RectTransform* managerRect = ui::CreateRect("ManagerLasser", playRoot, ui::Stretch());
    ManagerLasser* laser = managerRect->Owner()->AddComponent<ManagerLasser>();
    cat.managerLasser = managerRect->Owner();
    // A cat without an eye object still gets a laser, which then starts at the cat itself.
    GameObject* eye = cat.eyeLaserCat ? cat.eyeLaserCat->Owner() : cat.Owner();
    for (int i = 0; i < kBeams; ++i)
    {
        // The corner radius 13 is half the height of 26, which makes the ends fully round. The
        // core inside, inset by 7, is 12 high and has radius 6 for the same reason.
        Image* beam = ui::CreateImage(
            "LaserLine" + std::to_string(i), managerRect, Centered(Vec2{}, Vec2{170.0f, 26.0f}),
            Sprite::RoundedRect(Color::Hex(0xFF3B3B), 13.0f, Color::Hex(0xFFD0D0), 5.0f));
        beam->SetRaycastTarget(false);
        ui::CreateImage("Core", beam, ui::Stretch(7.0f), Sprite::RoundedRect(Color::White(), 6.0f))
            ->SetRaycastTarget(false);
        LaserLine* line = beam->Owner()->AddComponent<LaserLine>();
        line->posAppear = eye;
        // Beams start hidden, and the manager reaches them through its list.
        beam->Owner()->SetActive(false);
        laser->lasers.emplace_back(line);
    }
}
