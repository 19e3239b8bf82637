#include "scenes/NativeAdsBuilder.h"

#include "ads/NativeAdsUI.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

using namespace platform;
using platform::ui::Anchored;
using platform::ui::Stretch;

namespace scenes
{

namespace
{
constexpr Color kInk = Color::Hex(0x2A2233);
constexpr Color kSoft = Color::Hex(0x7A7088);
constexpr Color kBorder = Color::Hex(0xD9D2E0);
constexpr int kLayerUi = 5; // collides with nothing the shop has

// The SDK's click areas for the icon and the headline: triggers that follow their rectangles.
BoxCollider2D* ClickArea(GameObject* o)
{
    o->layer = kLayerUi;
    BoxCollider2D* box = o->AddComponent<BoxCollider2D>();
    box->SetTrigger(true);
    box->SetFitRect(true);
    return box;
}

Text* Line(const char* name, GameObject* parent, const ui::RectDef& def, float size, Color color, bool bold)
{
    Text* t = ui::CreateText(name, parent, def, "", size, color, TextAlign::Left);
    if (bold) t->SetStyle(FontStyle::Bold);
    t->SetRaycastTarget(true); // a tap on it is a click on the ad
    return t;
}
} // namespace

NativeAdsUI* BuildNativeAdsUI(ui::Parent parent, const ui::RectDef& def)
{
    Image* card =
        ui::CreateImage("NativeAdsUI", parent, def, Sprite::RoundedRect(Color::White(), 34, kBorder, 4));
    card->SetRaycastTarget(false);
    GameObject* o = card->Owner();
    NativeAdsUI* panel = o->AddComponent<NativeAdsUI>();

    // --- while loading: a soft placeholder of the card's layout and the word.
    GameObject* loading = ui::CreateRect("_loading", o, Stretch())->Owner();
    Image* placeholder = ui::CreateImage("Icon", loading, Anchored({0, 0.5f}, {28, 0}, {112, 112}, {0, 0.5f}),
                                         Sprite::RoundedRect(Color::Hex(0xEEEAF2), 24));
    placeholder->SetRaycastTarget(false);
    Text* word = ui::CreateText("Label", loading, Anchored({0, 0.5f}, {166, 16}, {600, 70}, {0, 0.5f}),
                                "Loading\xE2\x80\xA6", 40, kSoft, TextAlign::Left);
    word->SetRaycastTarget(false);
    DoFade(word, 0.35f, 0.7f).SetLoops(-1, LoopType::Yoyo).SetUpdate(true);

    // --- the ad
    GameObject* content = ui::CreateRect("_content", o, Stretch())->Owner();
    Image* icon =
        ui::CreateImage("_icon", content, Anchored({0, 0.5f}, {28, 0}, {112, 112}, {0, 0.5f}), nullptr);
    icon->SetPreserveAspect(true);
    icon->SetRaycastTarget(true);
    // Room for a headline of two lines beside the call to action, the advertiser under it.
    Text* headline =
        Line("_adHeadline", content, Anchored({0, 0.5f}, {166, 20}, {580, 84}, {0, 0.5f}), 32, kInk, true);
    headline->SetWrap(true);
    Text* advertiser = Line("_adAdvertiser", content, Anchored({0, 0.5f}, {234, -46}, {510, 40}, {0, 0.5f}),
                            28, kSoft, false);
    Image* cta = ui::CreateImage("Cta", content, Anchored({1, 0.5f}, {-28, -6}, {220, 96}, {1, 0.5f}),
                                 Sprite::RoundedRect(Color::Hex(0x2F9E5B), 48, Color::Hex(0x1F7A43), 4));
    cta->SetRaycastTarget(false);
    Text* callToAction = ui::CreateText("_adCallToAction", cta, Stretch(), "", 38, Color::White());
    callToAction->SetStyle(FontStyle::Bold);
    callToAction->SetRaycastTarget(true);
    Image* adChoices =
        ui::CreateImage("_adChoices", content, Anchored({1, 1}, {-14, -10}, {34, 34}, {1, 1}), nullptr);
    adChoices->SetRaycastTarget(true);
    content->SetActive(false);

    // --- the "Ad" badge before the advertiser, in both states: a player always knows what the card is.
    Image* badge = ui::CreateImage("AdBadge", o, Anchored({0, 0.5f}, {166, -46}, {56, 32}, {0, 0.5f}),
                                   Sprite::RoundedRect(Color::Hex(0xFFC83D), 8));
    badge->SetRaycastTarget(false);
    ui::CreateText("Label", badge, Stretch(), "Ad", 24, Color::Hex(0x3A2A05))->SetStyle(FontStyle::Bold);

    panel->_content = content;
    panel->_loading = loading;
    panel->_icon = icon;
    panel->_adChoices = adChoices;
    panel->_adHeadline = headline;
    panel->_adCallToAction = callToAction;
    panel->_adAdvertiser = advertiser;
    panel->_col = ClickArea(icon->Owner());
    panel->adHeadLine = ClickArea(headline->Owner());
    return panel;
}

} // namespace scenes
