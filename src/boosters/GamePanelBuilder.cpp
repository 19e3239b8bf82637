/*
 * Creates the panel's widgets in code and stores them in the GamePanel's handles, which that class
 * later fills, lights and hides. The top card comes first, then the chain of level icons, then the
 * booster row. Small helpers make the repeated parts: round buttons, booster buttons with their
 * covers, and one-shot sparkles. Widgets that depend on mode or progress are built switched off,
 * and GamePanel turns them on.
 */
#include "boosters/GamePanelBuilder.h"
#include "ads/MrecBannerController.h"

#include "boosters/GamePanel.h"
#include "core/EmojiTypes.h"
#include "platform/anim/ParticleEffect.h"
#include "platform/object/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiBuild.h"

using namespace platform;
using namespace platform::ui;

namespace
{
// The panel's palette: a warm cream card on any background, dark text.
constexpr Color kCard = Color::Hex(0xFFF8EEE6, true);
constexpr Color kCardBorder = Color::Hex(0xE2B78A);
// Serves both as text colour and as fill of the score pill.
constexpr Color kInk = Color::Hex(0x5A3A22);
constexpr Color kButton = Color::Hex(0xFFD27A);
constexpr Color kButtonBorder = Color::Hex(0xC98A2E);
// Multiplies into the sprite until GamePanel sets the icon to white.
constexpr Color kIconDim = Color{0.25f, 0.25f, 0.3f, 0.45f};

Button* RoundButton(const char* name, GameObject* parent, const RectDef& def, const char* glyph,
                    float glyphSize)
{
    // The icon inside ignores raycasts so that a tap on the glyph still reaches the button. Pass a
    // square rectangle, or the circle is stretched.
    Button* button = CreateButton(name, parent, def, Sprite::Circle(kButton, kButtonBorder, 6.0f));
    CreateImage("Icon", button->Owner(), Centered({0, 0}, {glyphSize, glyphSize}),
                Sprite::Emoji(glyph, glyphSize))
        ->SetRaycastTarget(false);
    return button;
}

// A booster button with its cover: the cover sits over the button and takes its taps while the
// booster cannot be used.
Button* BoosterButton(const char* name, GameObject* parent, Vec2 pos, const char* glyph, const char* label,
                      Handle<GameObject>* cover, Handle<Text>* amount, Handle<Text>* amountHide)
{
    // Across the 300 units of width the icon takes 24 to 120 and the label 134 to 284, so a longer
    // word or larger font soon runs into the icon.
    Button* button = CreateButton(name, parent, Centered(pos, {300, 110}),
                                  Sprite::RoundedRect(kButton, 50, kButtonBorder, 6.0f));
    CreateImage("Icon", button->Owner(), Anchored({0, 0.5f}, {24, 0}, {96, 96}, {0, 0.5f}),
                Sprite::Emoji(glyph, 96))
        ->SetRaycastTarget(false);
    Text* text = CreateText("Label", button->Owner(), Anchored({1, 0.5f}, {-16, 0}, {150, 100}, {1, 0.5f}),
                            label, 40, kInk, TextAlign::Center);
    text->SetStyle(FontStyle::Bold);
    // Starts empty and hidden. The out pointers are written without a check, so cover, amount and
    // amountHide must all be valid.
    Text* count = CreateText("Amount", button->Owner(), Anchored({1, 1}, {0, 0}, {60, 60}), "", 32, kInk);
    count->Owner()->SetActive(false);
    *amount = count;

    // Same position and size as the button, so no edge of it is left to tap. The lock spans 40 to
    // 104 and shares its centre, 72, with the icon below.
    Image* coverImage = CreateImage(std::string(name) + "Hide", parent, Centered(pos, {300, 110}),
                                    Sprite::RoundedRect(Color{0.2f, 0.2f, 0.25f, 0.6f}, 50));
    // Over the icon, so the label stays readable.
    CreateImage("Lock", coverImage->Owner(), Anchored({0, 0.5f}, {40, 0}, {64, 64}, {0, 0.5f}),
                Sprite::Emoji("🔒", 64))
        ->SetRaycastTarget(false);
    Text* hideCount =
        CreateText("Amount", coverImage->Owner(), Anchored({1, 1}, {0, 0}, {60, 60}), "", 32, Color::White());
    hideCount->Owner()->SetActive(false);
    *amountHide = hideCount;
    *cover = coverImage->Owner();
    return button;
}

// Adds an effect that stays silent until Play is called, then throws one burst.
ParticleEffect* Sparkle(GameObject* o, int count, float size, Color color)
{
    auto* fx = o->AddComponent<ParticleEffect>();
    fx->playOnAwake = false;
    fx->duration = 0.5f;
    // No steady stream: the particles all come from the burst at time zero.
    fx->rateOverTime = 0.0f;
    fx->bursts.push_back(ParticleBurst{0.0f, count});
    fx->shape = EmitShape::Circle;
    fx->shapeRadius = 0.1f;
    fx->startLifetime = FloatRange{0.4f, 0.8f};
    fx->startSpeed = FloatRange{1.0f, 3.0f};
    // Sizes vary from 60 percent up to the given size, so 0.45 gives 0.27 to 0.45.
    fx->startSize = FloatRange{size * 0.6f, size};
    fx->startColor = ColorRange{color};
    fx->sprite = Sprite::Emoji("✨", 64);
    fx->sortingOrder = 20;
    // Keeps the sparkle moving while the time scale is zero.
    fx->useUnscaledTime = true;
    return fx;
}
} // namespace

