/*
 * Builds the two result popups and the give-up confirmation as UI trees in code, and hands their
 * roots to the UIGameManager registry. Each builder makes a frame with BeginPopup, adds the
 * popup's component to the root, attaches the two, then creates the widgets and stores them in the
 * component's fields. The result popups share ResultBody and FootButtons, while the confirmation
 * lays out its own card. Their content hangs from the card's top or bottom edge, because the
 * card's height changes with the number of targets.
 */
#include "challenge/ChallengePopupsBuild.h"

#include "challenge/ChallengeMode.h"
#include "challenge/GameDone.h"
#include "core/UIGameManager.h"
#include "platform/object/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiBuild.h"
#include "ui/PopupBuild.h"

#include <string>
#include <utility>

using namespace platform;
using namespace popupui;
using platform::ui::Anchored;
using platform::ui::Centered;
using platform::ui::Stretch;

namespace challengeui
{

namespace
{
// Above the in-game panel and the target panels, under the settings popup.
constexpr int kOrderResult = 50;
// Higher than kOrderResult, so the confirmation lies over a result popup if both are open.
constexpr int kOrderConfirm = 52;
// Cards stay above canvas y 0: the MREC covers the lower half.
constexpr Vec2 kCardCentre{0.0f, 470.0f};
// The step from one row to the next. Row draws its well 10 shorter, 86 high, which leaves a gap of
// 10 between neighbours.
constexpr float kRowHeight = 96.0f;
// The two bottom buttons (250 and 400 wide) with equal margins to the 820-wide card's edges.
constexpr float kNarrowX = -215.0f;
// The narrow button's left edge is at -215 - 125 = -340 and the wide one's right edge at 140 + 200
// = 340, so both are 70 from the card's edges at -410 and 410. Between them remain 30 units, from
// -90 to -60.
constexpr float kWideX = 140.0f;

constexpr Vec2 kTop{0.5f, 1.0f}, kBottom{0.5f, 0.0f}, kCentre{0.5f, 0.5f};

// y: under the card's top.
ElementUIChallengFail* Row(GameObject* card, int id, float y)
{
    // The id is both the row's index and part of its object name, so the four rows are Target0 to
    // Target3.
    Image* well = ui::CreateImage("Target" + std::to_string(id), card,
                                  Anchored(kTop, Vec2{0.0f, y}, Vec2{620.0f, kRowHeight - 10.0f}, kCentre),
                                  Sprite::RoundedRect(look::kWell, 30.0f));
    well->SetRaycastTarget(false);
    ElementUIChallengFail* row = well->Owner()->AddComponent<ElementUIChallengFail>();
    row->id = id;
    Image* disc = ui::CreateImage(
        "Disc", well, Anchored(Vec2{0.0f, 0.5f}, Vec2{24.0f, 0.0f}, Vec2{72.0f, 72.0f}, Vec2{0.0f, 0.5f}),
        Sprite::Circle(Color::White(), Color{1, 1, 1, 0.9f}, 4.0f));
    disc->SetRaycastTarget(false);
    // Created without a sprite, like process below, because the target and its outcome are not
    // known while building. The aspect ratio is preserved so that a sprite that isn't square is
    // not stretched.
    Image* emoji = ui::CreateImage("emoji", disc, Centered(Vec2{}, Vec2{56.0f, 56.0f}));
    emoji->SetRaycastTarget(false);
    emoji->SetPreserveAspect(true);
    Text* amount =
        Label("txtAmount", well,
              Anchored(Vec2{0.0f, 0.5f}, Vec2{120.0f, 0.0f}, Vec2{300.0f, 80.0f}, Vec2{0.0f, 0.5f}), "x1",
              52.0f, look::kInk, true);
    amount->SetAlignment(TextAlign::Left);
    Image* process =
        ui::CreateImage("process", well,
                        Anchored(Vec2{1.0f, 0.5f}, Vec2{-24.0f, 0.0f}, Vec2{68.0f, 68.0f}, Vec2{1.0f, 0.5f}));
    process->SetRaycastTarget(false);
    row->emoji = emoji;
    row->disc = disc;
    row->txtAmount = amount;
    row->process = process;
    // Both outcome marks are made in advance at 68, the size of the process image.
    row->missionDone = Sprite::Emoji("✅", 68.0f);
    row->missionFail = Sprite::Emoji("❌", 68.0f);
    return row;
}

// Title, level line and the four target rows, hung from the card's top; SetUp fits the card's
// height to the level's rows, so what goes under them hangs from the card's bottom.
void ResultBody(PopupFrame& f, GameDone& popup, const std::string& subtitle, Color subColor,
                float heightWithoutRows)
{
    // The frame's title doubles as the level line, so the "Level 1" given to BeginPopup is only a
    // starting text.
    popup.txtLevel = f.title;
    Label("txtResult", f.card, Anchored(kTop, Vec2{0.0f, -180.0f}, Vec2{640.0f, 70.0f}, kCentre), subtitle,
          54.0f, subColor, true);
    popup.rows.card = f.card->Rect();
    // These measures have to be set before the loop, which asks rows.RowY for the place of each
    // row.
    popup.rows.firstRowY = 274.0f;
    popup.rows.rowHeight = kRowHeight;
    popup.rows.heightWithoutRows = heightWithoutRows;
    for (int i = 0; i < 4; ++i)
        popup.challengFailList.emplace_back(Row(f.card, i, popup.rows.RowY(i)));
}

// The two buttons at the card's foot: the main one, wide, on the right; Home on the left.
std::pair<Button*, Button*> FootButtons(GameObject* card, const char* name, const char* text, float fontSize)
{
    // Measured from the card's bottom to the buttons' centres: at 124 high they end 95 - 62 = 33
    // above the edge, whatever height the card gets.
    const float by = 95.0f;
    Button* main = MainButton(name, card, Anchored(kBottom, Vec2{kWideX, by}, Vec2{400.0f, 124.0f}, kCentre),
                              text, ButtonLook::Primary, fontSize, true);
    Button* home =
        MainButton("btnHome", card, Anchored(kBottom, Vec2{kNarrowX, by}, Vec2{250.0f, 124.0f}, kCentre),
                   "Home", ButtonLook::Quiet, 50.0f);
    return {main, home};
}

GameObject* BuildComplete(GameObject* parent, ChallengeMode* mode)
{
    // Centred on y 470, a card 900 high reaches down to 470 - 450 = 20, just above canvas y 0.
    const Vec2 size{820.0f, 900.0f};
    PopupFrame f = BeginPopup("levelChallengeComplete", parent, kOrderResult, kCardCentre, size, "Level 1");
    LevelChallengeComplete* popup = f.root->AddComponent<LevelChallengeComplete>();
    Attach(f, *popup);
    popup->challengeMode = mode;
    // The prize's top edge is 230 + 48 = 278 above the card's bottom. With rows 96 apart, the last
    // one's lower edge is 554 - 274 + 96 - 48 = 328 above it for any number of rows, which gives
    // the 50.
    ResultBody(f, *popup, "Cleared!", Color::Hex(0x2F8A3C), 554.0f); // the last row 50 above the prize
    // The prize, counted when the popup opens.
    Image* prize =
        ui::CreateImage("Prize", f.card, Anchored(kBottom, Vec2{0.0f, 230.0f}, Vec2{400.0f, 96.0f}, kCentre),
                        Sprite::RoundedRect(look::kInk, 44.0f));
    prize->SetRaycastTarget(false);
    ui::CreateImage("Coin", prize,
                    Anchored(Vec2{0.0f, 0.5f}, Vec2{24.0f, 0.0f}, Vec2{72.0f, 72.0f}, Vec2{0.0f, 0.5f}),
                    Sprite::Emoji("🪙", 72.0f))
        ->SetRaycastTarget(false);
    // The coin ends at 24 + 72 = 96, so the text starts at 100. It ends at 376 in the 400-wide
    // pill, leaving the same margin of 24 as on the coin's side.
    Text* coins = Label("txtCoin", prize,
                        Anchored(Vec2{0.0f, 0.5f}, Vec2{100.0f, 0.0f}, Vec2{276.0f, 80.0f}, Vec2{0.0f, 0.5f}),
                        "+0", 60.0f, Color::Hex(0xFFD43B), true);
    popup->txtCoin = coins;
    auto [next, home] = FootButtons(f.card, "btnNextLevel", "Next Level", 54.0f);
    popup->btnNextLevel = next;
    popup->btnHomeOwn = home;
    // Shown after a Home tap: takes every further tap while the interstitial is out.
    Image* block = ui::CreateImage("blockRaycast", f.root, Stretch(),
                                   Sprite::RoundedRect(Color::White(), 0.0f), Color{0, 0, 0, 0.01f});
    // Has to start inactive: it stretches over the whole popup and was created after the buttons,
    // so it would take their taps.
    block->Owner()->SetActive(false);
    popup->blockRaycast = block->Owner();
    return f.root;
}

GameObject* BuildFail(GameObject* parent, ChallengeMode* mode)
{
    const Vec2 size{820.0f, 820.0f};
    PopupFrame f = BeginPopup("levelChallengeFail", parent, kOrderResult, kCardCentre, size, "Level 1");
    LevelChallengeFail* popup = f.root->AddComponent<LevelChallengeFail>();
    Attach(f, *popup);
    popup->challengeMode = mode;
    ResultBody(f, *popup, "The jar is full", look::kTitle, 460.0f); // 75 above the buttons
    auto [retry, home] = FootButtons(f.card, "btnRetry", "Retry", 56.0f);
    popup->btnRetry = retry;
    popup->btnHome = home;
    return f.root;
}

GameObject* BuildConfirm(GameObject* parent)
{
    const Vec2 size{800.0f, 600.0f};
    PopupFrame f = BeginPopup("popupConfirmChallange", parent, kOrderConfirm, kCardCentre, size, "Give up?");
    PopupConfirmChallange* popup = f.root->AddComponent<PopupConfirmChallange>();
    Attach(f, *popup);
    Label("Message", f.card, Centered(Vec2{0.0f, 100.0f}, Vec2{680.0f, 150.0f}),
          "Watch an ad to clear half of the jar and keep going.", 44.0f, look::kSoftInk)
        ->SetWrap(true);
    Button* playOn = MainButton("btnPlayon", f.card, Centered(Vec2{0.0f, -45.0f}, Vec2{520.0f, 128.0f}),
                                "Play on", ButtonLook::Primary, 58.0f, true);
    AdMark("AdMark", playOn);
    popup->btnPlayon = playOn;
    // Its top edge is at -200 + 55 = -145 and the lower edge of Play on at -45 - 64 = -109, so 36
    // units separate the two choices.
    popup->btnGiveup = MainButton("btnGiveup", f.card, Centered(Vec2{0.0f, -200.0f}, Vec2{360.0f, 110.0f}),
                                  "Give up", ButtonLook::Danger, 48.0f);
    return f.root;
}
} // namespace

void BuildChallengePopups(GameObject* canvasRoot, UIGameManager& registry, ChallengeMode* mode)
{
    // One stretched parent holds all three popups, so their card positions are measured from the
    // canvas centre.
    RectTransform* popups = ui::CreateRect("ChallengePopups", canvasRoot, Stretch());
    registry.levelChallengeComplete = BuildComplete(popups->Owner(), mode);
    registry.levelChallengeFail = BuildFail(popups->Owner(), mode);
    registry.popupConfirmChallange = BuildConfirm(popups->Owner());
}

} // namespace challengeui
