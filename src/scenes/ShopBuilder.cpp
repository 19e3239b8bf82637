/*
 * Builds the closed shop screen from the designer data: a header, two tabs, the native ad card,
 * and one scrolling page each for skins and backgrounds. The item builders create a card's widgets
 * first and then hand the pointers to its ItemSkinShop or ItemBgShop, and BuildShop does the same
 * for the Shop component, which has to exist before the items because each one keeps a pointer to
 * it. Card sprites come from two caches, Glyph and Shape. ShopGlyphs lists those same cached
 * sprites for loading ahead, so the sizes it asks for must match the sizes the cards draw.
 */
#include "scenes/ShopBuilder.h"

#include "scenes/NativeAdsBuilder.h"

#include "core/DesignData.h"
#include "platform/anim/Animator.h"
#include "platform/anim/ParticleEffect.h"
#include "platform/anim/PopupClips.h"
#include "platform/object/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/UiBuild.h"
#include "shop/Shop.h"
#include "shop/ShopItems.h"
#include "shop/SkinPreview.h"
#include "state/GlobalConfig.h"
#include "ui/PopupBuild.h"

#include <map>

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
constexpr Color kGold = Color::Hex(0xFFD23F);
// Two of these fill a page's width exactly: 25 padding, 480, 30 spacing, 480 and 25 padding make
// 1040. Change one of these numbers and the scroll view's width in Page must follow.
constexpr Vec2 kCell{480.0f, 560.0f};

// One sprite per glyph and size for the whole run: the loading bar draws these very sprites, so
// the renderer has their textures when the shop first opens.
SpriteRef Glyph(const std::string& glyph, float size)
{
    static std::map<std::pair<std::string, float>, SpriteRef> cache;
    // The lookup inserts an empty entry for a new pair, which the next line fills. The size is
    // part of the key, so the same glyph at 70 and at 76 gives two separate sprites.
    SpriteRef& sprite = cache[{glyph, size}];
    if (!sprite) sprite = Sprite::Emoji(glyph, size);
    return sprite;
}

// The cards' shapes, shared by every item.
struct Shapes
{
    SpriteRef card = Sprite::RoundedRect(kCream, 44, kCreamBorder, 6);
    SpriteRef glow = Sprite::RoundedRect(Color::Clear(), 52, kGold, 12);
    SpriteRef frame = Sprite::RoundedRect(Color::Clear(), 18, kCreamBorder, 5);
    SpriteRef buy = Sprite::RoundedRect(Color::Hex(0x7BD66B), 52, Color::Hex(0x3E8E3A), 6);
    SpriteRef equip = Sprite::RoundedRect(Color::Hex(0xFFB23F), 52, Color::Hex(0xC77A12), 6);
    SpriteRef equipped = Sprite::RoundedRect(Color::Hex(0xE8F6E4), 52, Color::Hex(0x7BC46B), 5);
};
// Built on the first call and kept for the rest of the run, so the cards and ShopGlyphs share the
// very same sprites.
const Shapes& Shape()
{
    static const Shapes shapes;
    return shapes;
}

// Takes no taps, so a picture laid over a button leaves the button working.
Image* Decor(const std::string& name, ui::Parent parent, const ui::RectDef& def, SpriteRef sprite,
             Color color = Color::White())
{
    Image* image = ui::CreateImage(name, parent, def, std::move(sprite), color);
    image->SetRaycastTarget(false);
    return image;
}

// Takes no taps either: the price on the buy button must not catch the tap meant for the button.
Text* Label(const std::string& name, ui::Parent parent, const ui::RectDef& def, const std::string& text,
            float size, Color color = kInk, bool bold = true)
{
    Text* t = ui::CreateText(name, parent, def, text, size, color);
    if (bold) t->SetStyle(FontStyle::Bold);
    t->SetRaycastTarget(false);
    return t;
}

