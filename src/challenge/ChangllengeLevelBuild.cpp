/*
 * Builds the level list panel and its info popup in code and fills the handles their components
 * work through. The info popup comes first, because every level button is given a handle to it.
 * The buttons are then made in ladder order, one per level, inside a scrolled grid. Texts such as
 * "1" or "x1" are placeholders that the Setup methods overwrite, and the choice between cleared,
 * open and locked is also left to them.
 */
#include "challenge/ChangllengeLevelBuild.h"

#include "challenge/ChangllengeLevel.h"
#include "challenge/DataChallange.h"
#include "platform/anim/Animator.h"
#include "platform/anim/PopupClips.h"
#include "platform/object/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "ui/ButtonEffect.h"
#include "ui/PopupBuild.h"

#include <string>

using namespace platform;
using namespace popupui;
using platform::ui::Anchored;
using platform::ui::Centered;
using platform::ui::Stretch;

namespace challengeui
{

namespace
{
// The grid cell. The button inside is 184 wide, which leaves 13 free on each side.
constexpr Vec2 kCell{210.0f, 210.0f};
// One colour per block of five levels, so the ladder reads in steps.
constexpr Color kBlockColors[] = {Color::Hex(0x7BD66B), Color::Hex(0x4DC3E8), Color::Hex(0xFFB23F),
                                  Color::Hex(0xB46BFF), Color::Hex(0xFF6B8A)};

// Takes an image out of hit testing, so decoration laid over a button does not swallow its taps.
// Returns the same image, so it can wrap a create call.
Image* NoTap(Image* image)
{
    image->SetRaycastTarget(false);
    return image;
}

ButtonLevel* BuildButton(GameObject* content, int id, InfoLevel* info)
{
    RectTransform* cell = ui::CreateRect("Level" + std::to_string(id + 1), content, Centered(Vec2{}, kCell));
    // Whole blocks of five share a colour and the colours repeat after 25 levels: id 7 gives 7 / 5
    // = 1, the second colour, and id 25 gives 5 % 5 = 0, the first again.
    const Color color = kBlockColors[(id / 5) % 5];
    // The border and the number's outline use the fill at 70% brightness, so they follow the
    // block's colour.
    Color edge{color.r * 0.7f, color.g * 0.7f, color.b * 0.7f, 1.0f};
    Button* button = ui::CreateButton("btnSelf", cell, Centered(Vec2{}, Vec2{184.0f, 184.0f}),
                                      Sprite::RoundedRect(color, 46.0f, edge, 6.0f));
    button->Owner()->AddComponent<ButtonEffect>();
    Text* number = Label("txtLevel", button->Owner(), Centered(Vec2{0.0f, 4.0f}, Vec2{180.0f, 120.0f}), "1",
                         86.0f, Color::White(), true);
    number->SetOutline(edge, 5.0f);
    Image* done = NoTap(ui::CreateImage(
        "done", button->Owner(), Anchored(Vec2{1, 0}, Vec2{6, -6}, Vec2{70, 70}), Sprite::Emoji("✅", 70.0f)));
    done->Owner()->SetActive(false);

    // The open level pulses.
    Animator* pulse = button->Owner()->AddComponent<Animator>();
    // Two states driven by one flag: ButtonLevel::Setup sets isOnSelect for a level that is
    // neither cleared nor locked, and clearing the flag leads back to Idle.
    pulse->AddState("Idle");
    pulse->AddState("Select", Pulse(1.08f, 1.0f));
    pulse->AddTransition({"Idle", "Select", {{"isOnSelect", true}}, false});
    pulse->AddTransition({"Select", "Idle", {{"isOnSelect", false}}, false});
    // Unscaled time keeps the pulse going whatever the game's time scale is.
    pulse->updateMode = AnimatorUpdateMode::UnscaledTime;

    // A sibling drawn over the button: it takes the tap, so a locked level opens nothing.
    Image* locked =
        ui::CreateImage("locked", cell, Centered(Vec2{}, Vec2{184.0f, 184.0f}),
                        Sprite::RoundedRect(Color::Hex(0xB9AFA6), 46.0f, Color::Hex(0x8C8178), 6.0f));
    NoTap(ui::CreateImage("Padlock", locked, Centered(Vec2{0.0f, 16.0f}, Vec2{84.0f, 84.0f}),
                          Sprite::Emoji("🔒", 84.0f)));
    Text* lockedNumber =
        Label("txtLevelLocked", locked, Anchored(Vec2{0.5f, 0.0f}, Vec2{0.0f, 12.0f}, Vec2{160.0f, 56.0f}),
              "1", 44.0f, Color::White(), true);
    (void)lockedNumber;
    locked->Owner()->SetActive(false);

    // The component sits on the cell, the parent of both the button and the lock.
    // ButtonLevel::OnCreated reads btnSelf to attach the tap, so the handles must be filled before
    // it runs.
    ButtonLevel* level = cell->Owner()->AddComponent<ButtonLevel>();
    level->btnSelf = button;
    level->txtLevel = number;
    level->txtLevelLocked = lockedNumber;
    level->locked = locked->Owner();
    level->done = done->Owner();
    level->infoLevel = info;
    level->pulse = pulse;
    return level;
}

InfoLevel* BuildInfo(GameObject* popupParent, int order)
{
    // Built for four target rows; SetUp fits the card to the level's rows. What is above the rows
    // hangs from the card's top, the prize and the buttons from its bottom.
    const Vec2 size{820.0f, 900.0f};
    PopupFrame f = BeginPopup("infoLevel", popupParent, order, Vec2{0.0f, 470.0f}, size, "Level 1");
    InfoLevel* info = f.root->AddComponent<InfoLevel>();
    // The frame's title doubles as txtLevel below, so InfoLevel::SetUp replaces the "Level 1"
    // given here.
    Attach(f, *info);
    info->txtLevel = f.title;
    const Vec2 top{0.5f, 1.0f}, bottom{0.5f, 0.0f}, centre{0.5f, 0.5f};
    Label("Caption", f.card, Anchored(top, Vec2{0.0f, -176.0f}, Vec2{640.0f, 60.0f}, centre),
          "Make these pieces", 44.0f, look::kSoftInk);
    const float rowH = 96.0f;
    info->rows.card = f.card->Rect();
    info->rows.firstRowY = 274.0f;
    info->rows.rowHeight = rowH;
    // The distances hold for any number of rows n. The card is 554 + 96n tall and the last row's
    // centre lies 274 + 96(n - 1) below its top, so that centre is 376 above the bottom and its
    // slot ends at 328. The prize's top is at 230 + 48 = 278, which leaves the 50.
    info->rows.heightWithoutRows = 554.0f; // the last row 50 above the prize
    // Four matches DataChallange::kMaxTargets, the most targets the loader accepts. Raising that
    // limit needs more rows here, or the extra targets would not be shown.
    for (int i = 0; i < 4; ++i)
    {
        // Placed with the same RowY that SetUp uses later, so building and refilling agree. The
        // well is 10 lower than the row height, which leaves a gap of 10 between neighbouring
        // rows.
        Image* well = NoTap(
            ui::CreateImage("Target" + std::to_string(i), f.card,
                            Anchored(top, Vec2{0.0f, info->rows.RowY(i)}, Vec2{620.0f, rowH - 10.0f}, centre),
                            Sprite::RoundedRect(look::kWell, 30.0f)));
        ElementUITargetChallenge* row = well->Owner()->AddComponent<ElementUITargetChallenge>();
        // The id picks the target and must equal the row's place in elementsChallenges:
        // InfoLevel::SetUp shows and places rows by list index, while the row itself reads its
        // target by id.
        row->id = i;
        Image* disc = NoTap(ui::CreateImage("Disc", well,
                                            Anchored(Vec2{0, 0.5f}, Vec2{24, 0}, Vec2{72, 72}, Vec2{0, 0.5f}),
                                            Sprite::Circle(Color::White(), Color{1, 1, 1, 0.9f}, 4.0f)));
        Image* emoji = NoTap(ui::CreateImage("emoji", disc, Centered(Vec2{}, Vec2{56, 56})));
        emoji->SetPreserveAspect(true);
        Text* amount =
            Label("txtAmount", well, Anchored(Vec2{0, 0.5f}, Vec2{120, 0}, Vec2{300, 80}, Vec2{0, 0.5f}),
                  "x1", 52.0f, look::kInk, true);
        amount->SetAlignment(TextAlign::Left);
        row->emoji = emoji;
        row->disc = disc;
        row->txtAmount = amount;
        info->elementsChallenges.emplace_back(row);
    }
    Image* prize = NoTap(ui::CreateImage("Prize", f.card,
                                         Anchored(bottom, Vec2{0.0f, 230.0f}, Vec2{400.0f, 96.0f}, centre),
                                         Sprite::RoundedRect(look::kInk, 44.0f)));
    NoTap(ui::CreateImage("Coin", prize, Anchored(Vec2{0, 0.5f}, Vec2{24, 0}, Vec2{72, 72}, Vec2{0, 0.5f}),
                          Sprite::Emoji("🪙", 72.0f)));
    Text* coins =
        Label("txtPrizz", prize, Anchored(Vec2{0, 0.5f}, Vec2{100, 0}, Vec2{276, 80}, Vec2{0, 0.5f}), "0",
              60.0f, Color::Hex(0xFFD43B), true);
    info->txtPrizz = coins;
    // The two buttons with equal margins to the card's edges and a gap between them.
    const float by = 95.0f;
    info->btnPlay =
        MainButton("btnPlay", f.card, Anchored(bottom, Vec2{140.0f, by}, Vec2{400.0f, 124.0f}, centre),
                   "Play", ButtonLook::Primary, 60.0f, true);
    info->btnCancel =
        MainButton("btnCancel", f.card, Anchored(bottom, Vec2{-215.0f, by}, Vec2{250.0f, 124.0f}, centre),
                   "Cancel", ButtonLook::Quiet, 50.0f);
    return info;
}
} // namespace

LevelListParts BuildChangllengeLevel(GameObject* parent, GameObject* popupParent, const LevelListDef& def)
{
    RectTransform* panelRect = ui::CreateRect("ChangllengeLevel", parent, def.rect);
    GameObject* o = panelRect->Owner();
    // Switched off before any component is added, and returned that way. OnCreated of the panel
    // and of its buttons reads handles that are only filled further down, so activate the panel
    // only once building is finished.
    o->SetActive(false);
    NoTap(ui::CreateImage("Card", o, Stretch(),
                          Sprite::RoundedRect(look::kCard, 48.0f, look::kCardBorder, 6.0f)));
    Text* title = Label("Title", o, Anchored(Vec2{0.5f, 1.0f}, Vec2{0.0f, -36.0f}, Vec2{700.0f, 120.0f}),
                        "Challenge", 92.0f, look::kInk, true);
    (void)title;
    Button* setting = ui::CreateButton("btnSetting", o, Anchored(Vec2{1, 1}, Vec2{-30, -36}, Vec2{120, 120}),
                                       Sprite::Circle(Color::Hex(0xFFD27A), Color::Hex(0xC98A2E), 6.0f));
    NoTap(
        ui::CreateImage("Icon", setting->Owner(), Centered(Vec2{}, Vec2{76, 76}), Sprite::Emoji("⚙", 76.0f)));
    setting->Owner()->AddComponent<ButtonEffect>();
    // An empty function converts to false, so the button is hidden when the host gave no settings
    // popup.
    setting->Owner()->SetActive(static_cast<bool>(def.popupSetting));

    ScrollRect* scroll =
        ui::CreateScrollView("Levels", o, ui::RectDef{{0, 0}, {1, 1}, {0, -70}, {-40, -200}});
    RectTransform* content = scroll->content.Get();
    GridLayoutGroup* grid = content->Owner()->AddComponent<GridLayoutGroup>();
    grid->cellSize = kCell;
    grid->spacing = Vec2{14.0f, 14.0f};
    grid->constraint = GridConstraint::FixedColumnCount;
    // With the default 4 columns a row is 4 * 210 + 3 * 14 = 882 wide. A host asking for more
    // columns must give the panel the width for them.
    grid->constraintCount = def.columns;
    grid->childAlignment = LayoutAlignment::UpperCenter;
    grid->padding = Padding{0, 0, 20, 40};
    grid->fitHeight = true;

    // Parented apart from the panel, so switching the panel off does not switch the popup off with
    // it.
    InfoLevel* info = BuildInfo(popupParent, def.infoSortingOrder);
    ChangllengeLevel* panel = o->AddComponent<ChangllengeLevel>();
    panel->infoLevel = info;
    panel->btnSetting = setting;
    panel->popupSetting = def.popupSetting;
    // LadderSize loads the ladder on first use and is at least 1, so the list has at least one
    // button. The loop index becomes both the place in listLevel and the id that
    // ChangllengeLevel::Setup passes on.
    for (int i = 0; i < LadderSize(); ++i)
        panel->listLevel.emplace_back(BuildButton(content->Owner(), i, info));
    // The panel subscribes to this animator's events in its OnCreated and sets the closing flag on
    // it in BeforeOuttro.
    Animator* animator = o->AddComponent<Animator>();
    SetupPopupAnimator(*animator);
    panel->animator = animator;
    return LevelListParts{panel, content, info->Owner()};
}

} // namespace challengeui
