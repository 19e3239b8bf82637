/*
 * Builds the game scene's popups as object trees in code and, on request, opens one by name. Each
 * builder begins a frame, adds the popup's component, fills the card with widgets, stores in the
 * component's handles the ones it must reach later, and returns the root. BuildGamePopups runs the
 * builders under one container and puts the roots in the registry; the booster dialog goes to the
 * GamePanel instead. Centered positions are offsets from the parent's centre with y upwards, so a
 * change of card height means checking them by hand.
 */
#include "ui/GamePopups.h"

#include "boosters/GamePanel.h"
#include "boosters/OptionSp.h"
#include "core/GameHooks.h"
#include "core/UIGameManager.h"
#include "platform/anim/AnimationClip.h"
#include "platform/anim/Animator.h"
#include "platform/anim/ParticleEffect.h"
#include "platform/app/App.h"
#include "platform/core/Engine.h"
#include "platform/core/Singleton.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "rating/PanelRating.h"
#include "shop/DataSkinInfo.h"
#include "state/GlobalConfig.h"
#include "ui/Accessibility.h"
#include "ui/ButtonEffect.h"
#include "ui/PauseKey.h"
#include "ui/PopupAccessibility.h"
#include "ui/PopupAutoAnswer.h"
#include "ui/PopupBuild.h"
#include "ui/PopupComplete.h"
#include "ui/PopupControls.h"
#include "ui/PopupDocs.h"
#include "ui/PopupNewEmoji.h"
#include "ui/PopupRank.h"
#include "ui/PopupSetting.h"
#include "ui/PopupSuggest.h"
#include "ui/PopupWarning.h"

#include <memory>

using namespace platform;
using platform::ui::Anchored;
using platform::ui::Centered;
using platform::ui::Stretch;

