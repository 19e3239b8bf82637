/*
 * Runs the shop page: it shows one of two tabs, skin sets or backgrounds, keeps the highlight on
 * one item per tab and keeps the coin label in step with the balance. Opening lands on the skin
 * tab; tab taps and Back go through an interstitial request and do their work in its callback. The
 * items buy and equip by themselves, then call back here to refresh the lists, clear the other
 * highlights or show a refusal. While the shop exists, UserData holds a hook through which a coin
 * change reaches the label.
 */
#include "shop/Shop.h"

#include "audio/SoundController.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/routine/Routine.h"
#include "platform/store/Stores.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "shop/DataSkinInfo.h"
#include "shop/ShopItems.h"
#include "state/DataManager.h"
#include "state/GlobalConfig.h"
#include "state/UltillityString.h"
#include "state/UserData.h"
#include "ui/PanelHome.h"
#include "ui/UIHomeManager.h"

using namespace platform;

namespace
{
void Play(SoundType type)
{
    if (SoundController* sound = Singleton<SoundController>::Find()) sound->PlayOneShot(type);
}
int Balance()
{
    return DataManager::Ins()->user.coinUser();
}
void SetShown(const Handle<GameObject>& o, bool on)
{
    if (GameObject* g = o.Get()) g->SetActive(on);
}
} // namespace

Shop* Shop::Ins()
{
    return Singleton<Shop>::Find();
}

void Shop::OnCreated()
{
    Singleton<Shop>::Register(this);
    PopupBase::OnCreated();
    WireButton(btnBack, [this] { OnClickedBtnBack(); });
    WireButton(btnSetting, [this] { OnClickedBtnSetting(); });
    WireButton(btnSkin, [this] { OnClickedBtnSkin(); });
    WireButton(btnBG, [this] { OnClickedBtnBg(); });
    Handle<Shop> self(this);
    // The hook is static and not tied to the shop's lifetime, so it holds a handle and OnDestroyed
    // clears it. The second argument is ignored because UpdateCoinShop reads the balance itself.
    UserData::shopCoinLabelAnim = [self](int from, int)
    {
        if (Shop* shop = self.Get()) shop->UpdateCoinShop(from);
    };
}

void Shop::OnDestroyed()
{
    Singleton<Shop>::Unregister(this);
    UserData::shopCoinLabelAnim = nullptr;
    PopupBase::OnDestroyed();
}

void Shop::OnEnabled()
{
    PopupBase::OnEnabled();
    // Hidden first so that ShopSkill switches the page on afresh and the equipped item can
    // highlight itself in its OnEnabled.
    SetShown(panelSkin, false);
    ShopSkill();
    UpdateCoinShop(Balance());
}

void Shop::OnDisabled()
{
    PopupBase::OnDisabled();
    if (callAfterClose)
    {
        // Moved out and cleared before it runs, so a callback that sets a new callAfterClose does
        // not have it wiped, and the old one cannot run twice.
        std::function<void()> call = std::move(callAfterClose);
        callAfterClose = nullptr;
        call();
    }
}

void Shop::OnClickedBtnSkin()
{
    // A tap on the open tab must not cost the player an interstitial.
    if (typeCurr == TypeShop::ShopSkill) return;
    Handle<Shop> self(this);
    RequestInterstitial(
        [self]
        {
            if (Shop* shop = self.Get()) shop->ShopSkill();
        },
        "");
}

void Shop::OnClickedBtnBg()
{
    if (typeCurr == TypeShop::ShopBG) return;
    Handle<Shop> self(this);
    RequestInterstitial(
        [self]
        {
            if (Shop* shop = self.Get()) shop->ShopBG();
        },
        "");
}

namespace
{
void TabLook(const Handle<Button>& button, const SpriteRef& sprite)
{
    if (Button* b = button.Get())
        if (Image* image = b->Owner()->GetComponent<Image>()) image->SetSprite(sprite);
}
} // namespace

// The equipped set's number is used as a position in skinShopList: set 2 picks the third item. A
// number outside the list leaves current null, and SetSelectSkin then clears every highlight.
void Shop::ShopSkill()
{
    Play(SoundType::SFXButton);
    // The page first: its items take timed calls only while active.
    SetShown(panelSkin, true);
    SetShown(panelBg, false);
    const int equipped = static_cast<int>(EquippedSkinSet());
    ItemSkinShop* current = nullptr;
    if (equipped >= 0 && equipped < static_cast<int>(skinShopList.size()))
        current = skinShopList[static_cast<size_t>(equipped)].Get();
    SetSelectSkin(current);
    if (current) current->ActiveAnimNewSkin();
    typeCurr = TypeShop::ShopSkill;
    TabLook(btnSkin, selectOn);
    TabLook(btnBG, selectOff);
    SetShown(btnSkinHide, false);
    SetShown(btnBGHide, true);
    if (RectTransform* content = contentSkillShop.Get()) content->SetAnchoredPosition(Vec2{0.0f, 0.0f});
}

