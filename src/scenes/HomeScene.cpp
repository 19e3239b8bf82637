/*
 * Builds the home screen in code: managers first, then the home tab's widgets, the level list, the
 * shop and the bottom bar. Once the widgets exist, their pointers are stored in PanelHome, and the
 * parts other screens need are stored in UIHomeManager. The popups and tours come last because
 * they take those finished parts as arguments. Small components kept in this unit bob the two
 * icons and open the shop on request, and registration hands the builder to the engine.
 */
#include "scenes/HomeScene.h"

#include "ads/MrecBannerController.h"
#include "scenes/GameHelpers.h"

#include "core/DesignData.h"
#include "core/EmojiManager.h"
#include "daily/DailyRewardPopUp.h"
#include "platform/anim/Animator.h"
#include "platform/anim/PopupClips.h"
#include "platform/app/App.h"
#include "platform/core/Engine.h"
#include "platform/object/GameObject.h"
#include "platform/render/RenderSystem.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/UiBuild.h"
#include "scenes/DailyBuilder.h"
#include "scenes/ShopBuilder.h"
#include "scenes/TourBuilder.h"
#include "shop/Shop.h"
#include "state/GameEnums.h"
#include "state/GlobalConfig.h"
#include "state/UltillityString.h"
#include "ui/GamePopups.h"
#include "ui/PanelHome.h"
#include "ui/UIHomeManager.h"

#include "challenge/ChangllengeLevel.h"
#include "challenge/ChangllengeLevelBuild.h"

#include <algorithm>

using namespace platform;
using platform::ui::Anchored;
using platform::ui::Centered;
using platform::ui::Stretch;

