// The shop tab: skin sets and backgrounds to buy with coins or equip, the coin balance with its
// falling counter and red refusal, and an interstitial in front of tab switches, equips and Back.
#pragma once

#include "platform/core/Object.h"
#include "platform/routine/Routine.h"
#include "platform/sdk/SdkEvent.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"
#include "ui/PopupBase.h"

#include <functional>
#include <vector>

namespace platform
{
class Button;
class RectTransform;
} // namespace platform

class ItemSkinShop;
class ItemBgShop;

enum class TypeShop : int
{
    ShopBG = 0,
    ShopSkill = 1,
};

class Shop : public PopupBase
{
public:
    std::vector<platform::Handle<ItemSkinShop>> skinShopList; // position i sells set i
    std::vector<platform::Handle<ItemBgShop>> itemBgShops;    // position i sells background i
    platform::Handle<platform::GameObject> panelSkin;
    platform::Handle<platform::GameObject> panelBg;
    platform::SpriteRef selectOn;
    platform::SpriteRef selectOff;
    platform::Handle<platform::Text> txtCoin;
    platform::Handle<platform::Button> btnBack;
    platform::Handle<platform::Button> btnSetting;
    platform::Handle<platform::Button> btnSkin;
    platform::Handle<platform::Button> btnBG;
    platform::Handle<platform::GameObject> btnSkinHide;
    platform::Handle<platform::GameObject> btnBGHide;
    platform::Handle<platform::RectTransform> contentSkillShop;
    platform::Handle<platform::RectTransform> contentBgShop;
    TypeShop typeCurr = TypeShop::ShopSkill;
    // false: the shop's native ad panel ignores touches; true: touchable again.
    static inline platform::sdk::SdkEvent<bool> OnHideInterativeNative;
    std::function<void()> callAfterClose;

    static Shop* Ins();

    void OnClickedBtnSkin();
    void OnClickedBtnBg();
    void ShopSkill();
    void ShopBG();
    void SetSelectSkin(ItemSkinShop* item);
    void SetSelectBG(ItemBgShop* item);
    void UpdatePreviewIconHome(ItemSkinShop* item) { SetSelectSkin(item); }
    void UpdatePreviewBGHome(ItemBgShop* item) { SetSelectBG(item); }
    void UpdateShopSkinEmoji();
    void UpdateShopBGEmoji(bool isTut);
    void OnClickedBtnSetting();
    void OnClickedBtnBack();
    void ClosePopup(std::function<void()> call);
    void DeActivePopup();
    void HideInteracNative();
    void ShowInteracNative();
    void Tut2() { HideInteracNative(); }
    void UpdateCoinShop(int valueBefore);
    void NotEnoughtCoin();
    platform::Routine AnimTextNotEnoughCoin(platform::Text* text);

    void AfterOuttroPopup() override;

protected:
    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    platform::RoutineId m_coinCount = 0;
};