Button* RoundButton(const char* name, GameObject* parent, const ui::RectDef& def, const char* glyph)
{
    Button* button =
        ui::CreateButton(name, parent, def, Sprite::Circle(Color::Hex(0xFFD27A), Color::Hex(0xC98A2E), 6.0f));
    // The icon is 60 percent of the button's width: 72 units on a button of 120.
    float size = def.sizeDelta.x * 0.6f;
    Decor("Icon", button->Owner(), Centered({0, 0}, {size, size}), Sprite::Emoji(glyph, size));
    return button;
}

// A scroll view over the page area, under the native ad card, with a two-column grid content.
RectTransform* Page(const char* name, GameObject* parent, int items)
{
    // Spans from 410 down to -710. The ad card above it ends at 454 and the tabs begin at 642, so
    // moving or growing any of the three means checking the others.
    ScrollRect* scroll = ui::CreateScrollView(name, parent, Centered({0, -150}, {1040, 1120}));
    RectTransform* content = scroll->content.Get();
    GridLayoutGroup* grid = content->Owner()->AddComponent<GridLayoutGroup>();
    grid->cellSize = kCell;
    grid->spacing = {30.0f, 30.0f};
    grid->padding = Padding{25.0f, 25.0f, 20.0f, 40.0f};
    grid->constraint = GridConstraint::FixedColumnCount;
    grid->constraintCount = 2;
    // Lets the content grow with its rows, which gives the page something to scroll: four rows
    // need 20 + 4 * 560 + 3 * 30 + 40 = 2390 units against the 1120 in view.
    grid->fitHeight = true;
    (void)items;
    return content;
}

// The widgets of a card's three states: for sale, owned, and in use. The pointers are only
// borrowed, since the objects belong to the card.
struct Offer
{
    Button* buy;
    Text* price;
    Button* equip;
    GameObject* equipped;
};

Offer BuildOffer(GameObject* card, int price)
{
    Offer o;
    // All three states share this rectangle, so only one of them should be active at a time.
    const ui::RectDef slot = Anchored({0.5f, 0}, {0, 26}, {330, 104});
    o.buy = ui::CreateButton("btnBuy", card, slot, Shape().buy);
    Decor("Coin", o.buy->Owner(), Anchored({0, 0.5f}, {34, 0}, {70, 70}, {0, 0.5f}), Glyph("🪙", 70));
    o.price = Label("txtprice", o.buy->Owner(), Anchored({1, 0.5f}, {-30, 0}, {210, 90}, {1, 0.5f}),
                    std::to_string(price), 54, Color::White());
    o.price->SetOutline(Color::Hex(0x3E8E3A), 4);
    o.equip =
        ui::CreateButton("btnEquip", card, slot, Shape().equip, Color::White(), "Equip", 54, Color::White());
    // The label is a child that CreateButton made, so it has to be looked up before it can be
    // styled.
    if (Text* l = o.equip->Owner()->GetComponentInChildren<Text>(true)) l->SetStyle(FontStyle::Bold);
    // Named like a button, but only a picture: there is nothing to press once the item is in use.
    Image* marker = Decor("btnEquiped", card, slot, Shape().equipped);
    Label("Label", marker, Stretch(), "✓ Equipped", 50, Color::Hex(0x3E8E3A));
    o.equipped = marker->Owner();
    // A new card starts in the for-sale state, with only the buy button showing.
    o.equip->Owner()->SetActive(false);
    o.equipped->SetActive(false);
    return o;
}

// Adds the effect to the given object itself, not to a child. It is a single burst of 14 sprites,
// and as playOnAwake is off it waits to be played.
ParticleEffect* Sparkle(GameObject* parent)
{
    ParticleEffect* fx = parent->AddComponent<ParticleEffect>();
    fx->playOnAwake = false;
    fx->duration = 0.6f;
    fx->shape = EmitShape::Circle;
    fx->shapeRadius = 1.6f;
    fx->bursts = {ParticleBurst{0.0f, 14}};
    fx->rateOverTime = 0.0f;
    fx->startLifetime = FloatRange{0.5f, 0.9f};
    fx->startSpeed = FloatRange{0.5f, 1.5f};
    fx->startSize = FloatRange{0.25f, 0.45f};
    fx->sprite = Glyph("✨", 100);
    fx->sortingOrder = 3;
    return fx;
}

