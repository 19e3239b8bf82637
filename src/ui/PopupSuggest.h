// The booster suggestion: when the danger line or the shuffle line finds the jar in trouble it
// offers that booster, free the first time for each booster, afterwards for a rewarded ad. The
// free offer is used up by the first closing of its variant, whatever closed it.
#pragma once

#include "ui/PopupBase.h"

#include <functional>

namespace platform
{
class Button;
}

class PopupSuggest : public PopupBase
{
public:
    platform::Handle<platform::GameObject> panelShuffle;
    platform::Handle<platform::GameObject> panelLaser;
    platform::Handle<platform::Button> btnLaser;
    platform::Handle<platform::Button> btnShuffle;
    platform::Handle<platform::Button> btnLaserNoAds;
    platform::Handle<platform::Button> btnShuffleNoAds;
    platform::Handle<platform::Button> btnNothanks;
    std::function<void()> callEvent; // run when enabled: picks the variant

    PopupSuggest();

    // The scene's suggestion popup once it has been opened, else null.
    static PopupSuggest* Find();

    void ShowSuggest(std::function<void()> call) { callEvent = std::move(call); }
    void ShowPanelShuffle();
    void ShowPanelLaser();
    void OnClickedBtnShuffle();
    void OnClickedBtnLaser();
    void OnClickedBtnShuffleNoAds();
    void OnClickedBtnLaserNoAds();
    void OnClicekdBtnNoThanks();

    platform::Button* AutoplayAnswer() override;

protected:
    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    bool ShuffleShown() const;
    void Rewarded(void (*fire)());
};
