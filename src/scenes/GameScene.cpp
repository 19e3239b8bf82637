/*
 * Builds the game screen and keeps the run summary that a headless run prints at its end.
 * RegisterGameScene clears the counters, applies a requested challenge level and registers
 * BuildGameScene, which runs when the scene loads. That function turns the design data into canvas
 * measures, creates the managers, then the jar or Challenge scenery, then the cat, and finally the
 * panels that need references to all of these. While the scene runs, a recorder copies the
 * controller's and the cat's numbers into a shared summary each frame, and GameSummaryJson turns
 * the last copy into text.
 */
#include "scenes/GameScene.h"

#include "ads/MrecBannerController.h"
#include "scenes/GameHelpers.h"

#include "boosters/BoosterBuilder.h"
#include "boosters/GamePanel.h"
#include "challenge/ChallengeBot.h"
#include "challenge/ChallengePopupsBuild.h"
#include "challenge/DataChallange.h"
#include "core/AutoPlayer.h"
#include "core/BarCheckGame.h"
#include "core/CatController.h"
#include "core/DesignData.h"
#include "core/EmojiControl.h"
#include "core/EmojiManager.h"
#include "core/ModeCoreControll.h"
#include "core/SystemSave.h"
#include "core/TextPooling.h"
#include "core/TextScore.h"
#include "core/UIGameManager.h"
#include "platform/anim/ParticleEffect.h"
#include "platform/app/App.h"
#include "platform/core/Engine.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LineRenderer2D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiBuild.h"
#include "scenes/ChallengeScene.h"
#include "scenes/GiftBuilder.h"
#include "scenes/PiecePrefabs.h"
#include "scenes/SceneParts.h"
#include "scenes/StartUp.h"
#include "scenes/TutorialBuilder.h"
#include "shop/DataSkinInfo.h"
#include "sim/BoardHash.h"
#include "state/GameEnums.h"
#include "state/GlobalConfig.h"
#include "state/UltillityString.h"
#include "tutorial/TutLine.h"
#include "ui/GamePopups.h"
#include "ui/PopupComplete.h"

#if __has_include("boosters/GamePanelBuilder.h")
#include "boosters/GamePanelBuilder.h"
// Set when the panel builder's header is found. Without it BuildGameScene skips the panel, and
// GameSceneStarter starts the game instead.
#define CATJAR_HAS_PANEL_BUILDER 1
#endif

#include <algorithm>
#include <cstdio>

using namespace platform;
using platform::ui::Anchored;
using platform::ui::Centered;
using platform::ui::Stretch;

