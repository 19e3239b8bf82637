/*
 * Drives the single entries of the shop, for skin sets and for backgrounds. Each item reads its
 * ownership and the equipped choice from the save and shows a buy button, an equip button or the
 * equipped marker accordingly. Buying debits coins and stores ownership but does not equip;
 * equipping first passes the shop's interstitial, then saves the choice and has the shop refresh
 * the whole list. Highlighting is separate from both: a tap on an item lights it and its preview
 * without saving anything, and the shop darkens the rest.
 */
#include "shop/ShopItems.h"

#include "audio/SoundController.h"
#include "platform/anim/Animator.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/store/Stores.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "services/AnalyticsManager.h"
#include "shop/DataSkinInfo.h"
#include "shop/Shop.h"
#include "shop/SkinPreview.h"
#include "state/DataManager.h"
#include "state/GlobalConfig.h"
#include "state/UltillityString.h"
#include "state/UserData.h"

using namespace platform;

namespace
{
void Play(SoundType type)
{
    if (SoundController* sound = Singleton<SoundController>::Find()) sound->PlayOneShot(type);
}
// A GameObject handle is switched directly; for a component, such as a button, the object that
// owns it is switched. An empty handle is skipped.
template <class T> void SetShown(const Handle<T>& h, bool on)
{
    if (T* t = h.Get())
    {
        if constexpr (std::is_same_v<T, GameObject>)
            t->SetActive(on);
        else
            t->Owner()->SetActive(on);
    }
}
// Purchase, refresh and the equip check must all build the key here; a changed format would make
// sets already bought look unowned.
std::string SkinKey(TYPEEMOJI set)
{
    return std::string(UltillityString::SkinOwner) + TypeEmojiName(set);
}
// Index 3 gives the BGOwner prefix followed by "3".
std::string BgKey(int index)
{
    return std::string(UltillityString::BGOwner) + std::to_string(index);
}
// The interstitial in front of an equip: through the shop when there is one.
void EquipGate(const Handle<Shop>& shop, std::function<void()> then)
{
    if (Shop* s = shop.Get())
        s->RequestInterstitial(std::move(then), "");
    else
        then();
}
} // namespace

// A balance equal to the price is enough: 300 coins buy an item at 300, 299 do not. Ownership is
// not tested here; UpdateItem keeps the buy button hidden on an owned item.
bool ShopPurchase(const std::string& ownerKey, int price)
{
    UserData& user = DataManager::Ins()->user;
    if (user.coinUser() < price) return false;
    // One transaction: a crash between the debit and the ownership would lose the coins.
    Saves().Batch(
        [&]
        {
            user.AddCoinAnimShop(-price);
            Saves().Save<bool>(ownerKey, true);
        });
    return true;
}

// --- skin sets

void ItemSkinShop::OnCreated()
{
    // The listeners hold a handle rather than this, so a click that arrives after the item is gone
    // does nothing.
    Handle<ItemSkinShop> self(this);
    if (Button* b = btnEquip.Get())
        b->onClick.AddListener(
            [self]
            {
                if (ItemSkinShop* i = self.Get()) i->OnClickedBtnEquip();
            });
    if (Button* b = btnBuy.Get())
        b->onClick.AddListener(
            [self]
            {
                if (ItemSkinShop* i = self.Get()) i->OnClickedBtnBuy();
            });
    if (Text* t = txtName.Get()) t->SetText(TypeEmojiName(skinEmoji));
    UpdateItem();
    if (Text* t = txtprice.Get()) t->SetText(std::to_string(price));
    if (Button* b = btnSelf.Get())
        b->onClick.AddListener(
            [self]
            {
                ItemSkinShop* i = self.Get();
                if (!i) return;
                // The item lights itself and the shop then darkens the others, since SetSelectSkin
                // never lights the item it is given.
                i->OnSelect();
                if (Shop* s = i->shop.Get()) s->SetSelectSkin(i);
            });
}

void ItemSkinShop::OnEnabled()
{
    // Restores the highlight on the equipped set each time the page is shown; other items are not
    // darkened here.
    if (EquippedSkinSet() == skinEmoji) OnSelect();
}

