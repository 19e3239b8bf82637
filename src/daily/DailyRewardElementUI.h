// One day of the login calendar in the daily popup: its gifts, its state and the claim's coin
// flight.
#pragma once

#include "daily/DailyData.h"
#include "platform/core/Object.h"
#include "platform/object/Component.h"
#include "platform/routine/Routine.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"

#include <functional>
#include <vector>

namespace platform
{
class Button;
}

class DailyRewardPopUp;

class DailyRewardElementUI : public platform::Component
{
public:
    int id = 0;
    platform::Handle<platform::Button> btnClaim;
    platform::Handle<platform::GameObject> locked;
    platform::Handle<platform::GameObject> claimed;
    platform::Handle<platform::GameObject> rewardSecond;
    platform::Handle<platform::Image> iconRewardFirst;
    platform::Handle<platform::Image> iconRewardSecond;
    platform::Handle<platform::Text> txtDay;
    platform::Handle<platform::Text> txtRewardFirst;
    platform::Handle<platform::Text> txtRewardSecond;
    std::vector<platform::Handle<platform::Image>> statusUI; // the day's card
    std::function<void(int)> EvtClaimClick;
    platform::Color originColorTextPrizz;
    platform::Handle<DailyRewardPopUp> popup;
    // The card's look by state (ours): locked and claimed, open to claim.
    platform::SpriteRef cardClosed;
    platform::SpriteRef cardOpen;

    void SetUp(const DailyData& entry);
    void OnClaimClicked();

protected:
    void OnCreated() override;

private:
    // Once, before the label is first turned white: the popup's opening may set a day up before
    // the day's own creation step runs.
    void TakeOriginColour();
    // A claimed day shows its mark where the gifts' pictures were, and its amounts below.
    void ShowGiftPictures(bool on);
    bool m_originTaken = false;
};
