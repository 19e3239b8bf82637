#include "ui/MenuFocus.h"

#include "core/ModeCoreControll.h"
#include "core/UIGameManager.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/sdk/SdkSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/FocusSystem.h"
#include "platform/ui/RectTransform.h"
#include "rating/RateManager.h"
#include "shop/Shop.h"
#include "tutorial/TutController.h"
#include "ui/PanelHome.h"
#include "ui/PopupBase.h"

using namespace platform;

namespace menufocus
{

namespace
{
// The home screen's Shop and Challenge pages go back to Home: the shop's arrow, else the Home tab.
Button* HomeBack()
{
    PanelHome* home = Singleton<PanelHome>::Find();
    if (!home || home->statsPanelHome == StatsPanelHome::Home) return nullptr;
    if (home->statsPanelHome == StatsPanelHome::Shop)
        if (Shop* shop = Singleton<Shop>::Find();
            shop && shop->btnBack && shop->btnBack->Owner()->ActiveInHierarchy())
            return shop->btnBack.Get();
    return home->btnHome.Get();
}
// The game's rating prompt while it is up (not while it slides away).
Zeph::Rate::RateManager* ShownRating()
{
    if (!Zeph::Rate::RateManager::IsShowing) return nullptr;
    ModeCoreControll* game = Singleton<ModeCoreControll>::Find();
    UIGameManager* ui = game ? game->uIManager.Get() : nullptr;
    GameObject* object = ui ? ui->panelRating.Get() : nullptr;
    auto* rate =
        object && object->ActiveInHierarchy() ? object->GetComponent<Zeph::Rate::RateManager>() : nullptr;
    return rate && !rate->IsHiding() ? rate : nullptr;
}

Button* RatingClose()
{
    Zeph::Rate::RateManager* rate = ShownRating();
    return rate ? rate->btnClose.Get() : nullptr;
}

// What keys and pads can reach now.
FocusLayer Layer()
{
    // A popup's buttons take keys once its intro has ended: the keys hammered to drop as it came up
    // press nothing. The shop page is a popup over the home screen: Escape and B take its back
    // arrow, as on the Challenge page (not while a tour's cover keeps it from a tap).
    if (PopupBase* top = PopupBase::Topmost())
        return FocusLayer{top->Owner(), false, dynamic_cast<Shop*>(top) ? &HomeBack : nullptr,
                          top->TakesKeys()};
    // The rating prompt holds the game like a popup: the buttons on its card (not the backdrop).
    if (Zeph::Rate::RateManager* rate = ShownRating(); rate && rate->container)
        return FocusLayer{rate->container->Owner(), false, &RatingClose, rate->IsRisen()};
    // A game's tour holds the game (its keys with it) until the button it points at is
    // pressed: keys and pads reach that button as a tap does, its cover keeping the rest away.
    if (TutController* tut = TutController::Ins(); tut && tut->TourStep() == 1) return FocusLayer{};
    // The game scene holds the game's controller: its keys belong to the game.
    const bool inGame = Singleton<ModeCoreControll>::Find() != nullptr;
    return FocusLayer{nullptr, inGame, inGame ? nullptr : &HomeBack};
}
} // namespace

void Install()
{
    FocusSystem* focus = FocusSystem::Current();
    if (!focus) return;
    focus->layerProvider = []
    {
        FocusLayer layer = Layer();
        // A full-screen ad covers everything: the keys are the ad's (Escape closes it).
        if (sdk::IsFullScreenAdShowing()) layer.pressable = false;
        return layer;
    };
}

bool GameButtonsFocused()
{
    FocusSystem* focus = FocusSystem::Current();
    return focus && focus->Engaged();
}

} // namespace menufocus
