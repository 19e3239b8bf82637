// The shop's items: one per skin set and one per background, each offering buy or equip.
#pragma once

#include "core/EmojiTypes.h"
#include "platform/core/Object.h"
#include "platform/object/Component.h"
#include "platform/routine/Routine.h"
#include "platform/ui/Graphic.h"

#include <vector>

namespace platform
{
class Animator;
class Button;
} // namespace platform

class Shop;
class SkinPreview;

class ItemSkinShop : public platform::Component
{
public:
    platform::Handle<SkinPreview> skinPreview;
    platform::Handle<platform::Button> btnEquip;
    platform::Handle<platform::Button> btnBuy;
    platform::Handle<platform::Button> btnSelf;
    platform::Handle<platform::GameObject> btnEquiped; // the equipped marker
    platform::Handle<platform::Image> selecting;
    platform::Handle<platform::Text> txtName;
    platform::Handle<platform::Image> iconPreview;
    platform::Handle<platform::Image> bgEquiped;
    platform::Handle<platform::Image> bgEquip;
    TYPEEMOJI skinEmoji = TYPEEMOJI::Emojis;
    int price = 0; // coins
    platform::Handle<platform::Text> txtprice;
    platform::Handle<platform::Animator> anim; // bool "ClaimedSkinFree"
    bool IsOwnered = false;
    platform::Handle<Shop> shop;

    void UpdateItem();
    void OnSelect();
    void OffSelect();
    void DeActiveAnim();
    void ActiveAnimNewSkin();
    void OnClickedBtnEquip();
    void OnClickedBtnBuy();

protected:
    void OnCreated() override;
    void OnEnabled() override;

private:
    bool m_wired = false;
};

class ItemBgShop : public platform::Component
{
public:
    std::vector<platform::Handle<SkinPreview>> skinPreview; // one per skin set, TYPEEMOJI order
    platform::Handle<platform::Button> btnEquip;
    platform::Handle<platform::Button> btnBuy;
    platform::Handle<platform::Button> btnSelf;
    platform::Handle<platform::GameObject> selecting;
    platform::Handle<platform::GameObject> btnEquiped;
    platform::Handle<platform::Text> txtName;
    platform::Handle<platform::Image> iconPreview;
    platform::Handle<platform::Image> bgEquiped;
    int indexBg = 0;
    int price = 0; // coins
    platform::Handle<platform::Text> txtprice;
    platform::Handle<SkinPreview> skinCur;
    platform::Handle<Shop> shop;

    void UpdateItem();
    void OnSelect();
    void OffSelect();
    void OnClickedBtnEquip();
    void OnClickedBtnBuy();

protected:
    void OnCreated() override;
    void OnEnabled() override;
};

// Buys item `key` for `price` coins in one transaction with the debit; false (nothing stored)
// when the balance is short.
bool ShopPurchase(const std::string& ownerKey, int price);