void Shop::ShopBG()
{
    Play(SoundType::SFXButton);
    SetShown(panelSkin, false);
    SetShown(panelBg, true);
    // With nothing saved, background 0 counts as equipped, the same default the items use.
    const int equipped = Saves().Load<int>(UltillityString::BGEquiped, 0);
    ItemBgShop* current = nullptr;
    if (equipped >= 0 && equipped < static_cast<int>(itemBgShops.size()))
        current = itemBgShops[static_cast<size_t>(equipped)].Get();
    SetSelectBG(current);
    typeCurr = TypeShop::ShopBG;
    TabLook(btnSkin, selectOff);
    TabLook(btnBG, selectOn);
    SetShown(btnSkinHide, true);
    SetShown(btnBGHide, false);
    if (RectTransform* content = contentBgShop.Get()) content->SetAnchoredPosition(Vec2{0.0f, 0.0f});
}

// Only switches the others off. The chosen item is lit by its own OnSelect, called by the item
// itself; null clears the whole list.
void Shop::SetSelectSkin(ItemSkinShop* item)
{
    for (auto& h : skinShopList)
        if (ItemSkinShop* other = h.Get(); other && other != item) other->OffSelect();
}

void Shop::SetSelectBG(ItemBgShop* item)
{
    for (auto& h : itemBgShops)
        if (ItemBgShop* other = h.Get(); other && other != item) other->OffSelect();
}

void Shop::UpdateShopSkinEmoji()
{
    for (auto& h : skinShopList)
        if (ItemSkinShop* item = h.Get()) item->UpdateItem();
    if (PanelHome* home = Singleton<PanelHome>::Find()) home->UPdatePanelHome();
}

void Shop::UpdateShopBGEmoji(bool isTut)
{
    for (auto& h : itemBgShops)
        if (ItemBgShop* item = h.Get()) item->UpdateItem();
    if (PanelHome* home = Singleton<PanelHome>::Find()) home->UPdatePanelHome();
    if (isTut && itemBgShops.size() > 1)
        if (ItemBgShop* item = itemBgShops[1].Get())
        {
            // The tutorial only highlights the second background; nothing is bought or equipped.
            SetSelectBG(item);
            item->OnSelect();
        }
}

void Shop::OnClickedBtnSetting()
{
    Play(SoundType::SFXButton);
    HideInteracNative();
    if (UIHomeManager* d = Singleton<UIHomeManager>::Find())
        if (GameObject* popup = d->popupSetting.Get()) popup->SetActive(true);
}

void Shop::OnClickedBtnBack()
{
    RequestInterstitial(
        []
        {
            Play(SoundType::SFXButton);
            if (PanelHome* home = Singleton<PanelHome>::Find()) home->OnClickedHome();
        },
        "");
}

// Stores the callback and starts the outro; OnDisabled runs it once the shop goes inactive.
void Shop::ClosePopup(std::function<void()> call)
{
    callAfterClose = std::move(call);
    if (Owner()->ActiveInHierarchy()) BeforeOuttro();
}

void Shop::AfterOuttroPopup()
{
    DeActivePopup();
}

void Shop::DeActivePopup()
{
    PopupBase::AfterOuttroPopup();
}

void Shop::HideInteracNative()
{
    OnHideInterativeNative.Emit(false);
}

void Shop::ShowInteracNative()
{
    OnHideInterativeNative.Emit(true);
}

// The balance has already changed when this runs: with 500 before and 300 now, the label counts
// from 500 to 300. Equal values, as on opening, are written at once.
void Shop::UpdateCoinShop(int valueBefore)
{
    // A counter still running would go on writing to the same label as the new one.
    StopRoutine(m_coinCount);
    m_coinCount = 0;
    Text* text = txtCoin.Get();
    if (!text) return;
    if (valueBefore == Balance())
    {
        text->SetText(std::to_string(valueBefore));
        return;
    }
    m_coinCount =
        StartRoutine(GlobalConfig::Ins()->IEShowAnimRunTextCurrencySubtract(valueBefore, Balance(), text));
}

void Shop::NotEnoughtCoin()
{
    StartRoutine(AnimTextNotEnoughCoin(txtCoin.Get()));
}

Routine Shop::AnimTextNotEnoughCoin(Text* text)
{
    if (!text) co_return;
    // The label can be destroyed during the wait, so the raw pointer is not used after it.
    Handle<Text> label(text);
    DoColor(text, Color{1, 0, 0, 1}, 0.3f);
    // 0.3 s for the fade to red plus 0.5 s held, so the label turns white again after 0.8 s.
    co_await WaitSeconds(0.3f + 0.5f);
    if (Text* t = label.Get()) t->SetColor(Color::White());
}
