/*
 * Turns the designer data into the skin catalogue and into idle piece templates.
 * BuildSkinCatalogue runs first and gives each set its names and pictures; EnsurePiecePrefabs then
 * fills the template fields of one set, going through BuildPiece for each level that still lacks
 * one. Set and level numbers are plain indexes into DesignData and into the catalogue, so both
 * must keep the same order. BuildPiece assembles physics, pictures, effects and save component on
 * one root object, then hands their pointers to EmojiControl and PieceLook.
 */
#include "scenes/PiecePrefabs.h"

#include "core/DesignData.h"
#include "core/EmojiControl.h"
#include "core/SystemSave.h"
#include "platform/anim/ParticleEffect.h"
#include "platform/core/Engine.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "shop/DataSkinInfo.h"
#include "ui/PieceLook.h"

#include <string>

using namespace platform;

namespace scenes
{

namespace
{
// The child follows its parent's size, less the inset on each side: an inset of 10 gives a size
// delta of -20, so the child is 20 units narrower and lower than the parent. Callers that want
// only a part of the parent replace the anchors afterwards.
GameObject* StretchChild(GameObject* parent, const std::string& name, float inset)
{
    GameObject* o = GameObject::Create(name, parent);
    RectTransform* r = o->AddComponent<RectTransform>();
    r->SetAnchors(Vec2{0.0f, 0.0f}, Vec2{1.0f, 1.0f});
    r->SetSizeDelta(Vec2{-2.0f * inset, -2.0f * inset});
    r->SetAnchoredPosition(Vec2{});
    return o;
}

Color Lighter(Color c, float t)
{
    return Color::Lerp(c, Color::White(), t);
}
Color Darker(Color c, float t)
{
    return Color::Lerp(c, Color::Black(), t);
}

// Effects are world-space bursts of small sprites; sizes and speeds in world units.
ParticleEffect* AddEffect(GameObject* parent, const std::string& name, SpriteRef sprite, int count,
                          float size, float speed, float lifetime, bool looping)
{
    GameObject* o = GameObject::Create(name, parent);
    ParticleEffect* e = o->AddComponent<ParticleEffect>();
    // Nothing is emitted until some code plays the effect, so a piece can become active without
    // setting off its bursts.
    e->playOnAwake = false;
    e->looping = looping;
    e->duration = looping ? 1.0f : 0.3f;
    e->shape = EmitShape::Circle;
    e->shapeRadius = 0.2f;
    e->startLifetime = FloatRange{lifetime * 0.7f, lifetime};
    e->startSpeed = FloatRange{speed * 0.5f, speed};
    e->startSize = FloatRange{size * 0.7f, size};
    e->startRotation = FloatRange{-30.0f, 30.0f};
    e->angularVelocity = FloatRange{-90.0f, 90.0f};
    e->drag = 1.5f;
    // The count has two meanings: sprites per second for a looping effect, sprites at once for a
    // burst. EffTarget loops with 8 per second living 0.35 to 0.5 seconds, so about three or four
    // are in view at a time.
    e->rateOverTime = looping ? static_cast<float>(count) : 0.0f;
    if (!looping) e->bursts = {ParticleBurst{0.0f, count}};
    // Opaque for the first 70 percent of its life, then fading out: a sprite that lives 0.6
    // seconds starts to fade at 0.42.
    e->colorOverLife = {ColorKey{0.0f, Color::White()}, ColorKey{0.7f, Color::White()},
                        ColorKey{1.0f, Color{1, 1, 1, 0}}};
    e->sizeOverLife = {SizeKey{0.0f, 0.6f}, SizeKey{0.3f, 1.0f}, SizeKey{1.0f, 0.4f}};
    e->sprite = std::move(sprite);
    // Higher than the order 2 that BuildPiece gives the piece's own canvas.
    e->sortingOrder = 4;
    return e;
}

// Used for the skin's disc and for the colour-blind one, so the two differ in hue but share the
// same shading and rim.
SpriteRef DiscSprite(Color c)
{
    return Sprite::Circle(Lighter(c, 0.15f), Darker(c, 0.25f), 5.0f);
}

// The level indexes the set's pieces and the physics table without a check; EnsurePiecePrefabs
// keeps it between 0 and kLevelCount - 1.
GameObject* BuildPiece(const SkinSetData& set, TYPEEMOJI setType, int level)
{
    const PieceData& data = set.pieces[static_cast<size_t>(level)];
    const PhysicsData& physics = DesignData::Get().physics;
    const PhysicsPieceData& tuning = physics.pieces[static_cast<size_t>(level)];
    Scene& prefabs = Engine::Current().PrefabScene();

    GameObject* root = GameObject::CreateIn(prefabs, std::string("Emoji ") + set.name + " " +
                                                         LevelName(static_cast<TYPEEINMOJI>(level)));
    // Copies start inactive: the catalogue holds them idle and the pool activates them placed.
    root->SetActive(false);
    root->tag = "Emoji";
    root->layer = kLayerEmoji;
    RectTransform* rect = root->AddComponent<RectTransform>();
    // This one size drives the rest: the disc and glyph are anchored to the rectangle and the
    // collider is fitted to it.
    rect->SetSizeDelta(Vec2{data.size, data.size});
    Canvas* canvas = root->AddComponent<Canvas>();
    canvas->SetOverrideSorting(true);
    canvas->SetSortingOrder(2);

    Rigidbody2D* body = root->AddComponent<Rigidbody2D>();
    body->SetMass(tuning.mass);
    body->SetLinearDamping(tuning.linearDamping);
    body->SetAngularDamping(tuning.angularDamping);
    body->SetBullet(false); // a dropped piece is a bullet until it first touches something
    CircleCollider2D* collider = root->AddComponent<CircleCollider2D>();
    collider->SetFitRect(true);
    collider->SetMaterial(PhysicsMaterial2D{tuning.friction, tuning.bounce});
    // A copy collides with nothing until its collider is switched on.
    collider->SetEnabled(false);

    // The disc: a soft rim under a tinted face, the glyph on top. None of it takes taps, so a
    // finger over a piece still aims the cat.
    GameObject* disc = StretchChild(root, "Disc", 0.0f);
    Image* discImage = disc->AddComponent<Image>();
    discImage->SetSprite(DiscSprite(data.color));
    discImage->SetRaycastTarget(false);
    GameObject* shine = StretchChild(disc, "Shine", 0.0f);
    RectTransform* shineRect = shine->Rect();
    // A highlight in the upper left, 26 percent of the disc each way: 52 by 52 units on a disc of
    // 200.
    shineRect->SetAnchors(Vec2{0.22f, 0.58f}, Vec2{0.48f, 0.84f});
    shineRect->SetSizeDelta(Vec2{});
    Image* shineImage = shine->AddComponent<Image>();
    shineImage->SetSprite(Sprite::Circle(Color{1, 1, 1, 0.35f}));
    shineImage->SetRaycastTarget(false);

    GameObject* glyph = StretchChild(root, "Glyph", 0.0f);
    // Leaves a margin of 14 percent on each side, so the glyph spans 72 percent of the disc: 144
    // units of 200.
    glyph->Rect()->SetAnchors(Vec2{0.14f, 0.14f}, Vec2{0.86f, 0.86f});
    glyph->Rect()->SetSizeDelta(Vec2{});
    Image* glyphImage = glyph->AddComponent<Image>();
    glyphImage->SetSprite(Sprite::Emoji(data.glyph, 160.0f));
    glyphImage->SetPreserveAspect(true);
    glyphImage->SetRaycastTarget(false);

    // Built on every piece, shown when the player asks for level numbers (PieceLook).
    GameObject* number = StretchChild(root, "Level", 0.0f);
    {
        number->Rect()->SetAnchors(Vec2{0.55f, 0.0f}, Vec2{1.0f, 0.4f});
        number->Rect()->SetSizeDelta(Vec2{});
        Text* text = number->AddComponent<Text>();
        // Levels count from 0 in code and from 1 on screen.
        text->SetText(std::to_string(level + 1));
        // 22 percent of the piece's size, but at least 24 so that small pieces stay readable: a
        // size of 200 gives 44, a size of 100 would give 22 and gets 24.
        text->SetFontSize(std::max(24.0f, data.size * 0.22f));
        text->SetStyle(FontStyle::Bold);
        text->SetColor(Color::White());
        text->SetOutline(Color{0.15f, 0.1f, 0.2f, 1.0f}, 3.0f);
    }
    number->SetActive(false);
    PieceLook* look = root->AddComponent<PieceLook>();
    look->disc = discImage;
    look->number = number;
    look->skinDisc = discImage->GetSprite();
    // Chosen by level alone, so the same level has the same palette colour in each skin set.
    look->paletteDisc = DiscSprite(DesignData::Get().colourBlindPalette[static_cast<size_t>(level)]);

    // Bigger pieces throw their sprites faster: EffAppear's top speed is 4.5 for a piece one world
    // unit across and 7.5 for one of two.
    float burst = data.size / kCanvasUnitsPerWorldUnit; // world units across
    EmojiControl* piece = root->AddComponent<EmojiControl>();
    piece->effAppear =
        AddEffect(root, "EffAppear", Sprite::Emoji("✨"), 14, 0.32f, 3.0f * burst + 1.5f, 0.6f, false);
    piece->effEmoji = AddEffect(root, "EffEmoji", Sprite::Emoji("✨"), 6, 0.22f, 1.5f, 0.45f, false);
    piece->effTarget = AddEffect(root, "EffTarget", Sprite::Circle(Color{1.0f, 0.25f, 0.25f, 0.8f}), 8, 0.18f,
                                 0.8f, 0.5f, true);
    piece->effBeatenLaser =
        AddEffect(root, "EffBeatenLaser", Sprite::Emoji("💥"), 10, 0.45f, 2.0f * burst + 1.0f, 0.6f, false);
    piece->rb = body;
    piece->collLast = collider;
    piece->rect = rect;
    piece->canvas = canvas;
    piece->sizeEmoji = Vec2{data.size, data.size};
    piece->type = TypeEmoji{setType, static_cast<TYPEEINMOJI>(level)};
    piece->scoreEmoji = data.scoreEmoji;
    piece->coinEmoji = data.coinEmoji;
    piece->soundType = data.soundType;
    ElementSave* save = root->AddComponent<ElementSave>();
    // The piece and its save component point at each other, so both links must be set together.
    save->emojiControl = piece;
    piece->save = save;
    return root;
}
} // namespace

std::shared_ptr<DataSkinInfo> BuildSkinCatalogue()
{
    const DesignData& design = DesignData::Get();
    auto catalogue = std::make_shared<DataSkinInfo>();
    // The position in skinList equals the TYPEEMOJI value; EnsurePiecePrefabs finds a set by that
    // number.
    for (int s = 0; s < kSkinSetCount; ++s)
    {
        const SkinSetData& set = design.skins[static_cast<size_t>(s)];
        Skin skin;
        skin.NameSkin = set.displayName;
        skin.TypeEmoji = static_cast<TYPEEMOJI>(s);
        for (const PieceData& piece : set.pieces)
            skin.emojiIn.push_back(ISkin{Sprite::Emoji(piece.glyph), piece.nameInEmoji, {}});
        catalogue->skinList.push_back(std::move(skin));
    }
    return catalogue;
}

// A set number outside the catalogue is ignored without a message, and the set then simply has no
// templates.
void EnsurePiecePrefabs(DataSkinInfo& catalogue, TYPEEMOJI set)
{
    int s = static_cast<int>(set);
    if (s < 0 || s >= static_cast<int>(catalogue.skinList.size())) return;
    Skin& skin = catalogue.skinList[static_cast<size_t>(s)];
    const SkinSetData& data = DesignData::Get().skins[static_cast<size_t>(s)];
    // Stops at the shorter of the level count and the set's own list, so a short list is not
    // overrun.
    for (int level = 0; level < kLevelCount && level < static_cast<int>(skin.emojiIn.size()); ++level)
    {
        ISkin& entry = skin.emojiIn[static_cast<size_t>(level)];
        // Makes repeated calls cheap and keeps the templates already handed out.
        if (entry.emojiPrefab) continue;
        GameObject* root = BuildPiece(data, set, level);
        entry.emojiPrefab = root->GetComponent<EmojiControl>();
    }
}

} // namespace scenes