namespace scenes
{

namespace
{
constexpr Color kInk = Color::Hex(0x5A2E4A);
constexpr Color kCream = Color::Hex(0xFFF8EE);
constexpr Color kCreamBorder = Color::Hex(0xE2B78A);
constexpr Color kButton = Color::Hex(0xFFD27A);
constexpr Color kButtonBorder = Color::Hex(0xC98A2E);

// --open-popup shop: opens the shop tab once the screen runs, for layout checks.
class HomeOpener : public Component
{
protected:
    // The count goes up on each frame, even while the clock is stopped, because it is tested
    // first. Frames 1 and 2 return; frame 3 is the earliest that can open the shop, and if the
    // time scale is still 0 then, the wait goes on until it rises.
    void OnFrame() override
    {
        // The ad consent step holds the game clock at 0 until it has an answer.
        if (++m_frames < 3 || Time::Scale() <= 0.0f) return;
        // Turned off before the click, so the shop is opened once and not again on the next frame.
        SetEnabled(false);
        if (PanelHome* home = Owner()->GetComponentInChildren<PanelHome>(true)) home->OnClickedBtnShop();
    }

private:
    int m_frames = 0;
};

// Bobs its object up and down while it is active.
class HomeBob : public Component
{
public:
    float height = 24.0f; // canvas units
    float period = 1.6f;  // s for a full up-and-down
    float phase = 0.0f;   // s of delay before the first move

protected:
    // Starts the bob from the position recorded at the first enable. A bob stopped halfway leaves
    // the object off its base, so taking the current position each time would let it drift upwards
    // with every hide and show. An object without a rect is left still.
    void OnEnabled() override
    {
        RectTransform* rect = Owner()->Rect();
        if (!rect) return;
        if (!m_baseSet)
        {
            m_base = rect->AnchoredPosition();
            m_baseSet = true;
        }
        rect->SetAnchoredPosition(m_base);
        // Each leg takes half the period. With a base y of 20 and the defaults, y goes from 20 to
        // 44 in 0.8 s and back in another 0.8 s, without end.
        DoAnchorPosY(rect, m_base.y + height, period * 0.5f)
            .SetEase(Ease::InOutSine)
            .SetLoops(-1, LoopType::Yoyo)
            .SetDelay(phase);
    }
    // The loop never finishes by itself, so it is stopped here; otherwise the next enable would
    // add a second tween moving the same y.
    void OnDisabled() override
    {
        if (RectTransform* rect = Owner()->Rect()) Tweens::Kill(rect);
    }

private:
    Vec2 m_base{};
    bool m_baseSet = false;
};

// Makes an image that ignores taps, so pictures laid over a button don't take its clicks. The
// sprite may be null when the picture is set later, as for the two play area icons.
Image* Decor(const std::string& name, ui::Parent parent, const ui::RectDef& def, SpriteRef sprite,
             Color color = Color::White())
{
    Image* image = ui::CreateImage(name, parent, def, std::move(sprite), color);
    image->SetRaycastTarget(false);
    return image;
}

// The glyph is sized from the button's width alone, 62% of it, so the rect should be square: a
// 120-unit button gets a 74.4-unit icon.
Button* RoundButton(const char* name, GameObject* parent, const ui::RectDef& def, const char* glyph)
{
    Button* button = ui::CreateButton(name, parent, def, Sprite::Circle(kButton, kButtonBorder, 6.0f));
    float size = def.sizeDelta.x * 0.62f;
    Decor("Icon", button->Owner(), Centered({0, 0}, {size, size}), Sprite::Emoji(glyph, size));
    return button;
}

// The highlight is a sibling of the button, not its child, so it can be shown or hidden without
// touching the button, its icon or its label.
struct Tab
{
    Button* button;
    Image* highlight;
};

// The highlight is created before the button so that it lies behind it, and the button's own face
// is clear to let it show through. Tabs sit 360 units apart and are 340 wide, which leaves 20
// units between their tap areas. The highlight starts hidden; the caller lights the tab that is
// open.
Tab BuildTab(GameObject* bar, const char* name, float x, const char* glyph, const char* label)
{
    Image* highlight = Decor(std::string("image") + name, bar, Centered({x, 8}, {320, 190}),
                             Sprite::RoundedRect(Color::Hex(0xFFE3A3), 40, kButtonBorder, 5));
    highlight->Owner()->SetActive(false);
    Button* button =
        ui::CreateButton(name, bar, Centered({x, 8}, {340, 200}), Sprite::RoundedRect(Color::Clear(), 40));
    Decor("Icon", button->Owner(), Centered({0, 26}, {104, 104}), Sprite::Emoji(glyph, 104));
    Text* text = ui::CreateText("Label", button->Owner(), Centered({0, -62}, {320, 60}), label, 44, kInk);
    text->SetStyle(FontStyle::Bold);
    text->SetRaycastTarget(false);
    return Tab{button, highlight};
}

} // namespace

void BuildHomeScene(Scene&)
{
    GlobalConfig* config = GlobalConfig::Ins();
    const DesignData& design = DesignData::Get();

    GameObject* managers = GameObject::Create("HomeManagers");
    UIHomeManager* directory = managers->AddComponent<UIHomeManager>();
    GameObject* emojiObject = GameObject::Create("EmojiManager", managers);
    EmojiManager* emojis = emojiObject->AddComponent<EmojiManager>();
    // One entry per skin set, in design data order, with its pieces in their own order, so a set's
    // index there is also its index in listIconSkin.
    for (const SkinSetData& set : design.skins)
    {
        IconPreviewHome preview;
        for (const PieceData& piece : set.pieces)
            preview.spritePreview.push_back(Sprite::Emoji(piece.glyph));
        emojis->listIconSkin.push_back(std::move(preview));
    }

    Canvas* canvas = ui::CreateCanvas("Canvas", 0);
    GameObject* root = canvas->Owner();
    root->AddComponent<BannerAdsLoader>(); // the banner shows while this screen does
    int bg = Saves().Load<int>(UltillityString::BGEquiped, 0);
    // With no backgrounds configured there is no image to look up, so homeBG stays null and
    // PanelHome receives that null. Otherwise it is the root's first image, made before the panels
    // so that they lie over it.
    Image* homeBG =
        config->spritesBG.empty() ? nullptr : Decor("HomeBG", root, Stretch(), config->SpriteBG(bg));

    RectTransform* homeRect = ui::CreateRect("PanelHome", root, Stretch());
    GameObject* homeObject = homeRect->Owner();

    // --- the Home tab's top part: title, coins, settings, daily gift, play area
    RectTransform* top = ui::CreateRect("topUI", homeObject, Stretch());
    // Title, coins, gift, settings and play area hang from topUI, while the play button hangs from
    // PanelHome itself. Hiding topUI therefore leaves the play button in place.
    GameObject* topUI = top->Owner();
    Text* title = ui::CreateText("Title", topUI, Centered({0, 560}, {1000, 220}), "CatJar", 180, kInk);
    title->SetStyle(FontStyle::Bold);
    title->SetOutline(Color::White(), 8);

    // One height for the pill and both round buttons keeps them in a row. Across, the pill spans
    // -480 to -60, the gift 190 to 310 and the settings 350 to 470.
    const float barY = HomeLayout::kTopBarY;
    // The counter has its own canvas: the daily gift lifts it over its popup for the coin flight.
    Canvas* coinCanvas = ui::CreateCanvas("coinOj", 70, topUI);
    // While the override is off, order 70 has no effect and the counter is drawn with the rest of
    // the screen; turning it on lifts the counter above the bottom bar's 40.
    coinCanvas->SetOverrideSorting(false);
    // A dark pill with a white count: every coin count ends on white.
    Image* coinPill = Decor("CoinPill", coinCanvas->Owner(), Centered({-270, barY}, {420, 110}),
                            Sprite::RoundedRect(kInk, 55, kCreamBorder, 5));
    Image* coinIcon = Decor("CoinIcon", coinPill, Anchored({0, 0.5f}, {12, 0}, {90, 90}, {0, 0.5f}),
                            Sprite::Emoji("🪙", 90));
    // The icon covers 12 to 102 from the pill's left edge, so the count starts at 120 and ends at
    // 400, inside the 420-unit pill.
    Text* coins = ui::CreateText("txtCoin", coinPill, Anchored({0, 0.5f}, {120, 0}, {280, 90}, {0, 0.5f}),
                                 "0", 60, Color::White(), TextAlign::Left);
    coins->SetStyle(FontStyle::Bold);
    Button* daily = RoundButton("btnDailyReward", topUI, Centered({250, barY}, {120, 120}), "🎁");
    Image* dot = Decor("notiObj", daily->Owner(), Anchored({1, 1}, {6, 6}, {40, 40}),
                       Sprite::Circle(Color::Hex(0xFF3B30), Color::White(), 4));
    dot->Owner()->SetActive(false);
    Button* setting = RoundButton("btnSetting", topUI, Centered({410, barY}, {120, 120}), "⚙️");

    RectTransform* playArea = ui::CreateRect("PlayArea", topUI, Centered({0, 150}, {900, 520}));
    Decor("Stage", playArea, Centered({0, -40}, {720, 380}), Sprite::Circle(Color{1, 1, 1, 0.35f}));
    Image* icon1 = Decor("icon1", playArea, Centered({-190, 20}, {260, 260}), nullptr);
    icon1->SetPreserveAspect(true);
    icon1->Owner()->AddComponent<HomeBob>();
    Image* icon2 = Decor("icon2", playArea, Centered({190, 20}, {260, 260}), nullptr);
    icon2->SetPreserveAspect(true);
    HomeBob* bob2 = icon2->Owner()->AddComponent<HomeBob>();
    // Half of the default 1.6 s period: with this delay icon2 sets off as icon1 reaches its top,
    // so the two move in opposite directions.
    bob2->phase = 0.8f;
    Decor("Cat", playArea, Centered({0, -150}, {200, 200}), Sprite::Emoji("🐱", 200));
    Animator* animator = playArea->Owner()->AddComponent<Animator>();
    animator->AddState("Idle");
    animator->AddState("Select", Pulse(1.03f, 2.0f));
    // The isOnSelect flag alone moves the animator between the two states: true starts the pulse,
    // false returns to Idle, which has no clip.
    animator->AddTransition({"Idle", "Select", {{"isOnSelect", true}}, false});
    animator->AddTransition({"Select", "Idle", {{"isOnSelect", false}}, false});

    Button* play = ui::CreateButton("btnPlayModeCore", homeObject, Centered({0, -340}, {620, 210}),
                                    Sprite::RoundedRect(Color::Hex(0x7BD66B), 100, Color::Hex(0x3E8E3A), 8),
                                    Color::White(), "Play", 120, Color::White());
    // The button creates its own label, so it has to be searched for before it can be styled; if
    // none is found the styling is skipped.
    if (Text* label = play->Owner()->GetComponentInChildren<Text>(true))
    {
        label->SetStyle(FontStyle::Bold);
        label->SetOutline(Color::Hex(0x3E8E3A), 6);
    }

    // --- the level list (Challenge tab)
    RectTransform* levelContent = nullptr;
    challengeui::LevelListDef levels;
    // Stretched over the root, 80 units narrower and 440 shorter, then moved up by 60. That leaves
    // 40 at each side, 160 at the top and 280 at the bottom, where the bar lies.
    levels.rect = ui::RectDef{{0, 0}, {1, 1}, {0, 60}, {-80, -440}, {0.5f, 0.5f}};
    Handle<UIHomeManager> directoryHandle(directory);
    // The settings popup is built further down, after this list, so the list gets a function that
    // looks it up when called instead of a pointer that would still be null. The handle guards the
    // directory in the same way: if it is gone, the result is null.
    levels.popupSetting = [directoryHandle]
    {
        UIHomeManager* d = directoryHandle.Get();
        return d ? d->popupSetting.Get() : nullptr;
    };
    challengeui::LevelListParts list = challengeui::BuildChangllengeLevel(root, root, levels);
    GameObject* challenge = list.panel->Owner();
    levelContent = list.content;
    directory->levelList = list.panel;

    // --- the shop, under the bottom bar
    Shop* shop = BuildShop(root, 20);
    // Its first frame then finds the labels and pictures made while the home screen idles.
    if (auto* render = Engine::Current().GetSystem<RenderSystem>()) render->Prepare(shop->Owner());

    // --- the bottom bar, over the shop and the level list
    Canvas* bottomCanvas = ui::CreateCanvas("BottomCanvas", 40, root);
    RectTransform* bottom = ui::CreateRect("BottomUI", bottomCanvas->Owner(),
                                           Anchored({0.5f, 0}, {0, 0}, {1080, HomeLayout::kBottomBarHeight}));
    Decor("Bar", bottom, Stretch(), Sprite::RoundedRect(kCream, 56, kCreamBorder, 6));
    Tab shopTab = BuildTab(bottom->Owner(), "btnShop", -360, "🛒", "Shop");
    Tab homeTab = BuildTab(bottom->Owner(), "btnHome", 0, "🏠", "Home");
    Tab challengeTab = BuildTab(bottom->Owner(), "btnChallenge", 360, "🏆", "Challenge");
    // BuildTab leaves every highlight off, so the tab of the screen shown first is lit here.
    homeTab.highlight->Owner()->SetActive(true);

    PanelHome* home = homeObject->AddComponent<PanelHome>();
    home->topUI = topUI;
    home->btnPlayModeCore = play;
    home->btnSetting = setting;
    home->btnShop = shopTab.button;
    home->btnDailyReward = daily;
    home->btnChallenge = challengeTab.button;
    home->btnHome = homeTab.button;
    home->imageBtnShop = shopTab.highlight;
    home->imageBtnChallenge = challengeTab.highlight;
    home->imageBtnHome = homeTab.highlight;
    home->txtCoin = coins;
    // This is the list's scrolling content, not its outer panel; the panel goes to the directory.
    home->viewportChallenge = levelContent;
    home->animator1 = animator;
    home->icon1 = icon1;
    home->icon2 = icon2;
    home->tfBottomUI = bottom;
    home->notiObj = dot->Owner();
    home->imageBG = homeBG;

    directory->home = home;
    directory->shop = shop;
    directory->dailyRewardPopUp = BuildDailyPopup(root, coinCanvas, coinIcon->Owner());
    directory->popupSetting = popupui::BuildSetting(root, false);
    // Needs the shop, the home panel and the directory, so it runs after the directory has been
    // given its screens and popups.
    BuildTours(root, shop, home, *directory);
    // The same level list as levelList, stored here as its object instead of its component.
    directory->changllengeLevel = challenge;
    BuildHomeCheat(root, play->Owner());
    // There may be no current app, so that is tested before its options are read. Without the
    // option the opener is never added and the home tab stays open.
    if (App* app = App::Current(); app && app->GetOptions().openPopup == "shop")
        root->AddComponent<HomeOpener>();
}

void RegisterHomeScene(App& app)
{
    // Passes the builder on as a function with its scene index and name; nothing is built by this
    // call itself.
    app.GetEngine().RegisterScene(kSceneHome, "Home", BuildHomeScene);
}

} // namespace scenes
