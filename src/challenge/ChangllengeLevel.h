// The Challenge level list that the home screen's Challenge tab hosts: one button per level
// (cleared, open or locked by the stored progress), and the level-info popup with the prize and
// the targets, whose Play starts the game scene in Challenge mode at that level.
#pragma once

#include "challenge/ElementUITargetChallenge.h"
#include "platform/core/Object.h"
#include "platform/object/Component.h"
#include "ui/PopupBase.h"

#include <functional>
#include <vector>

namespace platform
{
class Animator;
class Button;
class GameObject;
class Text;
} // namespace platform

class InfoLevel : public PopupBase
{
public:
    platform::Handle<platform::Text> txtLevel;
    platform::Handle<platform::Text> txtPrizz;
    platform::Handle<platform::Button> btnCancel;
    platform::Handle<platform::Button> btnPlay;
    std::vector<platform::Handle<ElementUITargetChallenge>> elementsChallenges;
    bool isClicked = false;
    TargetRowsLayout rows;

    InfoLevel();
    void SetUp(int idLvl);
    void OnClickedBtnPlay();
    void OnClickedBtnCancel();

protected:
    void OnCreated() override;
};

class ButtonLevel : public platform::Component
{
public:
    platform::Handle<platform::Button> btnSelf;
    platform::Handle<platform::Text> txtLevel;
    platform::Handle<platform::Text> txtLevelLocked;
    platform::Handle<platform::GameObject> locked;
    platform::Handle<platform::GameObject> done;
    int idLevel = 0;
    platform::Handle<InfoLevel> infoLevel;
    platform::Handle<platform::Animator> pulse; // "isOnSelect" pulses the open level

    void Setup(int idLv);
    void OnClickdBtnSelf();

protected:
    void OnCreated() override;
};

class ChangllengeLevel : public platform::Component
{
public:
    std::vector<platform::Handle<ButtonLevel>> listLevel;
    platform::Handle<InfoLevel> infoLevel;
    platform::Handle<platform::Button> btnSetting;
    platform::Handle<platform::Animator> animator;
    // The settings popup the settings button opens (the host screen's).
    std::function<platform::GameObject*()> popupSetting;

    void Setup();
    void Close(std::function<void()> callNext);
    void OnClickedBtnSetting();
    void BeforeOuttro();
    void AfterIntroPopup();
    void AfterOuttroPopup();

protected:
    void OnCreated() override;
    void OnStarted() override;
};
