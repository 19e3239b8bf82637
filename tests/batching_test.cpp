// Draw calls grouped by texture: a frame is the same, byte for byte, as one drawn call by call in
// paint order, on the software renderer and on an accelerated one (SDL's offscreen video driver
// gives OpenGL without a display; skipped where it cannot).
#include "core/CatController.h"
#include "core/ModeCoreControll.h"
#include "core/UIGameManager.h"
#include "platform/anim/ParticleEffect.h"
#include "platform/app/App.h"
#include "platform/core/Engine.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/render/RenderSystem.h"
#include "platform/store/Stores.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"
#include "scenes/GameScene.h"
#include "state/GameEnums.h"
#include "state/UltillityString.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

using namespace platform;

namespace
{

// SDL_VIDEODRIVER set for the life of a run and put back after it.
struct VideoDriver
{
    explicit VideoDriver(const char* name)
    {
        if (const char* previous = std::getenv("SDL_VIDEODRIVER")) saved = previous;
        setenv("SDL_VIDEODRIVER", name, 1);
    }
    ~VideoDriver()
    {
        if (saved)
            setenv("SDL_VIDEODRIVER", saved->c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");
    }
    std::optional<std::string> saved;
};

enum class Renderer
{
    Software,    // headless, onto a surface
    Accelerated, // a window on the offscreen video driver
};

test::HarnessConfig Config(Renderer renderer, bool game)
{
    test::HarnessConfig c;
    c.game = game;
    if (renderer == Renderer::Software)
        c.args = {"--renderer", "software"};
    else
        c.window = true;
    return c;
}

RectTransform* Place(GameObject* o, Vec2 size, Vec2 pos, float degrees = 0.0f)
{
    auto* rect = o->Rect() ? o->Rect() : o->AddComponent<RectTransform>();
    rect->SetSize(size);
    rect->SetAnchoredPosition(pos);
    if (degrees != 0.0f) o->SetRotationZ(degrees);
    return rect;
}

Image* Picture(GameObject* parent, Vec2 pos, Vec2 size, SpriteRef sprite, Color color = Color::White(),
               float degrees = 0.0f)
{
    GameObject* o = GameObject::Create("image", parent);
    Place(o, size, pos, degrees);
    auto* image = o->AddComponent<Image>();
    image->SetSprite(std::move(sprite));
    image->SetColor(color);
    return image;
}

// A pile as the jar shows one: rows of discs of two kinds, each with a shine and a number, close
// enough that neighbours overlap in places and keep clear in others, some turned; a backdrop, a
// panel, a see-through band across them, a clipped row and a few sparks on top.
void BuildPile()
{
    GameObject* canvas = GameObject::Create("canvas");
    canvas->AddComponent<Canvas>();
    Picture(canvas, {0, 0}, {1080, 1920},
            Sprite::VerticalGradient(Color::Hex(0x203060), Color::Hex(0x80A0C0)));
    Picture(canvas, {0, -200}, {980, 1300}, Sprite::RoundedRect(Color{1, 1, 1, 0.35f}, 40.0f));
    const SpriteRef discs[] = {Sprite::Circle(Color::Hex(0xE04040), Color::Hex(0x802020), 4.0f),
                               Sprite::Circle(Color::Hex(0x40A0E0))};
    const SpriteRef shine = Sprite::Circle(Color{1, 1, 1, 0.6f});
    for (int i = 0; i < 48; ++i)
    {
        const int row = i / 8, col = i % 8;
        const float size = i % 2 ? 104.0f : 90.0f;
        // Rows 98 apart: the larger discs overlap their neighbours above and below, the smaller keep
        // clear, as do neighbours in a row unless turned.
        const Vec2 at{-378.0f + 108.0f * static_cast<float>(col) + static_cast<float>(row % 2) * 6.0f,
                      -700.0f + 98.0f * static_cast<float>(row)};
        GameObject* piece = GameObject::Create("piece", canvas);
        Place(piece, {size, size}, at, i % 3 == 0 ? 17.0f * static_cast<float>(i % 7) : 0.0f);
        piece->AddComponent<Image>()->SetSprite(discs[i % 2]);
        Picture(piece, {-size * 0.2f, size * 0.2f}, {size * 0.3f, size * 0.3f}, shine);
        GameObject* label = GameObject::Create("number", piece);
        Place(label, {size, size * 0.6f}, {0, 0});
        auto* text = label->AddComponent<Text>();
        text->SetText(std::to_string(2 << (i % 5)));
        text->SetFontSize(36.0f);
    }
    Picture(canvas, {0, -400}, {1000, 60}, Sprite::RoundedRect(Color{0, 0, 0, 0.3f}, 0.0f));
    // A disc over the tip of a turned square, and one of its kind before them: only the square's
    // turned box keeps the second disc from going under it.
    Picture(canvas, {-400, 800}, {60, 60}, discs[1]);
    Picture(canvas, {0, 800}, {100, 100}, Sprite::RoundedRect(Color::White(), 0.0f), Color::White(), 45.0f);
    Picture(canvas, {88, 800}, {60, 60}, discs[1]);
    // The same with a turned disc, whose turned box is its own: a disc over its rim must stay over it.
    Picture(canvas, {-400, 650}, {60, 60}, discs[0]);
    Picture(canvas, {0, 650}, {100, 100}, Sprite::Circle(Color::Hex(0x40E080)), Color::White(), 30.0f);
    Picture(canvas, {77, 650}, {60, 60}, discs[0]);
    GameObject* window = GameObject::Create("window", canvas);
    Place(window, {500, 120}, {0, 500});
    window->AddComponent<RectMask2D>();
    for (int i = 0; i < 8; ++i)
        Picture(window, {-330.0f + 95.0f * static_cast<float>(i), 0}, {90, 90}, discs[i % 2]);
    GameObject* sparks = GameObject::Create("sparks", canvas);
    sparks->SetPosition({0.5f, -1.0f, 0});
    auto* fx = sparks->AddComponent<ParticleEffect>();
    fx->playOnAwake = false;
    fx->shape = EmitShape::Point;
    fx->startSpeed = 0.0f;
    fx->startLifetime = 10.0f;
    fx->startSize = 0.4f;
    fx->sprite = shine;
    fx->Emit(4);
}

// The game's own jar: pieces of the first levels dropped in rows, the result popup over them.
void BuildGame(test::Harness& h)
{
    Saves().Save<bool>(UltillityString::TutDone, true);
    h.Engine().LoadSceneNow(kSceneGame);
    h.RunFrames(2);
    CatController* cat = Singleton<CatController>::Find();
    ModeCoreControll* game = Singleton<ModeCoreControll>::Find();
    ASSERT_NE(cat, nullptr);
    ASSERT_NE(game, nullptr);
    game->isGameComplete = true;
    const float floor = scenes::GameLayout::kJarFloorY / kCanvasUnitsPerWorldUnit;
    for (int i = 0; i < 40; ++i)
        cat->SpawnEmojiSaved(i % 3,
                             Vec3{-3.9f + 1.1f * static_cast<float>(i % 8),
                                  floor + 0.8f + 1.15f * static_cast<float>(i / 8), 0.0f},
                             true);
    h.RunFrames(30);
    if (UIGameManager* ui = game->uIManager.Get(); ui && ui->popupComplete)
        ui->popupComplete->SetActive(true);
    h.RunFrames(40);
}

} // namespace

TEST(Batching, FramesAreTheSameGroupedAndCallByCall)
{
    struct Case
    {
        const char* name;
        Renderer renderer;
        bool game;
    };
    const Case cases[] = {
        {"a pile, software", Renderer::Software, false},
        {"a pile, accelerated", Renderer::Accelerated, false},
        {"the game's jar and result popup, software", Renderer::Software, true},
        {"the game's jar and result popup, accelerated", Renderer::Accelerated, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VideoDriver driver(c.renderer == Renderer::Accelerated ? "offscreen" : "dummy");
        test::Harness h(Config(c.renderer, c.game));
        RenderSystem* render = h.Engine().GetSystem<RenderSystem>();
        ASSERT_NE(render, nullptr);
        if (c.renderer == Renderer::Accelerated && !render->Accelerated())
        {
            std::cout << "[ SKIPPED  ] " << c.name << ": no accelerated renderer on SDL's offscreen driver\n";
            continue;
        }
        if (c.game)
            BuildGame(h);
        else
        {
            BuildPile();
            h.RunFrames(2);
        }
        // A window draws at its own scale: the first full-size frame may build textures of other sizes.
        render->CaptureFrame();
        render->SetBatching(false);
        const FrameCapture inOrder = render->CaptureFrame();
        const RenderStats one = render->Stats();
        render->SetBatching(true);
        const FrameCapture grouped = render->CaptureFrame();
        const RenderStats batched = render->Stats();
        ASSERT_FALSE(inOrder.Empty());
        EXPECT_EQ(batched.calls, one.calls);
        EXPECT_LT(batched.runs * 3, one.runs * 2)
            << batched.runs << " runs grouped, " << one.runs << " call by call";
        ASSERT_EQ(grouped.rgba.size(), inOrder.rgba.size());
        size_t differ = 0, first = grouped.rgba.size();
        for (size_t i = 0; i < grouped.rgba.size(); ++i)
            if (grouped.rgba[i] != inOrder.rgba[i])
            {
                ++differ;
                first = std::min(first, i);
            }
        EXPECT_EQ(differ, 0u) << "first at pixel (" << first / 4 % 1080 << ", " << first / 4 / 1080 << ")";
    }
}