// Two states switched by one boolean: true moves from Idle to the pulse, false moves back. The
// parameter's name is the link to the code that sets it, so it must be spelled the same on both
// sides.
Animator* SelectAnimator(GameObject* o, const char* parameter, float scale, float period)
{
    Animator* a = o->AddComponent<Animator>();
    a->AddState("Idle");
    a->AddState("On", Pulse(scale, period));
    a->AddTransition({"Idle", "On", {{parameter, true}}, false});
    a->AddTransition({"On", "Idle", {{parameter, false}}, false});
    return a;
}

SkinPreview* BuildSkinPreview(GameObject* parent, const ui::RectDef& def, const SkinSetData& set)
{
    RectTransform* rect = ui::CreateRect("SkinPreview", parent, def);
    SkinPreview* preview = rect->Owner()->AddComponent<SkinPreview>();
    const float s = ShopLayout::kSkinIconSize;
    for (int i = 0; i < kLevelCount; ++i)
    {
        // Fills rows of four from the top left. With a step of s + 8, icon 0 sits at -1.5 steps
        // across and 1 step up, icon 6 at half a step right on the middle row, and icon 11 at 1.5
        // steps right and 1 step down. The row formula centres exactly three rows, so it fits
        // twelve levels.
        int col = i % 4, row = i / 4;
        Image* icon = Decor("icon" + std::to_string(i), rect,
                            Centered({(col - 1.5f) * (s + 8), (1 - row) * (s + 8)}, {s, s}),
                            Glyph(set.pieces[static_cast<size_t>(i)].glyph, s));
        icon->SetPreserveAspect(true);
        // Added in level order, so an icon's position in the list is its level.
        preview->iconsPreview.emplace_back(icon);
    }
    preview->effect = Sparkle(rect->Owner());
    preview->anim = SelectAnimator(rect->Owner(), "isOnSelect", 1.05f, 1.2f);
    return preview;
}

// The index becomes the item's TYPEEMOJI value, so it must be the set's position in the designer
// data.
ItemSkinShop* BuildSkinItem(GameObject* content, int index, const SkinSetData& set, Shop* shop)
{
    RectTransform* cell =
        ui::CreateRect("ItemSkin" + std::to_string(index), content, Centered({0, 0}, kCell));
    GameObject* o = cell->Owner();
    // Reaches 10 units past the card on each side and is created before it, so the gold border
    // shows around the card's edge.
    Image* selecting = Decor("selecting", o, Stretch(-10), Shape().glow);
    // Here the item holds the Image and the glow is hidden by disabling that component;
    // BuildBgItem holds the object and deactivates it instead. Mixing the two ways would leave a
    // glow that never shows.
    selecting->SetEnabled(false);
    // Covers the whole card and comes before the offer's buttons, so those lie above it and get
    // their own taps.
    Button* self = ui::CreateButton("btnSelf", o, Stretch(), Shape().card);
    Image* icon = Decor("iconPreview", o, Anchored({0, 1}, {26, -22}, {76, 76}, {0, 1}), Glyph(set.icon, 76));
    Text* name = Label("txtName", o, Anchored({0, 1}, {112, -26}, {340, 70}, {0, 1}), set.name, 50);
    name->SetAlignment(TextAlign::Left);
    SkinPreview* preview = BuildSkinPreview(o, Centered({0, 20}, {440, 320}), set);
    Offer offer = BuildOffer(o, set.price);

    // The fields are filled before the UpdateItem call at the end, so that call meets a complete
    // item.
    ItemSkinShop* item = o->AddComponent<ItemSkinShop>();
    item->skinPreview = preview;
    item->btnEquip = offer.equip;
    item->btnBuy = offer.buy;
    item->btnSelf = self;
    item->btnEquiped = offer.equipped;
    item->selecting = selecting;
    item->txtName = name;
    item->iconPreview = icon;
    item->skinEmoji = static_cast<TYPEEMOJI>(index);
    item->price = set.price;
    item->txtprice = offer.price;
    // A second animator, on the card itself; the preview's own one sits on the SkinPreview object,
    // so the two pulses run independently.
    item->anim = SelectAnimator(o, "ClaimedSkinFree", 1.06f, 0.8f);
    item->shop = shop;
    // The closed page shows the offers as they stand, so that its textures are made before it opens.
    item->UpdateItem();
    return item;
}