// Exactly one of the three controls is shown: buy when not owned, equip when owned but not in use,
// the marker when owned and in use.
void ItemSkinShop::UpdateItem()
{
    const bool owned = Saves().Load<bool>(SkinKey(skinEmoji), false);
    const bool equipped = EquippedSkinSet() == skinEmoji;
    // An item not owned never offers equip, whatever state a refresh left it in.
    SetShown(btnEquiped, owned && equipped);
    SetShown(btnEquip, owned && !equipped);
    IsOwnered = false;
    SetShown(btnBuy, !owned);
}

// Changes the view only, so an unowned set can be looked at before buying.
void ItemSkinShop::OnSelect()
{
    if (Image* s = selecting.Get()) s->SetEnabled(true);
    if (SkinPreview* p = skinPreview.Get()) p->OnSelect();
}

void ItemSkinShop::OffSelect()
{
    if (Image* s = selecting.Get()) s->SetEnabled(false);
    if (SkinPreview* p = skinPreview.Get()) p->OffSelect();
    DeActiveAnim();
}

void ItemSkinShop::DeActiveAnim()
{
    if (!Owner()->ActiveInHierarchy()) return;
    if (Animator* a = anim.Get()) a->SetBool("ClaimedSkinFree", false);
}

// Plays the glow for a newly claimed set once: it starts after 0.1 s and is switched off 5 s after
// the call, so it lasts about 4.9 s. Without a pending claim it makes sure the glow is off.
void ItemSkinShop::ActiveAnimNewSkin()
{
    GlobalConfig* config = GlobalConfig::Ins();
    Animator* a = anim.Get();
    if (!config->isClaimedNewSkin())
    {
        if (a) a->SetBool("ClaimedSkinFree", false);
        return;
    }
    Handle<Animator> animator(a);
    Tweens::DelayedCall(0.1f,
                        [animator]
                        {
                            if (Animator* an = animator.Get()) an->SetBool("ClaimedSkinFree", true);
                        })
        .SetUpdate(true);
    // A delayed call, not a timed call: the shop asks while its page is still being activated.
    Handle<ItemSkinShop> self(this);
    Tweens::DelayedCall(5.0f,
                        [self]
                        {
                            if (ItemSkinShop* i = self.Get()) i->DeActiveAnim();
                        });
    // Uses up the claim at once, so the next opening of the tab does not repeat the glow.
    config->isClaimedNewSkin(false);
}

// Ownership is read from the save again instead of relying on the button being hidden. The choice
// is stored only in the gate's callback, so the old set stays equipped until then.
void ItemSkinShop::OnClickedBtnEquip()
{
    if (!Saves().Load<bool>(SkinKey(skinEmoji), false)) return;
    Play(SoundType::SFXButton);
    Handle<ItemSkinShop> self(this);
    EquipGate(shop,
              [self]
              {
                  ItemSkinShop* i = self.Get();
                  if (!i) return;
                  Saves().Save<TYPEEMOJI>(UltillityString::SkinEquiped, i->skinEmoji);
                  // Refreshes the whole list, not just this item, because the set equipped before
                  // has to get its equip button back.
                  if (Shop* s = i->shop.Get()) s->UpdateShopSkinEmoji();
                  i->OnSelect();
                  if (Shop* s = i->shop.Get()) s->SetSelectSkin(i);
              });
}

void ItemSkinShop::OnClickedBtnBuy()
{
    Play(SoundType::SFXButton);
    if (!ShopPurchase(SkinKey(skinEmoji), price))
    {
        if (Shop* s = shop.Get())
        {
            // Both the balance and this item's price flash red. The price flash uses the shop's
            // routine but is started on this item.
            s->NotEnoughtCoin();
            StartRoutine(s->AnimTextNotEnoughCoin(txtprice.Get()));
        }
        return;
    }
    // Swaps the buy button for the equip button; the set in use stays as it was.
    UpdateItem();
    const char* event = nullptr;
    // Only these three sets log a purchase; any other leaves event null and sends nothing.
    switch (skinEmoji)
    {
    case TYPEEMOJI::Animals:
        event = "Click_BG_Animals";
        break;
    case TYPEEMOJI::Fruits:
        event = "Click_BG_Fruits";
        break;
    case TYPEEMOJI::Balls:
        event = "Click_BG_Ball";
        break;
    default:
        break;
    }
    if (event)
        if (AnalyticsManager* analytics = AnalyticsManager::Instance.Get()) analytics->LogEvent(event);
}

// --- backgrounds