// canvasRoot must not be null; it is used without a check.
GamePanel* BuildGamePanel(GameObject* canvasRoot)
{
    Canvas* canvas = CreateCanvas("GamePanel", 10, canvasRoot);
    GameObject* root = canvas->Owner();
    // The handles are filled in further down, so the panel is not complete until this function
    // returns.
    GamePanel* panel = root->AddComponent<GamePanel>();

    // The background belongs to the scene and is found by name, not built here. Without it gameBG
    // stays empty and GamePanel leaves the background alone.
    if (GameObject* bg = canvasRoot->FindChild("GameBG")) panel->gameBG = bg->GetComponent<Image>();

    // --- top card: buttons left and right, score (or level) in the middle
    Image* card = CreateImage("TopCard", root, Anchored({0.5f, 1}, {0, -10}, {1040, 200}),
                              Sprite::RoundedRect(kCard, 40, kCardBorder, 5.0f));
    card->SetRaycastTarget(false);
    GameObject* top = card->Owner();
    // Settings spans 24 to 144 from the left edge and help 160 to 260, which leaves a gap of 16.
    panel->btnSetting =
        RoundButton("btnSetting", top, Anchored({0, 0.5f}, {24, 0}, {120, 120}, {0, 0.5f}), "⚙", 76);
    panel->btnDoc = RoundButton("btnDoc", top, Anchored({0, 0.5f}, {160, 0}, {100, 100}, {0, 0.5f}), "❓", 60);
    panel->btnRanking =
        RoundButton("btnRanking", top, Anchored({1, 0.5f}, {-24, 0}, {120, 120}, {1, 0.5f}), "🏆", 76);

    // The count-up ends on white (green while counting): the number sits on a dark pill.
    RectTransform* score = CreateRect("goScore", top, Centered({0, 0}, {480, 170}));
    CreateImage("Pill", score, Centered({0, -18}, {340, 112}), Sprite::RoundedRect(kInk, 56))
        ->SetRaycastTarget(false);
    CreateText("Caption", score, Anchored({0.5f, 1}, {0, 4}, {400, 46}), "SCORE", 34, kInk)
        ->SetStyle(FontStyle::Bold);
    Text* txtScore = CreateText("txtScore", score, Centered({0, -18}, {840, 220}), "0", 200, Color::White());
    txtScore->SetStyle(FontStyle::Bold);
    // Half scale shows the 840 by 220 box as 420 by 110, just inside the pill's height of 112.
    // GamePanel rests the label at the same x and y scale, so change both together.
    txtScore->Owner()->SetLocalScale({0.5f, 0.5f, 1});
    panel->goScore = score->Owner();
    panel->txtScore = txtScore;

    // Spans 227 to 317 from the centre, between the pill's edge at 170 and the ranking button at
    // 376.
    Image* badge =
        CreateImage("imageTop", top, Anchored({0.5f, 0.5f}, {272, 14}, {90, 90}), Sprite::Emoji("👑", 90));
    badge->SetRaycastTarget(false);
    CreateText("Label", badge->Owner(), Anchored({0.5f, 0}, {0, -20}, {200, 40}), "NEW BEST", 28,
               Color::Hex(0xD9480F))
        ->SetStyle(FontStyle::Bold);
    badge->Owner()->SetActive(false);
    panel->imageTop = badge->Owner();
    // A sibling of the badge, not its child: the burst plays half a second before the badge is
    // switched on, and an inactive parent would hide it.
    GameObject* topFx =
        CreateRect("effectTopScore", top, Anchored({0.5f, 0.5f}, {272, 14}, {10, 10}))->Owner();
    panel->effectTopScore = Sparkle(topFx, 24, 0.45f, Color::Hex(0xFFD43B));

    // Takes the same rectangle as goScore, so only one of the two may show; GamePanel picks by
    // mode.
    RectTransform* level = CreateRect("gOLevel", top, Centered({0, 0}, {480, 170}));
    // A caption over the Challenge target panel, which takes the score pill's place.
    Text* txtLevel =
        CreateText("txtLevel", level, Anchored({0.5f, 1}, {0, 6}, {400, 50}), "Level 1", 42, kInk);
    txtLevel->SetStyle(FontStyle::Bold);
    level->Owner()->SetActive(false);
    panel->gOLevel = level->Owner();
    panel->txtLevel = txtLevel;

    // --- the chain of twelve levels, dim until reached
    Image* chain = CreateImage("LevelChain", root, Anchored({0.5f, 1}, {0, -218}, {1040, 76}),
                               Sprite::RoundedRect(Color{1, 1, 1, 0.55f}, 38));
    chain->SetRaycastTarget(false);
    const float step = 1000.0f / kLevelCount;
    for (int i = 0; i < kLevelCount; ++i)
    {
        // Centres each icon in its own slot. With twelve levels a slot is 83.3 wide, so the
        // centres run from -458.3 to 458.3 and the 64-wide icons stay about 19 apart.
        float x = -500.0f + step * (i + 0.5f);
        Image* icon = CreateImage("Icon" + std::to_string(i + 1), chain->Owner(), Centered({x, 0}, {64, 64}),
                                  Sprite::Emoji("⚪", 64), kIconDim);
        // Skin sprites replace the circle later and need not be square.
        icon->SetPreserveAspect(true);
        icon->SetRaycastTarget(false);
        // The order of adding is the level index that GamePanel uses, so icons must not be added
        // out of turn.
        panel->listsEmoji.emplace_back(icon);
    }
    // Only a template: it stays off, and GamePanel places and plays copies of it.
    GameObject* burst = CreateRect("fxOpenNewChar", chain->Owner(), Centered({0, 0}, {10, 10}))->Owner();
    Sparkle(burst, 14, 0.35f, Color::White());
    burst->SetActive(false);
    panel->fxOpenNewChar = burst;

    // --- boosters under the jar
    GameObject* bottom =
        CreateRect("Boosters", root, Anchored({0.5f, 0}, {0, 6}, {1040, 116}, {0.5f, 0}))->Owner();
    // Repeats the row's own y offset of 6; change both together.
    bottom->AddComponent<StayAboveBannerZone>()->baseY = 6.0f;
    // The buttons are 300 wide and centred at -200 and 200, which leaves 100 between them.
    panel->btnSpRemoveEmojiRandom =
        BoosterButton("btnSpRemoveEmojiRandom", bottom, {-200, 0}, "🎯", "Laser", &panel->btnRemoveHide,
                      &panel->txtAmountLaser, &panel->txtAmountLaserHide);
    panel->btnSpEmojiMix =
        BoosterButton("btnSpEmojiMix", bottom, {200, 0}, "🌀", "Shuffle", &panel->btnMixHide,
                      &panel->txtAmountShuflle, &panel->txtAmountShuflleHide);
    return panel;
}