ItemBgShop* BuildBgItem(GameObject* content, int index, const BackgroundData& bg, const DesignData& design,
                        Shop* shop)
{
    RectTransform* cell = ui::CreateRect("ItemBg" + std::to_string(index), content, Centered({0, 0}, kCell));
    GameObject* o = cell->Owner();
    Image* selecting = Decor("selecting", o, Stretch(-10), Shape().glow);
    selecting->Owner()->SetActive(false);
    Button* self = ui::CreateButton("btnSelf", o, Stretch(), Shape().card);
    // Created without a sprite; the item reaches this image through iconPreview.
    Image* picture = Decor("iconPreview", o, Centered({0, 40}, {430, 350}), nullptr);
    // Stands out 4 units beyond the picture on each side, so the picture's edge lies under the
    // border.
    Decor("Frame", o, Centered({0, 40}, {438, 358}), Shape().frame);
    Text* number = Label("txtName", o, Anchored({0, 1}, {34, -34}, {90, 70}, {0, 1}), std::to_string(index),
                         46, Color::White());
    number->SetOutline(kInk, 5);
    number->SetAlignment(TextAlign::Left);
    // The logic keeps the background's index here; shown, a bare "0" sat on the frame's corner
    // beside the background's real name.
    number->Owner()->SetActive(false);
    Label("Title", o, Anchored({0.5f, 0}, {0, 140}, {440, 56}), bg.name, 40, kInk, false);

    ItemBgShop* item = o->AddComponent<ItemBgShop>();
    // One preview per skin set, all stacked on the same spot over the picture. The position in
    // skinPreview is the set's number, so the order of this loop matters.
    for (int s = 0; s < kSkinSetCount; ++s)
    {
        RectTransform* rect =
            ui::CreateRect("SkinPreview" + std::to_string(s), o, Centered({0, 40}, {430, 350}));
        SkinPreview* preview = rect->Owner()->AddComponent<SkinPreview>();
        const float xs[3] = {-130.0f, 0.0f, 130.0f};
        for (int k = 0; k < 3; ++k)
        {
            float size = ShopLayout::kBgIconSizes[k];
            const PieceData& piece = design.skins[static_cast<size_t>(s)]
                                         .pieces[static_cast<size_t>(ShopLayout::kBgPreviewLevels[k])];
            // Half the size is added to a fixed -90, so icons of different sizes stand on one
            // line: a size of 100 is centred at -40 and one of 60 at -60, and both have their
            // lower edge at -90.
            Image* icon = Decor("icon" + std::to_string(k), rect,
                                Centered({xs[k], -90 + size * 0.5f}, {size, size}), Glyph(piece.glyph, size));
            icon->SetPreserveAspect(true);
            preview->iconsPreview.emplace_back(icon);
        }
        preview->effect = Sparkle(rect->Owner());
        preview->anim = SelectAnimator(rect->Owner(), "isOnSelect", 1.04f, 1.2f);
        // Each preview starts hidden, since showing several would draw them over one another.
        rect->Owner()->SetActive(false);
        item->skinPreview.emplace_back(preview);
    }
    Offer offer = BuildOffer(o, bg.price);
    item->btnEquip = offer.equip;
    item->btnBuy = offer.buy;
    item->btnSelf = self;
    item->selecting = selecting->Owner();
    item->btnEquiped = offer.equipped;
    item->txtName = number;
    item->iconPreview = picture;
    // Counts from 0 and is the background's position in the designer data.
    item->indexBg = index;
    item->price = bg.price;
    item->txtprice = offer.price;
    item->shop = shop;
    return item;
}

