/*
 * Puts the home scene's daily gift popup together in code and hands back its component with the
 * references filled in. BuildDailyPopup reads the day list held by GlobalConfig, asks BuildDay for
 * a card per entry and stores the returned views in list order, then adds the claim button, the
 * next-gift text and the coin effects. The state shown at the start is neutral: cards closed,
 * overlays off and the next-gift text hidden, so whoever opens the popup has to bring it up to
 * date.
 */
#include "scenes/DailyBuilder.h"

#include "core/DesignData.h"
#include "daily/DailyRewardElementUI.h"
#include "daily/DailyRewardPopUp.h"
#include "platform/anim/ParticleEffect.h"
#include "platform/object/GameObject.h"
#include "platform/tween/Ease.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/UiBuild.h"
#include "state/GlobalConfig.h"
#include "ui/PopupBuild.h"

#include <algorithm>

using namespace platform;
using platform::ui::Anchored;
using platform::ui::Centered;
using platform::ui::Stretch;

namespace scenes
{

namespace
{
// Four of these cells and three gaps of 22 take 4 * 196 + 3 * 22 = 850 units, which leaves 50 of
// the 900-wide scroll view for padding. Widen a cell and the fourth column no longer fits.
constexpr Vec2 kCell{196.0f, 250.0f};

// The value matters here for a skin gift alone, where it picks the skin set whose icon is shown.
SpriteRef GiftIcon(TypeGift type, int value)
{
    switch (type)
    {
    case TypeGift::Coin:
        return Sprite::Emoji("🪙", 96);
    case TypeGift::BGTheme:
        return Sprite::Emoji("🖼️", 96);
    case TypeGift::EmojiSkin:
    {
        const auto& skins = DesignData::Get().skins;
        // The clamp keeps a bad value inside the skin list: -1 shows the first set, and a value
        // past the end shows the last.
        return Sprite::Emoji(skins[static_cast<size_t>(std::clamp(value, 0, kSkinSetCount - 1))].icon, 96);
    }
    case TypeGift::None:
        break;
    }
    // A day without a second gift ends up here. The null picture does no harm because BuildDay
    // switches that half of the card off.
    return nullptr;
}

// Makes a picture that takes no raycasts, so a card's artwork doesn't catch presses.
Image* Decor(const std::string& name, ui::Parent parent, const ui::RectDef& def, SpriteRef sprite,
             Color color = Color::White())
{
    Image* image = ui::CreateImage(name, parent, def, std::move(sprite), color);
    image->SetRaycastTarget(false);
    return image;
}

DailyRewardElementUI* BuildDay(GameObject* content, const DailyData& day, DailyRewardPopUp* popup,
                               const SpriteRef& closedCard, const SpriteRef& openCard)
{
    using namespace popupui;
    RectTransform* cell = ui::CreateRect("Day" + std::to_string(day.idDay), content, Centered({0, 0}, kCell));
    GameObject* o = cell->Owner();
    Image* card = Decor("statusUI", o, Stretch(), closedCard);
    Text* title = Label("txtDay", o, Anchored({0.5f, 1}, {0, -12}, {190, 50}), "DAY", 36, look::kInk, true);
    // A single gift sits in the middle at 100 units. With two, the first shrinks to 80 and moves
    // 40 to the left, making room for the second at 46 to the right.
    const bool two = day.typeGiftSecond != TypeGift::None;
    Image* first = Decor("iconRewardFirst", o,
                         Centered({two ? -40.0f : 0.0f, 10}, {two ? 80.0f : 100.0f, two ? 80.0f : 100.0f}),
                         GiftIcon(day.typeGiftFirst, day.valueFirst));
    first->SetPreserveAspect(true);
    Text* firstText =
        Label("txtRewardFirst", o, Centered({two ? -40.0f : 0.0f, -72}, {110, 50}), "", 38, look::kInk, true);
    // The second picture and its amount share this parent, so one SetActive hides or shows both.
    RectTransform* secondRect = ui::CreateRect("rewardSecond", o, Centered({46, 0}, {100, 200}));
    Image* second = Decor("iconRewardSecond", secondRect, Centered({0, 10}, {80, 80}),
                          GiftIcon(day.typeGiftSecond, day.valueSecond));
    second->SetPreserveAspect(true);
    Text* secondText =
        Label("txtRewardSecond", secondRect, Centered({0, -72}, {100, 50}), "", 38, look::kInk, true);
    secondRect->Owner()->SetActive(two);

    Image* lockedImage =
        Decor("locked", o, Stretch(), Sprite::RoundedRect(Color{0.35f, 0.25f, 0.3f, 0.45f}, 30));
    // Over the gift pictures, clear of the amounts, which stay readable under the dimming.
    Image* claimedImage = Decor("claimed", o, Centered({0, 10}, {104, 104}), Sprite::Emoji("✅", 104));
    // Both overlays start off; the view gets their objects below and can switch them without
    // touching the gifts underneath.
    lockedImage->Owner()->SetActive(false);
    claimedImage->Owner()->SetActive(false);

    DailyRewardElementUI* view = o->AddComponent<DailyRewardElementUI>();
    view->locked = lockedImage->Owner();
    view->claimed = claimedImage->Owner();
    view->rewardSecond = secondRect->Owner();
    view->iconRewardFirst = first;
    view->iconRewardSecond = second;
    view->txtDay = title;
    view->txtRewardFirst = firstText;
    view->txtRewardSecond = secondText;
    view->statusUI = {card};
    view->popup = popup;
    view->cardClosed = closedCard;
    view->cardOpen = openCard;
    return view;
}
} // namespace

DailyRewardPopUp* BuildDailyPopup(GameObject* root, Canvas* coinCanvas, GameObject* coinTarget)
{
    using namespace popupui;
    // The list is read once, at build time. Days added to it later get no card, and an empty list
    // gives an empty grid.
    const std::vector<DailyData>& days = GlobalConfig::Ins()->dailyToday;
    PopupFrame f =
        BeginPopup("dailyRewardPopUp", root, 55, Vec2{0.0f, -60.0f}, Vec2{980.0f, 1440.0f}, "Daily Gifts");
    DailyRewardPopUp* popup = f.root->AddComponent<DailyRewardPopUp>();
    Attach(f, *popup);

    ScrollRect* scroll = ui::CreateScrollView("Days", f.card, Centered({0, 20}, {900, 1060}));
    RectTransform* content = scroll->content.Get();
    GridLayoutGroup* grid = content->Owner()->AddComponent<GridLayoutGroup>();
    grid->cellSize = kCell;
    grid->spacing = {22.0f, 22.0f};
    grid->padding = Padding{13.0f, 13.0f, 14.0f, 14.0f};
    grid->constraint = GridConstraint::FixedColumnCount;
    grid->constraintCount = 4;
    // The content's height has to follow the number of days. Thirty days at four a row make 8
    // rows, or 8 * 250 + 7 * 22 = 2154 units before padding, about twice what the view shows.
    grid->fitHeight = true;
    // Both card pictures are made once, outside the loop, and handed to each card.
    SpriteRef closedCard = Sprite::RoundedRect(look::kWell, 30, look::kCardBorder, 4);
    SpriteRef openCard = Sprite::RoundedRect(Color::Hex(0xFFB23F), 30, Color::Hex(0xD9480F), 6);
    for (const DailyData& day : days)
        popup->rewardDailyRewardElementUIs.emplace_back(
            BuildDay(content->Owner(), day, popup, closedCard, openCard));

    Button* claim = MainButton("btnClaim", f.card, Anchored({0.5f, 0}, {0, 50}, {520, 130}), "Claim all",
                               ButtonLook::Primary, 60, true);
    // Takes the same place and size as the claim button, so the two must not show together. The
    // text starts hidden and the button visible.
    Text* next =
        Label("txtNextGift", f.card, Anchored({0.5f, 0}, {0, 50}, {860, 130}), "", 50, look::kSoftInk, true);
    next->Owner()->SetActive(false);
    Button* close = CloseButton("closeBtn", f.card);

    // The flying coins go above the popup and the lifted counter.
    Canvas* flight = ui::CreateCanvas("coinEff", 90, f.root);
    // This effect goes on the caller's coin target, not under the popup, so its place follows the
    // counter.
    ParticleEffect* burst = coinTarget->AddComponent<ParticleEffect>();
    burst->playOnAwake = false;
    burst->duration = 0.3f;
    burst->shape = EmitShape::Circle;
    burst->shapeRadius = 0.3f;
    burst->bursts = {ParticleBurst{0.0f, 10}};
    burst->rateOverTime = 0.0f;
    burst->startLifetime = FloatRange{0.3f, 0.6f};
    burst->startSpeed = FloatRange{1.5f, 3.0f};
    burst->startSize = FloatRange{0.2f, 0.35f};
    burst->sprite = Sprite::Emoji("✨");
    // Above the coin canvas at 90, so the sparkle covers the arriving coins.
    burst->sortingOrder = 95;

    popup->coinOj = coinCanvas;
    popup->coinOjTarget = coinTarget;
    popup->coinEff = flight->Owner();
    popup->effCoinExplos = burst;
    popup->closeBtn = close;
    popup->btnClaim = claim;
    popup->txtNextGift = next;
    popup->btnDismiss = close;
    // Slow at both ends: a quarter of the way through the time the curve has covered 4 * 0.25^3 =
    // 0.0625 of the distance, and at half time exactly half.
    popup->curve = [](float t) { return EaseValue(Ease::InOutCubic, t); };
    return popup;
}

} // namespace scenes
