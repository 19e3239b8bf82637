// The home scene's directory of screens and popups.
#pragma once

#include "platform/core/Object.h"
#include "platform/object/Component.h"

#include <functional>

class PanelHome;
class Shop;
class DailyRewardPopUp;
class ChangllengeLevel;

class UIHomeManager : public platform::Component
{
public:
    platform::Handle<platform::GameObject> popupSetting;
    platform::Handle<PanelHome> home;
    platform::Handle<Shop> shop;
    platform::Handle<DailyRewardPopUp> dailyRewardPopUp;
    // The level list's panel (the Challenge tab).
    platform::Handle<platform::GameObject> changllengeLevel;
    // The level select on that panel.
    platform::Handle<ChangllengeLevel> levelList;

    static UIHomeManager* Ins();

    void ActivePanelHome(bool active);

    // The challenge panel's operations, in one place for the tabs.
    bool IsChallengeActive() const;
    void OpenChallenge();
    void CloseChallenge(std::function<void()> call = {});

protected:
    void OnCreated() override;
    void OnDestroyed() override;
};

// The interstitial step in front of a home-scene action: done runs exactly once, at once when
// there is no ad service.
void HomeInterstitial(std::function<void()> done, const std::string& placement, bool ignoreCapping = false);