// Returns the button and passes its cover back through hide, which must not be null.
Button* TabButton(const char* name, GameObject* parent, float x, const char* label, GameObject** hide)
{
    Button* b = ui::CreateButton(name, parent, Centered({x, 700}, {480, 116}),
                                 Sprite::RoundedRect(Color::Hex(0xFFE3A3), 58, Color::Hex(0xC98A2E), 5),
                                 Color::White(), label, 52, kInk);
    if (Text* l = b->Owner()->GetComponentInChildren<Text>(true)) l->SetStyle(FontStyle::Bold);
    // A pale veil with the same rectangle as the tab. It is a sibling of the button, not a child,
    // so it can be switched without touching the tab, and it takes no taps, so a veiled tab can
    // still be pressed.
    Image* cover = Decor(std::string(name) + "Hide", parent, Centered({x, 700}, {480, 116}),
                         Sprite::RoundedRect(Color{1, 1, 1, 0.45f}, 58));
    *hide = cover->Owner();
    return b;
}
} // namespace

// Each pair holds a sprite and the size it will be drawn at. Asking Glyph for the sizes the item
// builders use returns the same cached sprites; any other size would make a separate sprite that
// the shop never draws.
std::vector<std::pair<SpriteRef, float>> ShopGlyphs()
{
    std::vector<std::pair<SpriteRef, float>> glyphs;
    const DesignData& design = DesignData::Get();
    for (const SkinSetData& set : design.skins)
    {
        // The same 76 as the icon in BuildSkinItem; change both together.
        glyphs.emplace_back(Glyph(set.icon, 76.0f), 76.0f);
        for (const PieceData& piece : set.pieces)
            glyphs.emplace_back(Glyph(piece.glyph, ShopLayout::kSkinIconSize), ShopLayout::kSkinIconSize);
        // The three icons of a background card's preview, taken from the same level and size
        // tables as in BuildBgItem.
        for (int k = 0; k < 3; ++k)
        {
            const float size = ShopLayout::kBgIconSizes[k];
            glyphs.emplace_back(
                Glyph(set.pieces[static_cast<size_t>(ShopLayout::kBgPreviewLevels[k])].glyph, size), size);
        }
    }
    // The same 70 as the coin on the buy button in BuildOffer.
    glyphs.emplace_back(Glyph("🪙", 70.0f), 70.0f);
    glyphs.emplace_back(Glyph("✨", 100.0f), 48.0f); // the sparkle on the equipped set, at its particles' size
    const Shapes& shapes = Shape();
    for (const SpriteRef& shape :
         {shapes.card, shapes.glow, shapes.frame, shapes.buy, shapes.equip, shapes.equipped})
    {
        glyphs.emplace_back(shape, 0.0f); // drawn at the item's size: any size builds the shape
    }
    return glyphs;
}