void ItemBgShop::OnCreated()
{
    Handle<ItemBgShop> self(this);
    if (Button* b = btnEquip.Get())
        b->onClick.AddListener(
            [self]
            {
                if (ItemBgShop* i = self.Get()) i->OnClickedBtnEquip();
            });
    if (Button* b = btnBuy.Get())
        b->onClick.AddListener(
            [self]
            {
                if (ItemBgShop* i = self.Get()) i->OnClickedBtnBuy();
            });
    if (Text* t = txtName.Get()) t->SetText(std::to_string(indexBg));
    GlobalConfig* config = GlobalConfig::Ins();
    // An index outside the configured sprites leaves the icon with the picture it already has.
    if (Image* icon = iconPreview.Get();
        icon && indexBg >= 0 && indexBg < static_cast<int>(config->spritesBG.size()))
        icon->SetSprite(config->spritesBG[static_cast<size_t>(indexBg)]);
    UpdateItem();
    if (Text* t = txtprice.Get()) t->SetText(std::to_string(price));
    if (Button* b = btnSelf.Get())
        b->onClick.AddListener(
            [self]
            {
                ItemBgShop* i = self.Get();
                if (!i) return;
                i->OnSelect();
                if (Shop* s = i->shop.Get()) s->SetSelectBG(i);
            });
}

// Shows the equipped skin set on top of this background: set 2 brings up skinPreview[2], and a set
// outside the list leaves no preview. The previous one is hidden first, as the player may have
// equipped another set since the last visit.
void ItemBgShop::OnEnabled()
{
    if (SkinPreview* cur = skinCur.Get()) cur->Owner()->SetActive(false);
    const int set = static_cast<int>(EquippedSkinSet());
    skinCur = set >= 0 && set < static_cast<int>(skinPreview.size()) ? skinPreview[static_cast<size_t>(set)]
                                                                     : Handle<SkinPreview>();
    if (SkinPreview* cur = skinCur.Get()) cur->Owner()->SetActive(true);
    // Comes after skinCur is chosen, because OnSelect animates whatever skinCur points to.
    if (Saves().Load<int>(UltillityString::BGEquiped, 0) == indexBg) OnSelect();
}

void ItemBgShop::UpdateItem()
{
    // Background 0 is free: its first refresh stores it as owned. The check before saving avoids a
    // write on later refreshes. Together with the default of 0 for BGEquiped, a new save starts
    // with background 0 owned and equipped.
    if (indexBg == 0 && !Saves().Load<bool>(BgKey(0), false)) Saves().Save<bool>(BgKey(0), true);
    const bool owned = Saves().Load<bool>(BgKey(indexBg), false);
    const bool equipped = Saves().Load<int>(UltillityString::BGEquiped, 0) == indexBg;
    SetShown(btnEquiped, owned && equipped);
    SetShown(btnEquip, owned && !equipped);
    SetShown(btnBuy, !owned);
}

void ItemBgShop::OnSelect()
{
    SetShown(selecting, true);
    if (SkinPreview* cur = skinCur.Get()) cur->OnSelect();
}

void ItemBgShop::OffSelect()
{
    SetShown(selecting, false);
    if (SkinPreview* cur = skinCur.Get()) cur->OffSelect();
}

void ItemBgShop::OnClickedBtnEquip()
{
    // Checked before the gate, so an unowned background neither plays the click nor asks for an
    // interstitial.
    if (!Saves().Load<bool>(BgKey(indexBg), false)) return;
    Play(SoundType::SFXButton);
    Handle<ItemBgShop> self(this);
    EquipGate(shop,
              [self]
              {
                  ItemBgShop* i = self.Get();
                  if (!i) return;
                  // Must be saved before UpdateShopBGEmoji, whose UpdateItem calls read this key
                  // to decide which item shows the marker.
                  Saves().Save<int>(UltillityString::BGEquiped, i->indexBg);
                  if (Shop* s = i->shop.Get()) s->UpdateShopBGEmoji(false);
                  i->OnSelect();
                  if (Shop* s = i->shop.Get()) s->SetSelectBG(i);
              });
}

// Works as for a skin set, including the double red flash on refusal, but logs no event.
void ItemBgShop::OnClickedBtnBuy()
{
    Play(SoundType::SFXButton);
    if (!ShopPurchase(BgKey(indexBg), price))
    {
        if (Shop* s = shop.Get())
        {
            s->NotEnoughtCoin();
            StartRoutine(s->AnimTextNotEnoughCoin(txtprice.Get()));
        }
        return;
    }
    UpdateItem();
}
