/*
 * Builds the challenge scenery: two jars hung one jar-step apart from a single container, each
 * with its background, glass, colliders, effects and score pill. BuildChallengeScenery makes both
 * through BuildChallengeJar, which takes its pill from BuildTargetPanel and that in turn its tiles
 * from BuildTile. The parts come back as plain pointers in JarParts and are handed to one
 * ChallengeMode on the root. The cat is wired in a separate call, which needs the mode made here.
 */
#include "scenes/ChallengeScene.h"

#include "challenge/ChallengeMode.h"
#include "challenge/DataChallange.h"
#include "challenge/TargetChallenge.h"
#include "core/DesignData.h"
#include "platform/anim/ParticleEffect.h"
#include "platform/object/GameObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <string>

using namespace platform;
using platform::ui::Anchored;
using platform::ui::Centered;

namespace scenes
{

namespace
{
constexpr Color kPanelInk = Color::Hex(0x5A3A22);
// The score pill's place in the top card, clear of the best-score badge at its right.
constexpr Vec2 kPanelPos{-40.0f, 830.0f};
constexpr Vec2 kPanelSize{440.0f, 112.0f};
constexpr int kPanelSorting = 11; // over the in-game panel's card

// Sets up a one-shot puff: no steady rate, a single burst at time 0, and nothing until it is
// played. Sizes run from 60% to 100% of the given size and speeds from half to full, and the
// colour fades over the last 30% of life. Unscaled time keeps it moving when the game's time is
// held.
ParticleEffect* Burst(GameObject* o, SpriteRef sprite, int count, float speed, float size, int sorting)
{
    ParticleEffect* fx = o->AddComponent<ParticleEffect>();
    fx->playOnAwake = false;
    fx->duration = 0.5f;
    fx->rateOverTime = 0.0f;
    fx->bursts = {ParticleBurst{0.0f, count}};
    fx->shape = EmitShape::Circle;
    fx->shapeRadius = 0.3f;
    fx->startLifetime = FloatRange{0.5f, 1.0f};
    fx->startSpeed = FloatRange{speed * 0.5f, speed};
    fx->startSize = FloatRange{size * 0.6f, size};
    fx->drag = 1.5f;
    fx->colorOverLife = {ColorKey{0.0f, Color::White()}, ColorKey{0.7f, Color::White()},
                         ColorKey{1.0f, Color{1, 1, 1, 0}}};
    fx->sprite = std::move(sprite);
    fx->sortingOrder = sorting;
    fx->useUnscaledTime = true;
    return fx;
}

TargetElementUI* BuildTile(GameObject* layout, float x, float width)
{
    // A 200-wide tile gets the full 84 disc; a 102.5-wide one, four to a row, gets about 63.6,
    // which leaves room for the number.
    const float disc = std::min(84.0f, width * 0.62f);
    RectTransform* tile =
        ui::CreateRect("Target", layout, Centered(Vec2{x, 0.0f}, Vec2{width, kPanelSize.y}));
    TargetElementUI* e = tile->Owner()->AddComponent<TargetElementUI>();
    // The disc sits 6 units in from the tile's left edge: in a 200-wide tile its centre is at -100
    // + 42 + 6 = -52.
    const float iconX = -width * 0.5f + disc * 0.5f + 6.0f;
    Image* discImage = Decor("Disc", tile, Centered(Vec2{iconX, 4.0f}, Vec2{disc, disc}),
                             Sprite::Circle(Color::White(), Color{1, 1, 1, 0.9f}, 4.0f));
    Image* icon = Decor("icon", tile, Centered(Vec2{iconX, 4.0f}, Vec2{disc * 0.78f, disc * 0.78f}), nullptr);
    icon->SetPreserveAspect(true);
    // The text box is placed so that its right edge falls on the tile's right edge: for width 200
    // it is centred at 44 and is 112 wide, ending at 100. Tiles under 150 wide, as in rows of
    // three or four, use the smaller type.
    Text* amount = ui::CreateText("txtAmount", tile,
                                  Centered(Vec2{iconX + disc * 0.5f + (width - disc) * 0.5f - 4.0f, 0.0f},
                                           Vec2{width - disc - 4.0f, kPanelSize.y}),
                                  "0", width >= 150.0f ? 70.0f : 56.0f, Color::White());
    amount->SetStyle(FontStyle::Bold);
    amount->SetOutline(Color{0.2f, 0.1f, 0.05f, 1.0f}, 4.0f);
    // Once met, the count gives way to a tick beside the piece.
    const float tickSize = std::min(64.0f, std::max(40.0f, width - disc));
    // The tick takes the width the disc leaves, held between 40 and 64: a 200-wide tile has 116
    // left and gets 64, a 102.5-wide one has about 39 and gets 40.
    Image* tick =
        Decor("gOdone", tile,
              Centered(Vec2{iconX + disc * 0.5f + tickSize * 0.45f, 0.0f}, Vec2{tickSize, tickSize}),
              Sprite::Emoji("✅", 64));
    tick->Owner()->SetActive(false);
    e->icon = icon;
    e->disc = discImage;
    e->txtAmount = amount;
    e->gOdone = tick->Owner();
    return e;
}

TargetChallenge* BuildTargetPanel(GameObject* jar, const Vec2& pos)
{
    Canvas* canvas = ui::CreateCanvas("TargetChallenge", kPanelSorting, jar);
    RectTransform* rect = canvas->Owner()->Rect();
    rect->SetAnchors(Vec2{0.5f, 0.5f}, Vec2{0.5f, 0.5f});
    rect->SetSizeDelta(kPanelSize);
    rect->SetAnchoredPosition(pos);
    GameObject* o = canvas->Owner();
    // Two round caps and a plain middle: a wide stretched rounded sprite shows seams.
    const float h = kPanelSize.y;
    // The middle is 440 - 112 = 328 wide and the caps are centred on its ends at -164 and 164, so
    // with their radius of 56 the pill reaches exactly 220 to each side.
    Decor("PillMiddle", o, Centered(Vec2{}, Vec2{kPanelSize.x - h, h}),
          Sprite::RoundedRect(Color::White(), 0.0f), kPanelInk);
    for (float side : {-1.0f, 1.0f})
        Decor("PillCap", o, Centered(Vec2{side * (kPanelSize.x - h) * 0.5f, 0.0f}, Vec2{h, h}),
              Sprite::Circle(kPanelInk));
    TargetChallenge* panel = o->AddComponent<TargetChallenge>();
    // Both tables are indexed by the number of targets less one, so they must list the panel's
    // members in the same order, one to four.
    std::vector<Handle<TargetElementUI>>* lists[] = {&panel->targetElementsOne, &panel->targetElementsTwo,
                                                     &panel->targetElementsThree, &panel->targetElementsFour};
    Handle<GameObject>* layouts[] = {&panel->targetOne, &panel->targetTwo, &panel->targetThree,
                                     &panel->targetFour};
    const float inner = kPanelSize.x - 30.0f;
    for (int n = 1; n <= 4; ++n)
    {
        GameObject* layout = ui::CreateRect("Layout" + std::to_string(n), o, ui::Stretch())->Owner();
        // The row is 410 wide inside its margins. One or two tiles are capped at 200, three get
        // about 136.7 each and four get 102.5. The row is centred: two tiles stand at x -100 and
        // 100.
        const float width = std::min(200.0f, inner / static_cast<float>(n));
        const float start = -width * (static_cast<float>(n) - 1.0f) * 0.5f;
        for (int i = 0; i < n; ++i)
            lists[n - 1]->emplace_back(BuildTile(layout, start + width * static_cast<float>(i), width));
        *layouts[n - 1] = layout;
        // All four layouts fill the same place, so they start hidden and only the one that fits
        // the number of targets should be switched on.
        layout->SetActive(false);
    }
    return panel;
}

// The pieces of one jar that ChallengeMode needs. The pointers only refer to objects in the scene
// tree and own nothing.
struct JarParts
{
    BinhManager* manager;
    RectTransform* rect;
    Canvas* bgCanvas;
    Image* bgImage;
    GameObject* floor;
    GameObject* lid;
};

// Builds one jar centred at y in the container. Everything in it is placed relative to the jar's
// own rect, so both jars come out alike and move with the container.
JarParts BuildChallengeJar(GameObject* container, const std::string& name, float y, const JarFrame& jar,
                           const PhysicsData& physics, int bgSorting)
{
    const float step = ChallengeMode::kJarStep;
    RectTransform* rect = ui::CreateRect(name, container, Centered(Vec2{0.0f, y}, Vec2{1080.0f, step}));
    GameObject* o = rect->Owner();

    Canvas* bg = ui::CreateCanvas("bg" + name, bgSorting, o);
    bg->Owner()->Rect()->SetAnchors(Vec2{0.5f, 0.5f}, Vec2{0.5f, 0.5f});
    // The background is wider than the 1080 of the jar's rect, reaching 210 past it on each side,
    // and exactly one step high, so the two jars' backgrounds meet without a gap.
    bg->Owner()->Rect()->SetSizeDelta(Vec2{1500.0f, step});
    Image* bgImage = Decor("bgImage", bg->Owner(), ui::Stretch(),
                           Sprite::VerticalGradient(Color::White(), Color::White()));

    BuildJarGlass(o, jar, false);
    // The walls run a whole jar-step, down to where the jar below begins: a continuous chute.
    const float wallBottom = jar.floorY - jar.wall * 2.0f;
    const float wallTop = wallBottom + step;
    Color rim{0.55f, 0.78f, 0.92f, 0.95f};
    Color rimEdge{0.32f, 0.52f, 0.70f, 1.0f};
    for (float side : {-1.0f, 1.0f})
    {
        const float x = side * (jar.halfWidth + jar.wall * 0.5f);
        // The collider spans the whole step, while the tube drawn below is thinner and stops
        // earlier: pieces are held in even where no wall is visible.
        SolidBox(side < 0 ? "WallLeftCollider" : "WallRightCollider", o,
                 Vec2{x, (wallTop + wallBottom) * 0.5f}, Vec2{jar.wall, wallTop - wallBottom}, physics);
        // Above the glass the chute is a thinner tube, up to just under the panel's level chain
        // (whose lower edge is at y 666): running on, it crossed the chain's first and last pieces.
        const float tubeTop = std::min(wallTop, 650.0f);
        Decor(side < 0 ? "TubeLeft" : "TubeRight", o,
              Centered(Vec2{x, (jar.rimY + tubeTop) * 0.5f}, Vec2{jar.wall * 0.6f, tubeTop - jar.rimY}),
              Sprite::RoundedRect(Color{rim.r, rim.g, rim.b, 0.55f}, jar.wall * 0.3f, rimEdge, 2.0f));
    }

    // The floor opens by switching this object off.
    GameObject* floor = ui::CreateRect("col" + name, o, ui::Stretch())->Owner();
    const float outerHalf = jar.halfWidth + jar.wall;
    Decor("Floor", floor, JarFloorRect(jar), Sprite::RoundedRect(rim, jar.wall * 0.5f, rimEdge, 3.0f));
    // The collider's top is at floorY and its bottom at floorY - 2 * wall, level with the end of
    // the walls. It reaches 100 past each outer wall, so no gap is left at the corners. Being a
    // child of the floor object, it goes when that is switched off.
    SolidBox("FloorCollider", floor, Vec2{0.0f, jar.floorY - jar.wall},
             Vec2{outerHalf * 2.0f + 200.0f, jar.wall * 2.0f}, physics);

    GameObject* lid = ui::CreateRect("lid" + name, o, ui::Stretch())->Owner();
    const float top = Canvas::kReferenceHeight * 0.5f;
    // The lid's lower face lies on the top edge of the reference screen, as its centre is raised
    // by half its height.
    SolidBox("LidCollider", lid, Vec2{0.0f, top + jar.wall}, Vec2{outerHalf * 2.0f, jar.wall * 2.0f},
             physics);

    BinhManager* manager = o->AddComponent<BinhManager>();
    manager->posTopBinh =
        ui::CreateRect("posTopBinh", o, Centered(Vec2{0.0f, jar.rimY}, Vec2{10, 10}))->Owner();
    GameObject* boom =
        ui::CreateRect("effElosion", o, Centered(Vec2{0.0f, jar.floorY}, Vec2{10, 10}))->Owner();
    manager->effElosion = Burst(boom, Sprite::Emoji("💥"), 24, 9.0f, 0.9f, 8);
    TargetChallenge* panel = BuildTargetPanel(o, kPanelPos);
    GameObject* star = ui::CreateRect("effStar", panel->Owner(), Centered(Vec2{}, Vec2{10, 10}))->Owner();
    // One above the pill's own sorting, so the stars fly over the pill and its numbers.
    manager->effStar = Burst(star, Sprite::Emoji("⭐"), 16, 4.0f, 0.45f, kPanelSorting + 1);
    manager->targetChallenge = panel;
    return JarParts{manager, rect, bg, bgImage, floor, lid};
}
} // namespace

// The jar on screen is at y 0 and the next one a step below it, so raising the container by one
// step brings the second into the first one's place.
ChallengeScenery BuildChallengeScenery(GameObject* root, const JarFrame& jar, const PhysicsData& physics,
                                       int emojiLayer)
{
    const float step = ChallengeMode::kJarStep;
    // Width 0: the container is a point the jars hang from (the switch keeps it so).
    RectTransform* big =
        ui::CreateRect("binhBIG", root, Centered(Vec2{}, Vec2{0.0f, Canvas::kReferenceHeight}));
    JarParts a = BuildChallengeJar(big->Owner(), "Binh", 0.0f, jar, physics, -2);
    JarParts b = BuildChallengeJar(big->Owner(), "Binh1", -step, jar, physics, -1);
    // Mirrored, so the two gradients meet on the same colour whichever jar is on top.
    b.bgImage->Owner()->SetLocalScale(Vec3{1.0f, -1.0f, 1.0f});
    // The second jar is entered from above when the first one's floor opens, so its lid must not
    // bar the way yet.
    b.lid->SetActive(false);

    ChallengeMode* mode = root->AddComponent<ChallengeMode>();
    mode->layerEmoji = emojiLayer;
    mode->bgImageBinh1 = a.bgImage;
    mode->bgImageBinh2 = b.bgImage;
    // Each gradient uses only the first and last colour of its entry, and a single colour gives a
    // flat picture. Entries without colours are skipped, so an index into this list can differ
    // from one into the ladder's backgrounds.
    for (const ChallengeBackground& bg : Ladder().backgrounds)
        if (!bg.colors.empty())
            mode->listBGChallenge.push_back(Sprite::VerticalGradient(bg.colors.front(), bg.colors.back()));
    mode->binhManager = a.manager;
    mode->binhManager1 = b.manager;
    // Play starts in the first jar, the one whose lid is still on.
    mode->binhManagerCur = a.manager;
    mode->binhBIG = big;
    mode->binh = a.rect;
    mode->binh1 = b.rect;
    mode->bgBinh = a.bgCanvas;
    mode->bgBinh1 = b.bgCanvas;
    mode->colBinh = a.floor;
    mode->colBinh1 = b.floor;
    mode->colTarget = b.floor;
    mode->lidBinh = a.lid;
    mode->lidBinh1 = b.lid;
    // The container's resting height, read back from the rect so that it stays right if the
    // container is ever built elsewhere.
    mode->yBinh = big->AnchoredPosition().y;
    return ChallengeScenery{mode, big->Owner()};
}

// Called after BuildChallengeScenery, since the mode must exist first. The cat belongs to the
// caller's scene and is only referred to here.
void WireChallengeCat(ChallengeMode& mode, RectTransform* cat)
{
    mode.cat = cat;
}

} // namespace scenes