Shop* BuildShop(GameObject* root, int sortingOrder)
{
    const DesignData& design = DesignData::Get();
    Canvas* canvas = ui::CreateCanvas("Shop", sortingOrder, root);
    GameObject* shopObject = canvas->Owner();
    // Switched off before anything is added, so the shop is never seen half built; the caller gets
    // it closed.
    shopObject->SetActive(false);

    Image* window = ui::CreateImage("window", shopObject, Stretch(),
                                    Sprite::VerticalGradient(Color::Hex(0xFFF4E6), Color::Hex(0xFFE2CC)));
    // The animator sits on the window rather than the canvas, so the slide moves the whole page as
    // one piece.
    Animator* animator = window->Owner()->AddComponent<Animator>();
    PopupAnimatorDef def;
    // The shop is the bottom bar's left tab: its page comes in from the left, opaque. A page faded
    // in over the home screen would paint both screens in each frame of its opening.
    def.intro = {0.22f, 1.0f, "AfterIntroPopup"};
    def.outro = {0.16f, 1.0f, "AfterOuttroPopup"};
    def.slideFrom = -1.0f;
    SetupPopupAnimator(*animator, def);
    GameObject* w = window->Owner();

    // Created ahead of the pages because the item builders below need the pointer.
    Shop* shop = shopObject->AddComponent<Shop>();
    shop->conduct.openSound = SoundType::SFXPopup;
    shop->animator = animator;

    // --- header
    const float y = 860.0f;
    Button* back = RoundButton("btnBack", w, Centered({-440, y}, {120, 120}), "⬅️");
    Label("Title", w, Centered({-190, y}, {320, 110}), "Shop", 84, kInk)->SetOutline(Color::White(), 6);
    Image* pill = Decor("CoinPill", w, Centered({180, y}, {380, 110}),
                        Sprite::RoundedRect(kInk, 55, kCreamBorder, 5)); // the counts end on white
    Decor("CoinIcon", pill, Anchored({0, 0.5f}, {12, 0}, {90, 90}, {0, 0.5f}), Sprite::Emoji("🪙", 90));
    Text* coins =
        Label("txtCoin", pill, Anchored({0, 0.5f}, {118, 0}, {250, 90}, {0, 0.5f}), "0", 58, Color::White());
    coins->SetAlignment(TextAlign::Left);
    Button* setting = RoundButton("btnSetting", w, Centered({440, y}, {120, 120}), "⚙️");

    // --- tabs
    GameObject* skinHide = nullptr;
    GameObject* bgHide = nullptr;
    // TabButton fills skinHide and bgHide, which are null until these two calls.
    Button* skinTab = TabButton("btnSkin", w, -250, "🎨 Skins", &skinHide);
    Button* bgTab = TabButton("btnBG", w, 250, "🖼️ Backgrounds", &bgHide);

    // --- the native ad card between the tabs and the pages
    BuildNativeAdsUI(w, Centered({0, 532}, {1020, 156}));

    // --- pages
    RectTransform* skinContent = Page("panelSkin", w, kSkinSetCount);
    // The position in skinShopList equals the set's number, the same index each item receives.
    for (int i = 0; i < kSkinSetCount; ++i)
        shop->skinShopList.emplace_back(
            BuildSkinItem(skinContent->Owner(), i, design.skins[static_cast<size_t>(i)], shop));
    RectTransform* bgContent = Page("panelBg", w, static_cast<int>(design.backgrounds.size()));
    // The number of cards follows the designer data, so a new background needs no change here.
    for (size_t i = 0; i < design.backgrounds.size(); ++i)
        shop->itemBgShops.emplace_back(
            BuildBgItem(bgContent->Owner(), static_cast<int>(i), design.backgrounds[i], design, shop));

    // Page returns the scrolling content, not the page around it, so the pages are looked up by
    // name. The names must match those passed to Page above.
    shop->panelSkin = w->FindChild("panelSkin");
    shop->panelBg = w->FindChild("panelBg");
    shop->selectOn = Sprite::RoundedRect(Color::Hex(0xFFB23F), 58, Color::Hex(0xC77A12), 6);
    shop->selectOff = Sprite::RoundedRect(Color::Hex(0xFFF1D6), 58, Color::Hex(0xE2B78A), 5);
    // Closed, the shop looks as it opens, on the skin tab: its textures are then made before it opens.
    for (auto [tab, look] : {std::pair{skinTab, shop->selectOn}, std::pair{bgTab, shop->selectOff}})
        if (Image* image = tab->Owner()->GetComponent<Image>()) image->SetSprite(look);
    // Only the skin tab loses its veil; the one over the backgrounds tab stays on, which marks
    // skins as the open tab.
    skinHide->SetActive(false);
    shop->txtCoin = coins;
    shop->btnBack = back;
    shop->btnSetting = setting;
    shop->btnSkin = skinTab;
    shop->btnBG = bgTab;
    shop->btnSkinHide = skinHide;
    shop->btnBGHide = bgHide;
    shop->contentSkillShop = skinContent;
    shop->contentBgShop = bgContent;
    return shop;
}

} // namespace scenes
