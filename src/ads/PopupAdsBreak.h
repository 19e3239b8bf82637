// The ad break of the game screen: after enough play time, when the remote policy allows, the game
// freezes behind a short "3 2 1" countdown and asks for an interstitial that skips the usual cap.
#pragma once

#include "platform/core/Object.h"
#include "platform/object/Component.h"
#include "platform/routine/Routine.h"

namespace platform
{
class GameObject;
class Text;
} // namespace platform

class PopupAdsBreak : public platform::Component
{
public:
    platform::Handle<platform::GameObject> content; // the countdown overlay
    platform::Handle<platform::Text> txtTimeCount;
    float timeUpdate = 0.0f;    // s of play since the last attempt
    float _cappingTime = 30.0f; // s of play between two attempts
    bool isShowingMrec = false;
    double _timeCloseAds = 0.0; // unscaled time of the last ad-break close
    bool isUntimeScale = false; // the game was already frozen when the attempt began

    void CountDownShowAds();

protected:
    void OnFrame() override;

private:
    platform::Routine CountDown();
};