namespace popupui
{

namespace
{
// --open-popup NAME: opens that popup once the game has started, for layout checks.
class PopupOpener : public Component
{
public:
    std::string name;
    // A handle and not a raw pointer: it is read some frames after it was set, and an empty one
    // ends the attempt.
    Handle<UIGameManager> registry;

protected:
    // Counts frames, then makes one attempt: names that need special steps are handled first, and
    // the rest fall through to the table at the end, where an unknown name is logged.
    void OnFrame() override
    {
        // Frames 1 and 2 return here, so the work runs on frame 3, or on frame 90 for the rating
        // prompt, about 1.5 s at 60 frames a second.
        if (++m_frames < 3) return;
        // The rating prompt reads a remote value first, which comes in within a second.
        if (name == "rate" && m_frames < 90) return;
        // Switched off before the work, so each return below is final: a missing registry or
        // dialog is not tried again.
        SetEnabled(false);
        UIGameManager* ui = registry.Get();
        if (!ui) return;
        // The table points at the registry's own handles. Both suggest names lead to one popup, as
        // its two variants are panels inside it.
        const std::pair<const char*, Handle<GameObject>*> popups[] = {
            {"setting", &ui->popupSetting},
            {"rank", &ui->rank},
            {"warning", &ui->popupWarning},
            {"complete", &ui->popupComplete},
            {"levelChallengeComplete", &ui->levelChallengeComplete},
            {"levelChallengeFail", &ui->levelChallengeFail},
            {"popupConfirmChallange", &ui->popupConfirmChallange},
            {"docs", &ui->popupDocs},
            {"newemoji", &ui->popupNewEmoji},
            {"suggest-laser", &ui->popupSuggest},
            {"suggest-shuffle", &ui->popupSuggest},
        };
        if (name == "option-laser" || name == "option-shuffle")
        {
            // The booster dialog's handle lives in the GamePanel, where BuildGamePopups put it, so
            // the table cannot reach it.
            GamePanel* panel = Singleton<GamePanel>::Find();
            GameObject* dialog = panel ? panel->optionSp.Get() : nullptr;
            if (!dialog) return;
            dialog->SetActive(true);
            const bool laser = name == "option-laser";
            if (OptionSp* offer = dialog->GetComponent<OptionSp>())
                offer->Setup({}, laser ? "Randomly destroy 4 objects" : "Shuffle all objects", laser, true);
            return;
        }
        if (name == "paused") return; // the focus hook opens the Paused panel

        if (name == "rate")
        {
            if (GameObject* prompt = ui->panelRating.Get()) prompt->SetActive(true);
            RateHook::ShowPopup([] {});
            return;
        }
        if (name == "star-panel")
        {
            if (PanelRating* panel = Engine::Current().FindObjectOfType<PanelRating>(true)) panel->Show();
            return;
        }
        // rfind with start 0 tests just the prefix. There is no return after this block: the
        // callback picks the variant, and the table further down shows popupSuggest.
        if (name.rfind("suggest-", 0) == 0)
            if (PopupSuggest* suggest = ui->popupSuggest->GetComponent<PopupSuggest>())
            {
                const bool laser = name == "suggest-laser";
                suggest->ShowSuggest([suggest, laser]
                                     { laser ? suggest->ShowPanelLaser() : suggest->ShowPanelShuffle(); });
            }
        if (name == "accessibility")
        {
            // The accessibility popup is held by PopupSetting and not by the registry, so settings
            // is opened first and the other is switched on over it.
            UIGameManager::Show(ui->popupSetting, "setting");
            if (PopupSetting* setting = ui->popupSetting->GetComponent<PopupSetting>())
                if (GameObject* a = setting->popupAccessibility.Get()) a->SetActive(true);
            return;
        }
        for (auto& [key, handle] : popups)
            if (name == key)
            {
                UIGameManager::Show(*handle, key);
                // Showing is not enough for this popup: its preview image is built without a
                // sprite, so a sample piece of the equipped skin set is handed over.
                if (name == "newemoji")
                    if (PopupNewEmoji* popup = ui->popupNewEmoji->GetComponent<PopupNewEmoji>())
                        popup->SetUp(static_cast<int>(EquippedSkinSet()), 5);
                return;
            }
        LogWarning(Str("--open-popup: no game popup named \"", name, "\""));
    }

private:
    int m_frames = 0;
};

// Draw order of the game scene's popups: all over the in-game panel (10), settings over all.
constexpr int kOrderWarning = 40;
constexpr int kOrderResult = 50;
constexpr int kOrderRank = 45;
constexpr int kOrderOffer = 42; // booster offer, suggestion, new piece, help
// Accessibility takes this plus one and Controls this plus two, so 61 and 62 must stay free for
// them to cover settings.
constexpr int kOrderSetting = 60;

// Copies the rounded rect before changing nativeSize, so the sprite that RoundedRect handed out,
// which may be shared, stays as it was. SwitchRow takes the button's size from nativeSize. The
// radius of 46 is half the height of 92, which makes the ends half circles.
SpriteRef SwitchSprite(Color fill, Color border)
{
    auto sprite = std::make_shared<Sprite>(*Sprite::RoundedRect(fill, 46.0f, border, 5.0f));
    sprite->nativeSize = Vec2{190.0f, 92.0f};
    return sprite;
}

// Background panel for a row or group. It is no raycast target, so it does not catch taps itself;
// widgets are parented to the returned image and placed against its rect.
Image* Well(const std::string& name, ui::Parent parent, Vec2 centre, Vec2 size)
{
    Image* well =
        ui::CreateImage(name, parent, Centered(centre, size), Sprite::RoundedRect(look::kWell, 34.0f));
    well->SetRaycastTarget(false);
    return well;
}

// Lays out icon, label and switch from the row's two ends. At width 700 the icon spans 30 to 114,
// the label 130 to 460, and the 190 wide switch 484 to 674. At 860 the label gains 160 and the gap
// of 24 before the switch stays the same.
Button* SwitchRow(GameObject* card, const std::string& name, float y, const std::string& glyph,
                  const std::string& label, const SpriteRef& on, float width = 700.0f,
                  float labelSize = 54.0f)
{
    Image* row = Well(name + "Row", card, Vec2{0.0f, y}, Vec2{width, 124.0f});
    Image* icon =
        ui::CreateImage("Icon", row, Anchored(Vec2{0.0f, 0.5f}, Vec2{30.0f, 0.0f}, Vec2{84.0f, 84.0f}),
                        Sprite::Emoji(glyph, 84.0f));
    icon->SetRaycastTarget(false);
    // From after the icon to before the switch.
    Label("Label", row, Anchored(Vec2{0.0f, 0.5f}, Vec2{130.0f, 0.0f}, Vec2{width - 370.0f, 116.0f}), label,
          labelSize, look::kInk, true)
        ->SetAlignment(TextAlign::Left);
    // Sized by the on sprite, so an off sprite that replaces it must have the same native size;
    // SwitchSprite gives both the same.
    Button* button =
        ui::CreateButton(name, row, Anchored(Vec2{1.0f, 0.5f}, Vec2{-26.0f, 0.0f}, on->nativeSize), on);
    // The knob and the state text both start in the middle of the button. No handle to them is
    // kept, so later code can reach them just through the button's object.
    Image* knob = ui::CreateImage("Knob", button->Owner(), Centered(Vec2{}, Vec2{74.0f, 74.0f}),
                                  Sprite::Circle(Color::White(), Color{0, 0, 0, 0.15f}, 3.0f));
    knob->SetRaycastTarget(false);
    Text* state = Label("State", button->Owner(), Centered(Vec2{}, Vec2{90.0f, 60.0f}), "ON", 34.0f,
                        Color::White(), true);
    (void)state;
    // Added on the button's own object after the button, because ButtonEffect looks for a Button
    // there when it is created.
    button->Owner()->AddComponent<ButtonEffect>();
    return button;
}

// Over the settings popup that opens it.
GameObject* BuildAccessibility(GameObject* parent)
{
    PopupFrame f = BeginPopup("popupAccessibility", parent, kOrderSetting + 1, Vec2{0.0f, 40.0f},
                              Vec2{960.0f, 1140.0f}, "Accessibility");
    PopupAccessibility* popup = f.root->AddComponent<PopupAccessibility>();
    Attach(f, *popup);
    popup->window = f.card;
    popup->UIBtn = SwitchSprite(Color::Hex(0x5CC46A), Color::Hex(0x2F8A3C));
    popup->UILockBtn = SwitchSprite(Color::Hex(0xB9AFA6), Color::Hex(0x8C8178));
    popup->sizeOn = Sprite::RoundedRect(Color::Hex(0x5CC46A), 48.0f, Color::Hex(0x2F8A3C), 5.0f);
    popup->sizeOff = Sprite::RoundedRect(look::kCard, 48.0f, look::kCardBorder, 5.0f);
    const float w = 860.0f;
    // Row centres step down by 140 from 340 to -80; at 124 high that leaves 16 between rows. The
    // text-size well starts at -190, 48 under the last one.
    popup->btnLevelNumbers =
        SwitchRow(f.card, "btnLevelNumbers", 340.0f, "🔢", "Level numbers on pieces", popup->UIBtn, w, 46.0f);
    popup->btnColourBlind =
        SwitchRow(f.card, "btnColourBlind", 200.0f, "🎨", "Colour-blind colours", popup->UIBtn, w, 46.0f);
    popup->btnReducedMotion =
        SwitchRow(f.card, "btnReducedMotion", 60.0f, "🐢", "Reduced motion", popup->UIBtn, w, 46.0f);
    // The longest label of the four, so its letters are 40 and not 46 to fit the same 490 wide
    // box.
    popup->btnPauseOnFocusLoss = SwitchRow(f.card, "btnPauseOnFocusLoss", -80.0f, "⏸️",
                                           "Pause when the window loses focus", popup->UIBtn, w, 40.0f);
    Image* sizeRow = Well("TextSizeRow", f.card, Vec2{0.0f, -300.0f}, Vec2{w, 220.0f});
    ui::CreateImage("Icon", sizeRow, Anchored(Vec2{0.0f, 1.0f}, Vec2{30.0f, -20.0f}, Vec2{84.0f, 84.0f}),
                    Sprite::Emoji("🔠", 84.0f))
        ->SetRaycastTarget(false);
    Label("Label", sizeRow, Anchored(Vec2{0.0f, 1.0f}, Vec2{130.0f, -20.0f}, Vec2{w - 160.0f, 84.0f}),
          "Text size", 46.0f, look::kInk, true)
        ->SetAlignment(TextAlign::Left);
    // One index serves both btnTextSize and kTextSizes, so the array must not be longer than the
    // list of sizes.
    for (size_t i = 0; i < popup->btnTextSize.size(); ++i)
    {
        const int percent = Accessibility::kTextSizes[i];
        // The i - 1 centres a row of three: offsets are -260, 0 and 260, and 236 wide buttons
        // leave gaps of 24. A different number of sizes needs another middle.
        Button* b =
            MainButton("btnTextSize" + std::to_string(percent), sizeRow,
                       Anchored(Vec2{0.5f, 0.0f}, Vec2{(static_cast<float>(i) - 1.0f) * 260.0f, 22.0f},
                                Vec2{236.0f, 96.0f}),
                       std::to_string(percent) + " %", ButtonLook::Quiet, 44.0f);
        popup->btnTextSize[i] = b;
    }
    Label("Hint", f.card, Centered(Vec2{0.0f, -480.0f}, Vec2{w, 110.0f}),
          "Changes apply at once and are kept for the next game.", 36.0f, look::kSoftInk);
    popup->btnClosed = CloseButton("btnClosed", f.card);
    popup->btnLevelNumbers->focusFirst = true; // keys and pads start at the top of the list
    return f.root;
}

} // namespace

// The home screen's settings have no Resume, Retry and Home: a shorter card. The Controls and
// Accessibility buttons at the bottom open their own popups over this one.
GameObject* BuildSetting(GameObject* parent, bool inGame)
{
    // The card gets 150 taller and its centre drops by 75, so the top edge keeps its place: in
    // game 40 + 500 = 540 without the extra height and -35 + 575 = 540 with it.
    const float more = 150.0f; // card height for the bottom buttons; the card grows downwards
    PopupFrame f =
        BeginPopup("popupSetting", parent, kOrderSetting, Vec2{0.0f, (inGame ? 40.0f : 140.0f) - more * 0.5f},
                   Vec2{820.0f, (inGame ? 1000.0f : 640.0f) + more}, "Settings");
    PopupSetting* popup = f.root->AddComponent<PopupSetting>();
    Attach(f, *popup);
    popup->window = f.card;
    popup->UIBtn = SwitchSprite(Color::Hex(0x5CC46A), Color::Hex(0x2F8A3C));
    popup->UILockBtn = SwitchSprite(Color::Hex(0xB9AFA6), Color::Hex(0x8C8178));
    // Rows are placed from the card's centre, which went down by 75, so they rise by 75 to keep
    // their place on the screen. The home card is also shorter, hence -170: Music sits at 335 in
    // game and at 165 at home.
    const float lift = (inGame ? 0.0f : -170.0f) + more * 0.5f;
    popup->btnMussic = SwitchRow(f.card, "btnMussic", 260.0f + lift, "🎵", "Music", popup->UIBtn);
    popup->btnSound = SwitchRow(f.card, "btnSound", 120.0f + lift, "🔊", "Sound", popup->UIBtn);
    popup->btnHaptic = SwitchRow(f.card, "btnHaptic", -20.0f + lift, "📳", "Vibration", popup->UIBtn);
    popup->btnClosed = CloseButton("btnClosed", f.card);
    const float bottomY = (inGame ? -500.0f : -335.0f) + more * 0.5f;
    popup->btnControls =
        MainButton("btnControls", f.card, Centered(Vec2{-190.0f, bottomY}, Vec2{360.0f, 110.0f}), "Controls",
                   ButtonLook::Quiet, 40.0f);
    popup->popupControls = BuildControls(parent, kOrderSetting + 2);
    popup->btnAccessibility =
        MainButton("btnAccessibility", f.card, Centered(Vec2{190.0f, bottomY}, Vec2{360.0f, 110.0f}),
                   "Accessibility", ButtonLook::Quiet, 40.0f);
    popup->popupAccessibility = BuildAccessibility(parent);
    // At home the function ends here and btnResume, btnRetry and btnExitMode stay empty, so code
    // that uses them has to test them first.
    if (!inGame)
    {
        popup->btnMussic->focusFirst = true; // no Resume here: the keyboard starts at the top
        return f.root;
    }
    const float up = more * 0.5f;
    popup->btnResume =
        MainButton("btnResume", f.card, Centered(Vec2{0.0f, -185.0f + up}, Vec2{560.0f, 130.0f}), "Resume",
                   ButtonLook::Primary, 60.0f);
    // Retry and Home are 264 wide at -148 and 148, so their outer edges at 280 line up with the
    // 560 wide Resume, with 32 between them.
    popup->btnRetry =
        MainButton("btnRetry", f.card, Centered(Vec2{-148.0f, -350.0f + up}, Vec2{264.0f, 118.0f}), "Retry",
                   ButtonLook::Secondary, 50.0f);
    popup->btnExitMode =
        MainButton("btnExitMode", f.card, Centered(Vec2{148.0f, -350.0f + up}, Vec2{264.0f, 118.0f}), "Home",
                   ButtonLook::Quiet, 50.0f);
    return f.root;
}

namespace
{
// Five fixed rows that read 0 until something writes the scores; each row's ItemRankPlayer holds
// the place it stands for and the text to write to.
GameObject* BuildRank(GameObject* parent)
{
    PopupFrame f =
        BeginPopup("rank", parent, kOrderRank, Vec2{0.0f, 40.0f}, Vec2{800.0f, 1080.0f}, "Best scores");
    PopupRank* popup = f.root->AddComponent<PopupRank>();
    Attach(f, *popup);
    popup->window = f.card;
    const char* medals[] = {"🥇", "🥈", "🥉", "", ""};
    for (int i = 0; i < 5; ++i)
    {
        const float y = 300.0f - i * 136.0f;
        Image* row = Well("ItemRankPlayer" + std::to_string(i), f.card, Vec2{0.0f, y}, Vec2{680.0f, 118.0f});
        // A row with a medal glyph shows it; the others get a disc with the place number instead.
        // Both pictures are centred 70 from the row's left edge: 28 + 42 and 34 + 36.
        if (*medals[i])
        {
            ui::CreateImage("Medal", row, Anchored(Vec2{0.0f, 0.5f}, Vec2{28.0f, 0.0f}, Vec2{84.0f, 84.0f}),
                            Sprite::Emoji(medals[i], 84.0f))
                ->SetRaycastTarget(false);
        }
        else
        {
            Image* disc = ui::CreateImage("Medal", row,
                                          Anchored(Vec2{0.0f, 0.5f}, Vec2{34.0f, 0.0f}, Vec2{72.0f, 72.0f}),
                                          Sprite::Circle(Color::Hex(0xD8C2A6)));
            disc->SetRaycastTarget(false);
            Label("Place", disc, Stretch(), std::to_string(i + 1), 42.0f, Color::White(), true);
        }
        Text* score =
            Label("txtScore", row, Anchored(Vec2{1.0f, 0.5f}, Vec2{-36.0f, 0.0f}, Vec2{420.0f, 90.0f}), "0",
                  60.0f, look::kInk, true);
        score->SetAlignment(TextAlign::Right);
        ItemRankPlayer* item = row->Owner()->AddComponent<ItemRankPlayer>();
        // Counts from 0, while the number drawn on the disc is i + 1.
        item->rank = i;
        item->txtScore = score;
    }
    popup->btnOkay = MainButton("btnOkay", f.card, Centered(Vec2{0.0f, -420.0f}, Vec2{440.0f, 130.0f}),
                                "Okay", ButtonLook::Primary, 60.0f);
    return f.root;
}
// The card reaches from 60 to 820: centre 440, half height 380. A taller card or a lower centre
// would bring it down towards the MREC's half.
GameObject* BuildWarning(GameObject* parent)
{
    // Everything above canvas y 0: the MREC covers the lower half while it is open.
    PopupFrame f = BeginPopup("popupWarning", parent, kOrderWarning, Vec2{0.0f, 440.0f}, Vec2{840.0f, 760.0f},
                              "Jar full!");
    f.title->SetColor(Color::Hex(0xE2574C));
    PopupWarning* popup = f.root->AddComponent<PopupWarning>();
    Attach(f, *popup);
    popup->window = f.card;
    ui::CreateImage("Icon", f.card, Centered(Vec2{0.0f, 150.0f}, Vec2{150.0f, 150.0f}),
                    Sprite::Emoji("😿", 150.0f))
        ->SetRaycastTarget(false);
    Label("txtMessage", f.card, Centered(Vec2{0.0f, 20.0f}, Vec2{740.0f, 100.0f}),
          "The pieces stayed over the red line.", 44.0f, look::kSoftInk);
    Button* playOn = MainButton("btnPlayon", f.card, Centered(Vec2{0.0f, -130.0f}, Vec2{600.0f, 130.0f}),
                                "Play on", ButtonLook::Primary, 60.0f, true);
    AdMark("iconAds", playOn);
    Label("txtPlayonHint", f.card, Centered(Vec2{0.0f, -222.0f}, Vec2{700.0f, 50.0f}),
          "Half of the pieces go, and the game goes on", 32.0f, look::kSoftInk);
    popup->btnPlayon = playOn;
    popup->btnGiveup = MainButton("btnGiveup", f.card, Centered(Vec2{0.0f, -310.0f}, Vec2{360.0f, 100.0f}),
                                  "Give up", ButtonLook::Quiet, 46.0f);
    return f.root;
}

// The multiplier bar: its bands drawn at least PopupComplete::kBandMinWidth wide, and the arrow
// that sweeps it end to end. The arrow's rect moves by the payout's x; its picture is drawn at
// the matching place on the drawn bands.
RectTransform* BuildMultiplierBar(GameObject* card, const ui::RectDef& def)
{
    // Indexed by multiplier - 1, so each entry of kBandMultipliers must be from 1 to 5; a
    // multiplier of 6 would read past the end without a sixth colour.
    const Color colours[] = {Color::Hex(0xCFC6BD), Color::Hex(0xFFE3A3), Color::Hex(0xFFC867),
                             Color::Hex(0xFFA53D), Color::Hex(0xFF7B2E)};
    RectTransform* bar = ui::CreateRect("BarXCoin", card, def);
    ui::CreateImage("Frame", bar, Stretch(-6.0f), Sprite::RoundedRect(Color::Hex(0x8A5A2B), 24.0f))
        ->SetRaycastTarget(false);
    // One more edge than there are bands: band i runs from edges[i] to edges[i + 1], measured from
    // the bar's centre. These are the drawn edges, which can differ from those the payout goes by.
    const auto edges = PopupComplete::DrawnBandEdges();
    for (size_t i = 0; i < PopupComplete::kBandMultipliers.size(); ++i)
    {
        const int multiplier = PopupComplete::kBandMultipliers[i];
        const float from = edges[i], to = edges[i + 1];
        // Placed by its midpoint and drawn 4 narrower than its span to leave a seam. Edges of -100
        // and 20 would give a centre of -40 and a width of 116.
        Image* band = ui::CreateImage("Band" + std::to_string(multiplier), bar,
                                      Centered(Vec2{(from + to) * 0.5f, 0.0f}, Vec2{to - from - 4.0f, 72.0f}),
                                      Sprite::RoundedRect(colours[multiplier - 1], 14.0f));
        band->SetRaycastTarget(false);
        Text* label = Label("Label", band, Stretch(), "x" + std::to_string(multiplier), 42.0f,
                            multiplier >= 4 ? Color::White() : look::kInk, true);
        if (multiplier >= 4) label->SetOutline(Color::Hex(0x9A4A10), 3.0f);
    }
    // Starts at the left end, the same x as the first key of the sweep, so it does not jump when
    // the animation begins.
    RectTransform* arrow =
        ui::CreateRect("arrow", bar, Centered(Vec2{-PopupComplete::kArrowTravel, 74.0f}, Vec2{70.0f, 70.0f}));
    Image* pointer =
        ui::CreateImage("Pointer", arrow, Centered(Vec2{}, Vec2{70.0f, 70.0f}), Sprite::Emoji("🔻", 70.0f));
    pointer->SetRaycastTarget(false);
    Animator* sweep = arrow->Owner()->AddComponent<Animator>();
    const float t = PopupComplete::kArrowSweep;
    const float x = PopupComplete::kArrowTravel;
    // The state's function outlives this call, so it holds a handle and tests it before moving the
    // picture.
    Handle<RectTransform> drawn(pointer->Owner()->Rect());
    sweep->AddState(
        "Sweep",
        [t, x, drawn](GameObject&)
        {
            AnimationClip clip("Sweep", true);
            TrackSetter setX = track::AnchoredX(0.0f);
            // Left end at 0, right end at t, left end again at 2t: the last key equals the first,
            // so repeats join without a jump.
            clip.Track(AnimationCurve{{0.0f, -x}, {t, x}, {2.0f * t, -x}},
                       [setX, drawn](GameObject& o, float value)
                       {
                           // The parent takes the raw value, since its x is what the payout goes
                           // by. The picture is its child, so it gets just the difference: for a
                           // value of 100 drawn at 120 the child sits at 20.
                           setX(o, value);
                           if (RectTransform* p = drawn.Get())
                               p->SetAnchoredPosition(Vec2{PopupComplete::DrawnArrowX(value) - value, 0.0f});
                       });
            return clip;
        });
    return arrow;
}

GameObject* BuildComplete(GameObject* parent)
{
    PopupFrame f = BeginPopup("popupComplete", parent, kOrderResult, Vec2{0.0f, 0.0f}, Vec2{900.0f, 1500.0f},
                              "Game over");
    PopupComplete* popup = f.root->AddComponent<PopupComplete>();
    Attach(f, *popup);
    GameObject* card = f.card;
    popup->window = card->Rect();
    // The parts hang from the card's top (given here from its centre, 750 below the top): the
    // card is shorter without Skip.
    auto top = [](Vec2 at, Vec2 size) {
        // For a y of 560 this gives 560 - 750 = -190 from the top edge, which on the full 1500
        // card is the same point. The pivot is the middle, so the position names each part's
        // centre.
        return Anchored(Vec2{0.5f, 1.0f}, Vec2{at.x, at.y - 750.0f}, size, Vec2{0.5f, 0.5f});
    };

    // Score, the crown for a new best, coins.
    Label("txtScoreTitle", card, top(Vec2{0.0f, 560.0f}, Vec2{400.0f, 60.0f}), "SCORE", 44.0f, look::kSoftInk,
          true);
    Text* score =
        Label("txtScore", card, top(Vec2{0.0f, 470.0f}, Vec2{600.0f, 130.0f}), "0", 120.0f, look::kInk, true);
    popup->txtScore = score;
    Image* crown = ui::CreateImage("highestIcon", card, top(Vec2{-270.0f, 500.0f}, Vec2{130.0f, 130.0f}),
                                   Sprite::Emoji("👑", 130.0f));
    crown->SetRaycastTarget(false);
    Label("txtBest", crown, Centered(Vec2{0.0f, -86.0f}, Vec2{220.0f, 50.0f}), "New best!", 34.0f,
          look::kTitle, true);
    // Off until a new best is to be shown. The words are a child of the crown, so they come and go
    // with it.
    crown->Owner()->SetActive(false);
    popup->highestIcon = crown->Owner();
    GameObject* fxObject = GameObject::Create("effectHigh", card);
    fxObject->SetLocalPosition(Vec3{-270.0f, 500.0f, 0.0f});
    ParticleEffect* fx = fxObject->AddComponent<ParticleEffect>();
    // Nothing plays by itself: with no steady rate, one burst of 30 at time 0 is the whole effect
    // each time it is started.
    fx->playOnAwake = false;
    fx->duration = 0.6f;
    fx->shape = EmitShape::Circle;
    fx->shapeRadius = 0.8f;
    fx->bursts = {ParticleBurst{0.0f, 30}};
    fx->rateOverTime = 0.0f;
    fx->startLifetime = FloatRange{0.6f, 1.2f};
    fx->startSpeed = FloatRange{2.0f, 5.0f};
    fx->startSize = FloatRange{0.25f, 0.5f};
    fx->sprite = Sprite::Emoji("✨", 64.0f);
    fx->sortingOrder = kOrderResult + 1;
    popup->effectHigh = fx;

    Image* coinPill = ui::CreateImage("CoinPill", card, top(Vec2{0.0f, 350.0f}, Vec2{380.0f, 96.0f}),
                                      Sprite::RoundedRect(look::kInk, 48.0f));
    coinPill->SetRaycastTarget(false);
    ui::CreateImage("Coin", coinPill, Anchored(Vec2{0.0f, 0.5f}, Vec2{16.0f, 0.0f}, Vec2{72.0f, 72.0f}),
                    Sprite::Emoji("🪙", 72.0f))
        ->SetRaycastTarget(false);
    Text* coins =
        Label("txtCoin", coinPill, Anchored(Vec2{0.0f, 0.5f}, Vec2{94.0f, 0.0f}, Vec2{270.0f, 80.0f}), "0",
              60.0f, Color::Hex(0xFFD43B), true);
    popup->txtCoin = coins;

    // The pieces made, four to a row.
    Image* well = ui::CreateImage("Items", card, top(Vec2{0.0f, 40.0f}, Vec2{820.0f, 470.0f}),
                                  Sprite::RoundedRect(look::kWell, 36.0f));
    well->SetRaycastTarget(false);
    // Twelve fixed cells, column i % 4 and row i / 4. Cell 6 lands at x = -300 + 2 * 200 = 100 and
    // y = 150 - 150 = 0. At 190 by 140 the cells leave 10 both ways.
    for (int i = 0; i < 12; ++i)
    {
        const float x = -300.0f + (i % 4) * 200.0f;
        const float y = 150.0f - (i / 4) * 150.0f;
        RectTransform* cell = ui::CreateRect("ItemResult" + std::to_string(i), well,
                                             Centered(Vec2{x, y}, Vec2{190.0f, 140.0f}));
        Image* icon = ui::CreateImage("icon", cell, Centered(Vec2{-45.0f, 0.0f}, Vec2{90.0f, 90.0f}));
        icon->SetRaycastTarget(false);
        icon->SetPreserveAspect(true);
        Text* amount = Label("txtAmount", cell, Centered(Vec2{50.0f, 0.0f}, Vec2{92.0f, 70.0f}), "x0", 42.0f,
                             look::kInk, true);
        amount->SetAlignment(TextAlign::Left);
        ItemResult* item = cell->Owner()->AddComponent<ItemResult>();
        item->icon = icon;
        item->txtAmount = amount;
        popup->items.emplace_back(item);
    }

    popup->arrow = BuildMultiplierBar(card, top(Vec2{0.0f, -310.0f}, Vec2{840.0f, 84.0f}));

    // The claim area: the multiplied coins, the ad mark; non-interactive after a claim.
    RectTransform* claim =
        ui::CreateRect("btnHideXCoin", card, top(Vec2{0.0f, -490.0f}, Vec2{640.0f, 150.0f}));
    // The group sits on the area around the button, so one switch covers the button and all it
    // contains.
    popup->btnHideXCoin = claim->Owner()->AddComponent<CanvasGroup>();
    Button* xcoin = MainButton("btnXCoin", claim, Stretch(), "", ButtonLook::Primary, 60.0f, true);
    // Left to right: the ad mark, "Claim", the amount (right-aligned, room for five digits), the coin.
    Label("txtClaim", xcoin, Centered(Vec2{-124.0f, 0.0f}, Vec2{170.0f, 100.0f}), "Claim", 60.0f,
          Color::White(), true);
    // Pivot at its right end: the count's pulse grows it leftwards, away from the coin.
    Text* btnCoin =
        Label("txtBtnCoin", xcoin,
              Anchored(Vec2{0.5f, 0.5f}, Vec2{170.0f, 0.0f}, Vec2{224.0f, 100.0f}, Vec2{1.0f, 0.5f}), "0",
              PopupComplete::kBtnCoinSize, Color::Hex(0xFFF3B0), true);
    btnCoin->SetOutline(Color::Hex(0x2F8A3C), 4.0f);
    btnCoin->SetAlignment(TextAlign::Right);
    ui::CreateImage("Coin", xcoin, Centered(Vec2{230.0f, 0.0f}, Vec2{84.0f, 84.0f}),
                    Sprite::Emoji("🪙", 84.0f))
        ->SetRaycastTarget(false);
    popup->txtBtnCoin = btnCoin;
    popup->btnXCoin = xcoin;
    popup->iconAdsBtnXcoin = AdMark("iconAdsBtnXcoin", xcoin);
    popup->btnSkip = MainButton("btnSkip", card, top(Vec2{0.0f, -640.0f}, Vec2{300.0f, 96.0f}), "Skip",
                                ButtonLook::Quiet, 44.0f);
    return f.root;
}
// Everything above canvas y 0 in the popups that carry the MREC.
constexpr Vec2 kMrecCard{0.0f, 440.0f};

// One dialog for both boosters. The title and description are kept as handles because their words
// depend on the booster, and both icons are built in the same spot, to be shown one at a time.
GameObject* BuildOption(GameObject* parent)
{
    PopupFrame f = BeginPopup("optionSp", parent, kOrderOffer, kMrecCard, Vec2{820.0f, 720.0f}, "Laser");
    OptionSp* popup = f.root->AddComponent<OptionSp>();
    Attach(f, *popup);
    popup->txtTitle = f.title;
    // Halo, words and two buttons share the card below the title with some air between each.
    Image* halo = ui::CreateImage("Halo", f.card, Centered(Vec2{0.0f, 112.0f}, Vec2{180.0f, 180.0f}),
                                  Sprite::Circle(look::kWell));
    halo->SetRaycastTarget(false);
    Image* laser = ui::CreateImage("iconLaser", halo, Stretch(30.0f), Sprite::Emoji("🎯", 180.0f));
    laser->SetRaycastTarget(false);
    Image* shuffle = ui::CreateImage("iconShuffle", halo, Stretch(30.0f), Sprite::Emoji("🌀", 180.0f));
    shuffle->SetRaycastTarget(false);
    popup->iconLaser = laser->Owner();
    popup->iconShuffle = shuffle->Owner();
    popup->txtDes = Label("txtDes", f.card, Centered(Vec2{0.0f, -30.0f}, Vec2{720.0f, 80.0f}), "", 48.0f,
                          look::kInk, true);
    Button* confirm = MainButton("btnConfirm", f.card, Centered(Vec2{0.0f, -152.0f}, Vec2{560.0f, 120.0f}),
                                 "Use it", ButtonLook::Primary, 56.0f, true);
    popup->iconAds = AdMark("iconAds", confirm);
    popup->btnConfirm = confirm;
    popup->btnCancel = MainButton("btnCancel", f.card, Centered(Vec2{0.0f, -282.0f}, Vec2{320.0f, 92.0f}),
                                  "Cancel", ButtonLook::Quiet, 44.0f);
    return f.root;
}

// One booster's variant of the suggestion: its picture, its words, its paid and free buttons.
GameObject* SuggestPanel(GameObject* card, const std::string& name, const std::string& glyph,
                         const std::string& text, const std::string& action, Handle<Button>* paid,
                         Handle<Button>* free)
{
    // The panel covers the whole card, so turning it on or off swaps picture, words and both
    // buttons in one go.
    RectTransform* panel = ui::CreateRect(name, card, Stretch());
    Image* halo = ui::CreateImage("Halo", panel, Centered(Vec2{0.0f, 112.0f}, Vec2{180.0f, 180.0f}),
                                  Sprite::Circle(look::kWell));
    halo->SetRaycastTarget(false);
    ui::CreateImage("Icon", halo, Stretch(30.0f), Sprite::Emoji(glyph, 170.0f))->SetRaycastTarget(false);
    Label("txtDes", panel, Centered(Vec2{0.0f, -30.0f}, Vec2{680.0f, 80.0f}), text, 38.0f, look::kInk, true);
    Button* withAd = MainButton("btn" + action, panel, Centered(Vec2{0.0f, -152.0f}, Vec2{560.0f, 120.0f}),
                                "Use " + action, ButtonLook::Primary, 54.0f, true);
    AdMark("iconAds", withAd);
    // Same rect as the paid button: the two lie on top of each other, so just one of them should
    // be active at a time.
    Button* noAds =
        MainButton("btn" + action + "NoAds", panel, Centered(Vec2{0.0f, -152.0f}, Vec2{560.0f, 120.0f}),
                   "Free " + action, ButtonLook::Primary, 54.0f, true);
    // A sticker astride the button's top edge, clear of its words: a filled tag reads as one, bare
    // letters on the border did not.
    Image* tag =
        ui::CreateImage("FreeTag", noAds->Owner(),
                        Anchored(Vec2{1.0f, 1.0f}, Vec2{-84.0f, 2.0f}, Vec2{128.0f, 52.0f}, Vec2{0.5f, 0.5f}),
                        Sprite::RoundedRect(Color::Hex(0xD9480F), 26.0f, Color::White(), 4.0f));
    tag->SetRaycastTarget(false);
    Label("txtFree", tag, Stretch(), "FREE", 30.0f, Color::White(), true);
    *paid = withAd;
    *free = noAds;
    return panel->Owner();
}

GameObject* BuildSuggest(GameObject* parent)
{
    PopupFrame f =
        BeginPopup("popupSuggest", parent, kOrderOffer, kMrecCard, Vec2{820.0f, 720.0f}, "Need a hand?");
    PopupSuggest* popup = f.root->AddComponent<PopupSuggest>();
    Attach(f, *popup);
    popup->panelLaser = SuggestPanel(f.card, "panelLaser", "🎯", "Jar nearly full? Zap 4 pieces away!",
                                     "laser", &popup->btnLaser, &popup->btnLaserNoAds);
    popup->panelShuffle = SuggestPanel(f.card, "panelShuffle", "🌀", "Stuck? Shake every piece up!", "shuffle",
                                       &popup->btnShuffle, &popup->btnShuffleNoAds);
    // Both panels fill the same card; with shuffle off, it starts out with just the laser panel.
    popup->panelShuffle->SetActive(false);
    popup->btnNothanks = MainButton("btnNothanks", f.card, Centered(Vec2{0.0f, -282.0f}, Vec2{320.0f, 92.0f}),
                                    "No thanks", ButtonLook::Quiet, 42.0f);
    return f.root;
}

GameObject* BuildNewEmoji(GameObject* parent)
{
    PopupFrame f =
        BeginPopup("popupNewEmoji", parent, kOrderOffer, kMrecCard, Vec2{820.0f, 740.0f}, "New piece!");
    PopupNewEmoji* popup = f.root->AddComponent<PopupNewEmoji>();
    Attach(f, *popup);
    Image* glow =
        ui::CreateImage("Glow", f.card, Centered(Vec2{0.0f, 100.0f}, Vec2{290.0f, 290.0f}),
                        Sprite::RadialGradient(Color::Hex(0xFFE9A8), Color{1.0f, 0.95f, 0.8f, 0.0f}));
    glow->SetRaycastTarget(false);
    Image* preview =
        ui::CreateImage("previewIcon", f.card, Centered(Vec2{0.0f, 110.0f}, Vec2{210.0f, 210.0f}));
    preview->SetRaycastTarget(false);
    preview->SetPreserveAspect(true);
    popup->previewIcon = preview;
    popup->txtNameEmoji = Label("txtNameEmoji", f.card, Centered(Vec2{0.0f, -50.0f}, Vec2{740.0f, 80.0f}), "",
                                56.0f, look::kInk, true);
    Button* take = MainButton("btnGetEmoji", f.card, Centered(Vec2{0.0f, -170.0f}, Vec2{560.0f, 120.0f}),
                              "Next piece", ButtonLook::Primary, 54.0f, true);
    popup->goIconAds = AdMark("goIconAds", take);
    popup->btnGetEmoji = take;
    // Hangs on the lower right of the button, which ends at x 280 and y -230, with the finger
    // pointing up into it. It ignores raycasts, so it does not block the tap it asks for.
    Image* hand =
        ui::CreateImage("imageHandTut", f.card, Centered(Vec2{250.0f, -230.0f}, Vec2{110.0f, 110.0f}),
                        Sprite::Emoji("👆", 110.0f));
    hand->SetRaycastTarget(false);
    popup->imageHandTut = hand->Owner();
    popup->btnContinue = MainButton("btnContinue", f.card, Centered(Vec2{0.0f, -295.0f}, Vec2{320.0f, 92.0f}),
                                    "Continue", ButtonLook::Quiet, 44.0f);
    return f.root;
}

GameObject* BuildDocs(GameObject* parent)
{
    PopupFrame f =
        BeginPopup("popupDocs", parent, kOrderOffer, Vec2{0.0f, 20.0f}, Vec2{900.0f, 1320.0f}, "How to play");
    PopupDocs* popup = f.root->AddComponent<PopupDocs>();
    Attach(f, *popup);
    popup->window = f.card;
    Label("txtHow", f.card, Centered(Vec2{0.0f, 430.0f}, Vec2{800.0f, 140.0f}),
          "Aim with the cat and drop. Two equal pieces merge into the next one. Keep the pile under the red "
          "line!",
          40.0f, look::kSoftInk);
    Image* well = ui::CreateImage("Ladder", f.card, Centered(Vec2{0.0f, -20.0f}, Vec2{820.0f, 700.0f}),
                                  Sprite::RoundedRect(look::kWell, 36.0f));
    well->SetRaycastTarget(false);
    // Twelve cells, four to a row, like the result grid but 230 apart downwards to make room for
    // the badges. Cell 7 lands at x = 300, y = 0 and is named Level8.
    for (int i = 0; i < 12; ++i)
    {
        const float x = -300.0f + (i % 4) * 200.0f;
        const float y = 230.0f - (i / 4) * 230.0f;
        RectTransform* cell =
            ui::CreateRect("Level" + std::to_string(i + 1), well, Centered(Vec2{x, y}, Vec2{190.0f, 210.0f}));
        Image* icon = ui::CreateImage("icon", cell, Centered(Vec2{0.0f, 20.0f}, Vec2{140.0f, 140.0f}));
        icon->SetRaycastTarget(false);
        icon->SetPreserveAspect(true);
        Image* badge = ui::CreateImage("Badge", cell, Centered(Vec2{0.0f, -78.0f}, Vec2{64.0f, 44.0f}),
                                       Sprite::RoundedRect(look::kInk, 22.0f));
        badge->SetRaycastTarget(false);
        Label("Level", badge, Stretch(), std::to_string(i + 1), 30.0f, Color::White(), true);
        // The arrow sits 100 right of the cell's centre, halfway to the next cell at 200. The last
        // column (3, 7, 11) has no neighbour on its right, so it gets none.
        if (i % 4 != 3)
            ui::CreateImage("Arrow", cell, Centered(Vec2{100.0f, 20.0f}, Vec2{36.0f, 36.0f}),
                            Sprite::Emoji("▶️", 36.0f))
                ->SetRaycastTarget(false);
        // Index 0 holds the icon over badge 1, so the list counts from 0 and the badges from 1.
        popup->listsEmoji.emplace_back(icon);
    }
    popup->btnOkay = MainButton("btnOkay", f.card, Centered(Vec2{0.0f, -520.0f}, Vec2{440.0f, 124.0f}),
                                "Okay", ButtonLook::Primary, 56.0f);
    popup->btnClose = CloseButton("btnClose", f.card);
    return f.root;
}
} // namespace

// Takes the canvas to build on and the registry to fill. Which popup covers which is set by the
// kOrder values, not by the order of the calls here.
void BuildGamePopups(GameObject* canvasRoot, UIGameManager& registry)
{
    RectTransform* popups = ui::CreateRect("Popups", canvasRoot, Stretch());
    // On the container and not on a popup, so it stays active while the popups are hidden.
    popups->Owner()->AddComponent<PauseKey>();
    registry.popupSetting = BuildSetting(popups->Owner(), true);
    registry.rank = BuildRank(popups->Owner());
    registry.popupWarning = BuildWarning(popups->Owner());
    registry.popupComplete = BuildComplete(popups->Owner());
    registry.popupSuggest = BuildSuggest(popups->Owner());
    registry.popupNewEmoji = BuildNewEmoji(popups->Owner());
    registry.popupDocs = BuildDocs(popups->Owner());
    GameObject* option = BuildOption(popups->Owner());
    // This root goes to the GamePanel and not to the registry. Without a GamePanel under the
    // canvas the dialog is still built, but no handle here keeps it.
    if (GamePanel* panel = canvasRoot->GetComponentInChildren<GamePanel>(true)) panel->optionSp = option;
    App* app = App::Current();
    // For autoplay runs. It is created in the persistent scene, so it outlives this one, and the
    // Find test keeps the next game scene from adding another.
    if (app && app->GetOptions().autoplay && !Singleton<PopupAutoAnswer>::Find())
        GameObject::CreateIn(Engine::Current().PersistentScene(), "PopupAutoAnswer")
            ->AddComponent<PopupAutoAnswer>();
    if (app && !app->GetOptions().openPopup.empty())
    {
        // Sits on the container, which is not hidden with the popups, so its OnFrame runs; both
        // fields are set before the first frame.
        PopupOpener* opener = popups->Owner()->AddComponent<PopupOpener>();
        opener->name = app->GetOptions().openPopup;
        opener->registry = &registry;
    }
}

} // namespace popupui
