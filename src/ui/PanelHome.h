// The home screen: coin counter, Play (Core mode), settings, the daily gift with its dot, two
// piece icons, and the bottom bar of three tabs (Shop, Home, Challenge).
#pragma once

#include "platform/core/Object.h"
#include "platform/object/Component.h"
#include "platform/routine/Routine.h"
#include "platform/ui/Graphic.h"

namespace platform
{
class Animator;
class Button;
class RectTransform;
} // namespace platform

enum class StatsPanelHome : int
{
    Shop = 0,
    Home = 1,
    Challenge = 2,
};

class PanelHome : public platform::Component
{
public:
    platform::Handle<platform::GameObject> topUI;
    platform::Handle<platform::Button> btnPlayModeCore;
    platform::Handle<platform::Button> btnSetting;
    platform::Handle<platform::Button> btnShop;
    platform::Handle<platform::Button> btnDailyReward;
    platform::Handle<platform::Button> btnChallenge;
    platform::Handle<platform::Button> btnHome;
    platform::Handle<platform::Image> imageBtnShop;
    platform::Handle<platform::Image> imageBtnChallenge;
    platform::Handle<platform::Image> imageBtnHome;
    platform::Handle<platform::Text> txtCoin;
    platform::Handle<platform::RectTransform> viewportChallenge;
    StatsPanelHome statsPanelHome = StatsPanelHome::Home;
    platform::Handle<platform::Animator> animator1;
    platform::Handle<platform::Image> icon1;
    platform::Handle<platform::Image> icon2;
    bool isOnClicked = false;
    platform::Handle<platform::RectTransform> tfBottomUI;
    bool isUseDotNoti = true;
    platform::Handle<platform::GameObject> notiObj;
    platform::Handle<platform::Image> imageBG; // the screen's backdrop: the equipped background

    static PanelHome* Ins();

    void UpdateCoin();
    void UpdateCoinAnim(int valueStart, int cur);
    // The equipped skin or background changed (in the shop): the screen's backdrop follows.
    void UPdatePanelHome();
    void ShowDailyGiftLogin();
    void CheckNotiDaily();
    void ResetAnimEmojiHome();
    void UpdateBottomUI(platform::Image* btnCurr);

    void OnClickedHome();
    void OnClickedBtnChallenge();
    void OnClickedBtnShop();
    void OnClickedBtnDailyReward();
    void OnClickedBtnModeCore();
    void OnClickedBtnSetting();

protected:
    void OnCreated() override;
    void OnStarted() override;
    void OnDestroyed() override;

private:
    platform::RoutineId m_coinCount = 0;
};