namespace scenes
{

namespace
{
// --- the numbers the headless summary prints, refreshed every frame by the scene
struct Summary
{
    int score = 0;
    int merges = 0;
    int highestLevel = 0; // 1..12, 0 before any piece
    int piecesInPlay = 0;
    int drops = 0;
    bool gameOver = false;
    // The board of the last frame, hashed when the summary is written (replays end on its hash).
    bool boardTaken = false;
    BoardPieces board;
};
// Kept outside the scene's objects, so the last numbers can still be read when the exit report is
// written.
Summary g_summary;
// While this is false the recorder leaves the board alone, which saves copying it each frame.
bool g_hashEachFrame = true;

// Starts the game when the scene has no in-game panel to do it.
class GameSceneStarter : public Component
{
protected:
    void OnStarted() override
    {
        // The check is made at start and not while building, because the panel is added later in
        // BuildGameScene than this component.
        if (Singleton<GamePanel>::Find()) return;
        // Set before GameStart, so whatever that call reaches already sees the game scene as the
        // current one.
        GlobalConfig::Ins()->sceneGame = SceneGame::Game;
        ModeCoreControll::Ins()->GameStart();
    }
};

class GameSummaryRecorder : public Component
{
protected:
    void OnLateFrame() override
    {
        ModeCoreControll* controller = Singleton<ModeCoreControll>::Find();
        CatController* cat = Singleton<CatController>::Find();
        // If either singleton is missing the frame is skipped and the earlier numbers stand, so
        // tearing the scene down doesn't wipe the summary.
        if (!controller || !cat) return;
        g_summary.score = cat->scoreControl;
        g_summary.merges = controller->MergeCount();
        g_summary.piecesInPlay = controller->AmountItemActive();
        g_summary.drops = cat->DropCount();
        g_summary.gameOver = controller->isGameOver;
        // Index 0 counts level 1 pieces, hence the + 1: counts above zero at indexes 0 and 4 give
        // 5, and no counts at all give 0.
        int highest = 0;
        for (int level = 0; level < static_cast<int>(cat->amountEmoji.size()); ++level)
            if (cat->amountEmoji[static_cast<size_t>(level)] > 0) highest = level + 1;
        g_summary.highestLevel = highest;
        if (g_hashEachFrame)
        {
            TakeBoard(g_summary.board);
            g_summary.boardTaken = true;
        }
    }
};

} // namespace

// Makes a picture that takes no raycasts, so scenery doesn't catch presses meant for the controls.
Image* Decor(const std::string& name, ui::Parent parent, const ui::RectDef& def, SpriteRef sprite,
             Color color)
{
    Image* image = ui::CreateImage(name, parent, def, std::move(sprite), color);
    image->SetRaycastTarget(false);
    return image;
}

// A static box collider filling a rect (canvas units).
void SolidBox(const std::string& name, GameObject* parent, Vec2 centre, Vec2 size, const PhysicsData& physics)
{
    RectTransform* rect = ui::CreateRect(name, parent, Centered(centre, size));
    BoxCollider2D* box = rect->Owner()->AddComponent<BoxCollider2D>();
    // The collider takes its size from the rect, so callers give canvas units and need no
    // conversion to world units.
    box->SetFitRect(true);
    box->SetMaterial(PhysicsMaterial2D{physics.jarFriction, physics.jarBounce});
}

// Makes a gradient from the entry's first colour to its last; colours between them are not used,
// and a single colour gives a flat fill. An index outside the list is clamped, so 9 in a list of
// five picks entry 4, and an empty list gives a cream default.
SpriteRef BackgroundSprite(int index)
{
    const auto& list = DesignData::Get().backgrounds;
    if (list.empty()) return Sprite::VerticalGradient(Color::Hex(0xFFF4E0), Color::Hex(0xFFE1C2));
    const BackgroundData& bg =
        list[static_cast<size_t>(std::clamp(index, 0, static_cast<int>(list.size()) - 1))];
    Color top = bg.colors.empty() ? Color::White() : bg.colors.front();
    Color bottom = bg.colors.empty() ? Color::White() : bg.colors.back();
    return Sprite::VerticalGradient(top, bottom);
}

// Draws the jar without any colliders. With floor false the bottom bar is left out, so a caller
// can supply its own at JarFloorRect.
void BuildJarGlass(GameObject* o, const JarFrame& jar, bool floor)
{
    const float outerHalf = jar.halfWidth + jar.wall;
    const float height = jar.rimY - jar.floorY;
    // The drawn box runs from the rim to the underside of the floor, so its centre lies half a
    // wall below the middle of the inside. With a rim at 100, a floor at -500 and a wall of 40,
    // the centre is -220 and the 640-high pane spans 100 to -540.
    const Vec2 centre{0.0f, (jar.rimY + jar.floorY) * 0.5f - jar.wall * 0.5f};

    // The glass: a pale pane behind the pieces, thick rims on three sides, a lip on each wall.
    Decor("Glass", o, Centered(centre, Vec2{outerHalf * 2.0f, height + jar.wall}),
          Sprite::RoundedRect(Color{1, 1, 1, 0.28f}, 48.0f, Color{1, 1, 1, 0.55f}, 4.0f));
    Color rim{0.55f, 0.78f, 0.92f, 0.95f};
    Color rimEdge{0.32f, 0.52f, 0.70f, 1.0f};
    auto rimSprite = Sprite::RoundedRect(rim, jar.wall * 0.5f, rimEdge, 3.0f);
    Decor("WallLeft", o,
          Centered(Vec2{-jar.halfWidth - jar.wall * 0.5f, centre.y}, Vec2{jar.wall, height + jar.wall}),
          rimSprite);
    Decor("WallRight", o,
          Centered(Vec2{jar.halfWidth + jar.wall * 0.5f, centre.y}, Vec2{jar.wall, height + jar.wall}),
          rimSprite);
    if (floor) Decor("Floor", o, JarFloorRect(jar), rimSprite);
    // Each lip is centred on its wall at rim height and is 2.2 walls wide, so it sticks out 0.6 of
    // a wall on either side.
    for (float side : {-1.0f, 1.0f})
        Decor(side < 0 ? "LipLeft" : "LipRight", o,
              Centered(Vec2{side * (jar.halfWidth + jar.wall * 0.5f), jar.rimY},
                       Vec2{jar.wall * 2.2f, jar.wall * 0.9f}),
              Sprite::RoundedRect(rim, jar.wall * 0.45f, rimEdge, 3.0f));
    Decor("Gleam", o, Centered(Vec2{-jar.halfWidth + 50.0f, centre.y + 80.0f}, Vec2{22.0f, height * 0.6f}),
          Sprite::RoundedRect(Color{1, 1, 1, 0.22f}, 11.0f));
}

// The bar's top edge lies exactly on floorY, where the floor collider's top is too, so pieces
// appear to rest on the glass.
ui::RectDef JarFloorRect(const JarFrame& jar)
{
    const float outerHalf = jar.halfWidth + jar.wall;
    return Centered(Vec2{0.0f, jar.floorY - jar.wall * 0.5f}, Vec2{outerHalf * 2.0f, jar.wall});
}

// Builds the single jar of the Core layout: the drawn glass first, then the invisible boxes that
// hold the pieces.
void BuildJar(GameObject* parent, const JarFrame& jar, const PhysicsData& physics)
{
    RectTransform* root = ui::CreateRect("Jar", parent, Stretch());
    GameObject* o = root->Owner();
    const float outerHalf = jar.halfWidth + jar.wall;
    BuildJarGlass(o, jar, true);

    // Colliders: the floor, walls up past the top of the screen and a lid just above it, so a
    // piece thrown up can neither leave the jar sideways nor the screen.
    const float top = Canvas::kReferenceHeight * 0.5f;
    const float wallTop = top + 60.0f;
    // Two walls below the floor line, level with the bottom of the floor collider, so the corners
    // have no gap.
    const float wallBottom = jar.floorY - jar.wall * 2.0f;
    // Twice as thick as the drawn floor and 100 units wider at each end, with its top on floorY.
    // The extra depth gives a fast piece more to hit before it could pass through.
    SolidBox("FloorCollider", o, Vec2{0.0f, jar.floorY - jar.wall},
             Vec2{outerHalf * 2.0f + 200.0f, jar.wall * 2.0f}, physics);
    for (float side : {-1.0f, 1.0f})
        SolidBox(side < 0 ? "WallLeftCollider" : "WallRightCollider", o,
                 Vec2{side * (jar.halfWidth + jar.wall * 0.5f), (wallTop + wallBottom) * 0.5f},
                 Vec2{jar.wall, wallTop - wallBottom}, physics);
    // The underside is level with the top of the screen. The walls go on 60 units above that, so
    // they overlap the lid and close the corners.
    SolidBox("LidCollider", o, Vec2{0.0f, top + jar.wall}, Vec2{outerHalf * 2.0f, jar.wall * 2.0f}, physics);
}

// Builds the model that TextPooling uses for its score texts. The text and colours here are
// starting values on an object that is never shown itself in this state, since it is left
// inactive.
TextScore* BuildTextTemplate(GameObject* pool)
{
    Text* text = ui::CreateText("TextScore", pool, Centered(Vec2{}, Vec2{520.0f, 130.0f}), "+1", 72.0f);
    text->SetStyle(FontStyle::Bold);
    text->SetOutline(Color{0.22f, 0.12f, 0.30f, 1.0f}, 5.0f);
    GameObject* o = text->Owner();
    TextScore* score = o->AddComponent<TextScore>();
    score->txtScore = text;
    score->colors = {Color::Hex(0xFFFFFF), Color::Hex(0xFFE14D), Color::Hex(0xFFB23F), Color::Hex(0xFF7A45),
                     Color::Hex(0xFF4D88), Color::Hex(0xB46BFF), Color::Hex(0x4DD9FF)};
    o->SetActive(false);
    return score;
}

// Builds the celebration burst under the given container and leaves it inactive for the controller
// to use.
EmojiFinish* BuildFinishTemplate(GameObject* container)
{
    RectTransform* rect = ui::CreateRect("EmojiFinish", container, Centered(Vec2{}, Vec2{100.0f, 100.0f}));
    GameObject* o = rect->Owner();
    ParticleEffect* burst = o->AddComponent<ParticleEffect>();
    burst->playOnAwake = false;
    burst->duration = 0.4f;
    burst->shape = EmitShape::Circle;
    burst->shapeRadius = 0.6f;
    // Two waves: 28 particles at once and 16 more after 0.15 seconds, 44 in all, with no steady
    // stream because the rate is zero.
    burst->bursts = {ParticleBurst{0.0f, 28}, ParticleBurst{0.15f, 16}};
    burst->rateOverTime = 0.0f;
    burst->startLifetime = FloatRange{0.8f, 1.4f};
    burst->startSpeed = FloatRange{3.0f, 7.0f};
    burst->startSize = FloatRange{0.35f, 0.7f};
    burst->angularVelocity = FloatRange{-180.0f, 180.0f};
    burst->gravityModifier = 0.3f;
    burst->drag = 1.2f;
    // Particles stay opaque for three quarters of their life and then fade, so at 87.5 percent
    // they are half transparent.
    burst->colorOverLife = {ColorKey{0.0f, Color::White()}, ColorKey{0.75f, Color::White()},
                            ColorKey{1.0f, Color{1, 1, 1, 0}}};
    burst->sprite = Sprite::Emoji("🌟");
    burst->sortingOrder = 6;
    EmojiFinish* finish = o->AddComponent<EmojiFinish>();
    finish->score = 500;
    finish->combo = 1;
    finish->explose = burst;
    o->SetActive(false);
    return finish;
}

// Builds the cat with its slots, guide line, touch area and effects, and fills in its controller.
// Here readyY is the height of the ready piece, and jarRange holds the left limit in x and the
// right one in y.
CatController* BuildCat(GameObject* parent, float readyY, Vec2 jarRange)
{
    // The cat holds the ready piece against its belly and keeps below the panel (y 610).
    const float catSize = 140.0f;
    // The cat stands 50 above the ready piece and the ready slot lies 50 below the cat's centre,
    // so the slot comes out at readyY exactly. Change one offset and the other must follow.
    const float catY = readyY + 50.0f;
    RectTransform* catRect =
        ui::CreateRect("Cat", parent, Centered(Vec2{0.0f, catY}, Vec2{catSize, catSize}));
    GameObject* cat = catRect->Owner();
    cat->layer = kLayerCat;
    // This circle is there to be tapped. It is on the cat's own layer, which ConfigurePhysics
    // takes out of all collisions, so it pushes no pieces.
    CircleCollider2D* touch = cat->AddComponent<CircleCollider2D>();
    touch->SetFitRect(true);
    Image* face = Decor("CatGlyph", cat, Stretch(), Sprite::Emoji("🐱", 200.0f));
    face->SetPreserveAspect(true);

    // The guide runs from under the ready slot down to the first piece or the floor.
    const float guideLength = readyY - GameLayout::kJarFloorY;
    RectTransform* guideRect = ui::CreateRect("lineTut", cat, Stretch());
    RectTransform* guideStart =
        ui::CreateRect("posStart", guideRect, Centered(Vec2{0.0f, -50.0f}, Vec2{4.0f, 4.0f}));
    // The end mark comes out on the jar floor: (readyY + 50) - 50 - (readyY - floor) = floor.
    // Being a child of the cat, it moves sideways with it.
    RectTransform* guideEnd =
        ui::CreateRect("posMax", guideRect, Centered(Vec2{0.0f, -50.0f - guideLength}, Vec2{4.0f, 4.0f}));
    LineRenderer2D* guideLine = guideRect->Owner()->AddComponent<LineRenderer2D>();
    guideLine->SetWidth(0.06f);
    guideLine->SetColor(Color{0.42f, 0.30f, 0.55f, 0.32f});
    TutLine* guide = guideRect->Owner()->AddComponent<TutLine>();
    guide->lineRenderer = guideLine;
    guide->posStart = guideStart->Owner();
    guide->posMax = guideEnd->Owner();
    // Pieces and layer 0 both stop the guide. SolidBox sets no layer of its own, so the jar's
    // boxes are found through layer 0.
    guide->layermaskTarget = LayerBit(kLayerEmoji) | LayerBit(0);

    // Slots: the ready piece in the cat's paws, the next one in a bubble at its left; the swap
    // turns "rotate" half a turn about the point between them.
    const Vec2 readyLocal{0.0f, -50.0f};
    const Vec2 nextLocal{-GameLayout::kNextSlotOffset, 5.0f};
    // Made before the next slot, so the bubble lies behind the piece shown there.
    RectTransform* nextBubble = ui::CreateRect("NextBubble", cat, Centered(nextLocal, Vec2{110.0f, 110.0f}));
    Decor("Bubble", nextBubble, Stretch(), Sprite::Circle(Color{1, 1, 1, 0.55f}, Color{1, 1, 1, 0.9f}, 4.0f));
    RectTransform* readySlot =
        ui::CreateRect("emojiReadyParent", cat, Centered(readyLocal, Vec2{100.0f, 100.0f}));
    RectTransform* nextSlot =
        ui::CreateRect("emojiNextParent", cat, Centered(nextLocal, Vec2{100.0f, 100.0f}));
    // Taking the midpoint makes posReady and posNext exact opposites. With an offset of 150 the
    // slots are (0, -50) and (-150, 5), the middle is (-75, -22.5) and the marks are (75, -27.5)
    // and (-75, 27.5), so half a turn puts each on the other's place.
    Vec2 mid = (readyLocal + nextLocal) * 0.5f;
    RectTransform* rotate = ui::CreateRect("rotate", cat, Centered(mid, Vec2{10.0f, 10.0f}));
    RectTransform* posReady =
        ui::CreateRect("posReady", rotate, Centered(readyLocal - mid, Vec2{10.0f, 10.0f}));
    RectTransform* posNext = ui::CreateRect("posNext", rotate, Centered(nextLocal - mid, Vec2{10.0f, 10.0f}));

    // The limits sit beside the cat, not under it, so they stay put while it moves.
    RectTransform* left =
        ui::CreateRect("rangeLeft", parent, Centered(Vec2{jarRange.x, catY}, Vec2{10.0f, 10.0f}));
    RectTransform* right =
        ui::CreateRect("rangeRight", parent, Centered(Vec2{jarRange.y, catY}, Vec2{10.0f, 10.0f}));

    // Added once the parts exist, so each field below can be filled straight away.
    CatController* controller = cat->AddComponent<CatController>();
    controller->emojiReadyParent = readySlot->Owner();
    controller->emojiNextParent = nextSlot->Owner();
    controller->lineTut = guideRect->Owner();
    controller->rangeLeft = left->Owner();
    controller->rangeRight = right->Owner();
    controller->rotate = rotate->Owner();
    controller->posReady = posReady->Owner();
    controller->posNext = posNext->Owner();
    controller->catLayer = LayerBit(kLayerCat);
    controller->uilayer = LayerBit(5);

    ParticleEffect* shuffle = cat->AddComponent<ParticleEffect>();
    shuffle->playOnAwake = false;
    shuffle->duration = 0.5f;
    shuffle->shape = EmitShape::Circle;
    shuffle->shapeRadius = 0.8f;
    shuffle->bursts = {ParticleBurst{0.0f, 18}};
    shuffle->rateOverTime = 0.0f;
    shuffle->startSpeed = FloatRange{2.0f, 4.0f};
    shuffle->startSize = FloatRange{0.25f, 0.4f};
    shuffle->sprite = Sprite::Emoji("💫");
    shuffle->sortingOrder = 5;
    controller->effectShuffle = shuffle;
    // Makes the eyes 30 units either side of the cat's centre. The left one goes to eyeLaserCat
    // and the right one to eyeLaserCat1.
    for (float side : {-1.0f, 1.0f})
    {
        GameObject* eye = GameObject::Create(side < 0 ? "eyeLaserCat" : "eyeLaserCat1", cat);
        eye->SetLocalPosition(Vec3{side * 30.0f, 10.0f, 0.0f});
        ParticleEffect* beam = eye->AddComponent<ParticleEffect>();
        beam->playOnAwake = false;
        beam->duration = 0.6f;
        beam->shape = EmitShape::Point;
        beam->bursts = {ParticleBurst{0.0f, 8}};
        beam->rateOverTime = 0.0f;
        beam->startSpeed = FloatRange{0.5f, 1.2f};
        beam->startSize = FloatRange{0.15f, 0.25f};
        beam->sprite = Sprite::Circle(Color{1.0f, 0.2f, 0.2f, 0.9f});
        beam->sortingOrder = 5;
        (side < 0 ? controller->eyeLaserCat : controller->eyeLaserCat1) = beam;
    }
    return controller;
}

// Draws the dashed limit and puts the overflow checks on the same object. timeCheck is the time
// setting taken from the physics data.
BarCheckGame* BuildOverflowLine(GameObject* parent, float lineY, float halfWidth, float timeCheck)
{
    RectTransform* lineRect =
        ui::CreateRect("LineOverflow", parent, Centered(Vec2{0.0f, lineY}, Vec2{halfWidth * 2.0f, 8.0f}));
    GameObject* line = lineRect->Owner();
    const int dashes = 24;
    // Each dash fills 0.6 of its share of the width. For a half width of 480 the pitch is 40, so
    // the first dash is centred on -460, is 24 long and is followed by a gap of 16.
    const float pitch = halfWidth * 2.0f / dashes;
    for (int i = 0; i < dashes; ++i)
        Decor("Dash", line, Centered(Vec2{-halfWidth + pitch * (i + 0.5f), 0.0f}, Vec2{pitch * 0.6f, 6.0f}),
              Sprite::RoundedRect(Color::White(), 3.0f), Color{0.93f, 0.25f, 0.25f, 0.75f});
    // Just inside the left wall: a ray that starts inside a collider stops at once.
    RectTransform* pos =
        ui::CreateRect("posCheck", line, Centered(Vec2{-halfWidth + 1.0f, 0.0f}, Vec2{4.0f, 4.0f}));
    BarCheckGame* bar = line->AddComponent<BarCheckGame>();
    bar->posCheck = pos->Owner();
    bar->timeCheck = timeCheck;
    // The running value starts at the full time, so the first check doesn't begin already spent.
    bar->timeCAl = timeCheck;
    bar->emojiLayer = LayerBit(kLayerEmoji);
    line->AddComponent<CheckGameOver>();
    line->AddComponent<CheckEmojiBarRed>();
    return bar;
}

void ConfigurePhysics(const PhysicsData& physics)
{
    // The design data holds gravity as a positive amount; the minus sign turns it downward.
    Physics2D::SetGravity(Vec2{0.0f, -physics.gravity});
    Physics2D::SetIterations(physics.velocityIterations, physics.positionIterations);
    // The cat's touch area is only for the tap test.
    for (int layer = 0; layer < Physics2D::kLayerCount; ++layer)
        Physics2D::IgnoreLayerCollision(kLayerCat, layer, true);
    // Physics settings are global and not part of a scene, so BuildGameScene applies them again
    // each time it runs.
    Physics2D::SetAutoSimulation(true);
}

// ---------------------------------------------------------------------------------------------

void BuildGameScene(Scene& scene)
{
    (void)scene;
    // The order of the steps below matters: measures first, then managers, then play area and cat,
    // and last the panels and popups, which take references to what came before.
    const DesignData& design = DesignData::Get();
    const PhysicsData& physics = design.physics;
    GlobalConfig* config = GlobalConfig::Ins();
    App* app = App::Current();
    // The piece prefabs are prepared for the equipped skin before anything in the scene can ask
    // for a piece.
    if (config->ManagerSkin) EnsurePiecePrefabs(*config->ManagerSkin, EquippedSkinSet());
    ConfigurePhysics(physics);

    // The design data measures the jar in world units and the canvas has its own; multiplying by
    // this factor goes to the canvas and dividing goes back.
    const float unit = kCanvasUnitsPerWorldUnit;
    JarFrame jar;
    jar.floorY = GameLayout::kJarFloorY;
    jar.rimY = jar.floorY + physics.jarHeight * unit;
    jar.halfWidth = physics.jarWidth * unit * 0.5f;
    jar.wall = physics.wallThickness * unit;
    const float readyY = jar.floorY + physics.dropHeight * unit;
    const float lineY = jar.floorY + physics.overflowLineHeight * unit;
    // Keeps the cat's centre at least 65 units from the inner wall, or closer to the middle if the
    // layout's own limit is tighter.
    const float limit = std::min(GameLayout::kCatLimit, jar.halfWidth - 65.0f);
    // The next piece waits in the bubble at the cat's left: the cat stops where the largest piece
    // the dropper can deal (levels ONE to SEVEN) still fits on the canvas.
    float nextHalf = 0.0f;
    const auto& pieces = design.skins[static_cast<size_t>(EquippedSkinSet())].pieces;
    for (size_t i = 0; i < pieces.size() && i < 7; ++i)
        nextHalf = std::max(nextHalf, pieces[i].size * 0.5f);
    // Leaves the waiting piece 8 units clear of the canvas edge. With a half canvas of 540, an
    // offset of 150 and a half piece of 60, the cat may go 322 to the left. The right side has no
    // bubble, so it keeps the plain limit.
    const float leftLimit =
        std::min(limit, Canvas::kReferenceWidth * 0.5f - GameLayout::kNextSlotOffset - nextHalf - 8.0f);

    // --- managers (outside the canvas)
    GameObject* managers = GameObject::Create("GameManagers");
    ModeCoreControll* controller = managers->AddComponent<ModeCoreControll>();
    UIGameManager* uiManager = managers->AddComponent<UIGameManager>();
    managers->AddComponent<GameSceneStarter>();
    managers->AddComponent<GameSummaryRecorder>();
    SystemSave* boardSave = managers->AddComponent<SystemSave>();
    {
        // A stored piece must stand inside the jar in play (world units, with a little slack).
        const float slack = 0.5f;
        boardSave->boundsMin = Vec2{-jar.halfWidth / unit - slack, jar.floorY / unit - slack};
        // The upper bound is the top of the screen and not the rim, because pieces may be piled
        // above the rim in a valid game.
        boardSave->boundsMax =
            Vec2{jar.halfWidth / unit + slack, Canvas::kReferenceHeight * 0.5f / unit + slack};
    }
    if (app && app->GetOptions().autoplay) managers->AddComponent<AutoPlayer>();
    // The second bot joins in Challenge only. There may be no current app, so it is tested before
    // its options are read.
    if (app && app->GetOptions().autoplay && config->modeCurr == ModePlay::Challenge)
    {
        ChallengeBot* bot = managers->AddComponent<ChallengeBot>();
        bot->stopAfterClears = app->GetOptions().stopAfterClears;
        bot->quitWhenLost = app->GetOptions().headless;
    }

    GameObject* emojiManagerObject = GameObject::Create("EmojiManager", managers);
    GameObject* templates = GameObject::Create("EmojiTemplates", emojiManagerObject);
    // The parent is inactive, so templates placed under it do not run or show.
    templates->SetActive(false);
    RateSpawn* rateSpawn = emojiManagerObject->AddComponent<RateSpawn>();
    rateSpawn->rate = design.spawnRows;
    EmojiManager* emojiManager = emojiManagerObject->AddComponent<EmojiManager>();
    emojiManager->rateSpawn = rateSpawn;
    // Adds a preview per skin set in the design data's order, so the equipped set's number can be
    // used as an index into this list too.
    for (const SkinSetData& set : design.skins)
    {
        IconPreviewHome preview;
        for (const PieceData& piece : set.pieces)
            preview.spritePreview.push_back(Sprite::Emoji(piece.glyph));
        emojiManager->listIconSkin.push_back(std::move(preview));
    }

    // --- the screen
    Canvas* canvas = ui::CreateCanvas("Canvas", 0);
    GameObject* root = canvas->Owner();
    root->AddComponent<BannerAdsLoader>(); // the banner shows while this screen does
    // Without a saved choice the first background is used. The loaded pictures come first; the
    // drawn gradient stands in when there are none.
    int bgIndex = Saves().Load<int>(UltillityString::BGEquiped, 0);
    Decor("GameBG", root, Stretch(),
          config->spritesBG.empty() ? BackgroundSprite(bgIndex) : config->SpriteBG(bgIndex));

    RectTransform* coreRoot = ui::CreateRect("GameCore", root, Stretch());
    RectTransform* challengeRoot = ui::CreateRect("GameChallenge", root, Stretch());
    // Starts hidden in both modes. The controller receives both roots further down and can switch
    // between them.
    challengeRoot->Owner()->SetActive(false);
    // Challenge plays in two jars inside a scrolling container; the cat and the pieces go in it,
    // the overflow line stays on the screen at the Core height.
    const bool challenge = config->modeCurr == ModePlay::Challenge;
    // The cat and pieces go under playRoot and the overflow line under lineRoot. In Core both are
    // the same object; in Challenge the first scrolls and the second stays still.
    GameObject* playRoot = coreRoot->Owner();
    GameObject* lineRoot = coreRoot->Owner();
    ChallengeScenery scenery;
    if (challenge)
    {
        scenery = BuildChallengeScenery(challengeRoot->Owner(), jar, physics, kLayerEmoji);
        playRoot = scenery.container;
        lineRoot = challengeRoot->Owner();
        // The Challenge scenery brings its own backgrounds, so the shared one is switched off.
        if (GameObject* bg = root->FindChild("GameBG")) bg->SetActive(false);
    }
    else
        BuildJar(coreRoot->Owner(), jar, physics);
    BarCheckGame* bar = BuildOverflowLine(lineRoot, lineY, jar.halfWidth, physics.timeCheck);
    RectTransform* contain =
        ui::CreateRect("containEmoji", playRoot, Centered(Vec2{}, Vec2{1080.0f, 1920.0f}));
    // The left limit is passed as a negative x because rangeLeft is placed at that position.
    CatController* cat = BuildCat(playRoot, readyY, Vec2{-leftLimit, limit});
    // Has to wait for the cat, which goes inside the container the scenery made. In Core the mode
    // is null and this is skipped.
    if (scenery.mode) WireChallengeCat(*scenery.mode, cat->rect());
    cat->containEmoji = contain->Owner();
    cat->challengeMode = challengeRoot->Owner();
    cat->canvasMain = canvas->Owner()->Rect();
    cat->lineRed = bar->Owner()->Rect();
    BuildBoosters(lineRoot, playRoot, *cat, jar.floorY, jar.halfWidth, physics, LayerBit(kLayerEmoji));

    Canvas* effects = ui::CreateCanvas("EmojiFinishs", 6, root);
    EmojiFinish* finish = BuildFinishTemplate(effects->Owner());
    // One above the bursts at 6, so score texts stay readable over the particles.
    Canvas* texts = ui::CreateCanvas("TextPooling", 7, root);
    TextPooling* pool = texts->Owner()->AddComponent<TextPooling>();
    pool->txtPrefab = BuildTextTemplate(texts->Owner());

    controller->uIManager = uiManager;
    controller->barCheckGame = bar;
    controller->gameCore = coreRoot->Owner();
    controller->gameChallenge = challengeRoot->Owner();
    controller->listEmojiFinishs = {finish};
    controller->cointainEmojiFinish = effects->Owner();

#ifdef CATJAR_HAS_PANEL_BUILDER
    BuildGamePanel(root);
#endif
    // The search includes inactive objects, so a panel that was built hidden is still found.
    if (GamePanel* panel = root->GetComponentInChildren<GamePanel>(true))
    {
        uiManager->gamePanel = panel->Owner();
        // The settings button is the game screen's pause: the first game hides it.
        if (panel->btnSetting) controller->pause = panel->btnSetting->Owner();
    }
    // Follows the search above, so the manager passed in already knows its game panel.
    popupui::BuildGamePopups(root, *uiManager);
    if (GamePanel* panel = root->GetComponentInChildren<GamePanel>(true))
        panel->popupGiveSkin = BuildPopupGiveSkin(root);
    // Takes the panel's pointer as it is now, so this call must stay below the line that sets it.
    BuildGameHelpers(root, uiManager->gamePanel.Get());
    if (scenery.mode) challengeui::BuildChallengePopups(root, *uiManager, scenery.mode);
    // The same height BuildCat gives the cat, readyY + 50; the two have to change together.
    BuildTutorial(root, readyY + 50.0f);
    uiManager->panelRating = BuildRatePopup(root);
    BuildPanelRating(root); // no screen opens it: the dropper asks the prompt above
}

SpriteRef BackgroundSpriteFor(int index)
{
    return BackgroundSprite(index);
}

namespace
{
// Game time to the millisecond: a replay that held the game where the recording did not ends on
// other game seconds even when the board came to rest the same way.
std::string GameSecondsText()
{
    char text[32];
    // Limited to the buffer's size, so a very long number is cut short and doesn't overrun it. A
    // time of 12.3456 is written as 12.346.
    std::snprintf(text, sizeof text, "%.3f", Time::GameTime());
    return text;
}
} // namespace

// Writes the summary as a single JSON object. Before any board has been taken the hash is an empty
// string, and without an app the wall time is 0. The challenge part brings its own leading comma,
// so it can be left out without breaking the text.
std::string GameSummaryJson()
{
    App* app = App::Current();
    return Str("{\"score\":", g_summary.score, ",\"merges\":", g_summary.merges,
               ",\"highestLevel\":", g_summary.highestLevel, ",\"piecesInPlay\":", g_summary.piecesInPlay,
               ",\"drops\":", g_summary.drops, ",\"gameOver\":", g_summary.gameOver ? "true" : "false",
               ",\"games\":", PopupComplete::GamesClosed(), ",\"coins\":", PopupComplete::CoinsWon(),
               ",\"boardHash\":\"",
               (g_summary.boardTaken ? BoardHashText(HashBoard(g_summary.board)) : std::string()), "\"",
               ",\"frames\":", Time::FrameCount(), ",\"gameSeconds\":", GameSecondsText(),
               ",\"wallSeconds\":", app ? app->WallSeconds() : 0.0,
               ChallengeRecord::Get().active ? "," + ChallengeRecord::Get().Json() : std::string(), "}");
}

void SetSummaryBoardHash(bool everyFrame)
{
    g_hashEachFrame = everyFrame;
    // Drops the board already taken, so the summary doesn't report the hash of some earlier frame
    // as if it were the last.
    if (!everyFrame) g_summary.boardTaken = false;
}

void RegisterGameScene(App& app)
{
    // Clears what an earlier run in the same process may have left, so the totals count this run
    // alone.
    g_summary = Summary{};
    g_hashEachFrame = true;
    PopupComplete::ResetRunCounts();
    ChallengeRecord::Get().Reset();
    Engine& engine = app.GetEngine();
    CreateRunObjects(app);
    // Zero or less means no level was asked for, and the mode is left as it was.
    if (int level = app.GetOptions().challengeLevel; level > 0)
    {
        // As the level list's Play does: the mode and level are set, then the game scene loads.
        GlobalConfig* config = GlobalConfig::Ins();
        if (level > LadderSize())
        {
            LogError(
                Str("--challenge ", level, ": the ladder has ", LadderSize(), " levels; playing the last"));
            level = LadderSize();
        }
        config->modeCurr = ModePlay::Challenge;
        // The option counts levels from 1 and the config from 0. Asking for 3 stores 2; asking for
        // 99 on a ladder of 40 is first lowered to 40 and stores 39.
        config->lvlChallengeCurr = level - 1;
        // A start scene given in the options wins; the game scene is chosen when none was set.
        if (app.GetOptions().startScene < 0) app.SetStartScene(kSceneGame);
    }
    // Registering stores the builder for later, so the mode and level set above are in place when
    // it runs.
    engine.RegisterScene(kSceneGame, "Game", BuildGameScene);
    // The report is text made when the app exits, from the last recorded frame, and is added for
    // headless runs only.
    if (app.GetOptions().headless) app.AddExitReport([] { return GameSummaryJson(); });
}

} // namespace scenes
