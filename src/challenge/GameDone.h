// The three popups that close a Challenge level: complete (coins, Next Level, Home), failed
// (Retry, Home) and the give-up offer after an overflow (play on for an ad, or give up). The two
// result popups share GameDone, which lists the level's targets each with a done or failed mark.
#pragma once

#include "challenge/ElementUITargetChallenge.h"
#include "platform/core/Object.h"
#include "platform/routine/Routine.h"
#include "platform/ui/Sprite.h"
#include "ui/PopupBase.h"

#include <vector>

class ChallengeMode;

namespace platform
{
class Button;
class GameObject;
class Image;
class Text;
} // namespace platform

class ElementUIChallengFail : public ElementUITargetChallenge
{
public:
    platform::SpriteRef missionDone;
    platform::SpriteRef missionFail;
    platform::Handle<platform::Image> process;

    void SetProcessMission(ChallengeMode& challengeMode);
};

class GameDone : public PopupBase
{
public:
    platform::Handle<ChallengeMode> challengeMode;
    platform::Handle<platform::Button> btnHome;
    platform::Handle<platform::Text> txtCoin;
    std::vector<platform::Handle<ElementUIChallengFail>> challengFailList;
    platform::Handle<platform::Text> txtLevel; // "Level N"
    TargetRowsLayout rows;

    GameDone();
    virtual void SetUp(ChallengeMode* challengeMode);
    void OnClickBtnHome();

protected:
    void OnCreated() override;
    void OnEnabled() override;

private:
    bool m_homeClicked = false;
};

class LevelChallengeComplete : public GameDone
{
public:
    platform::Handle<platform::Button> btnNextLevel;
    platform::Handle<platform::Button> btnHomeOwn; // the popup's own home button (btnHome)
    platform::Handle<platform::GameObject> blockRaycast;
    bool isMrecShow = false;

    void OnClickBtnNextLevel();
    void OnClickedBtnHome();
    platform::Button* AutoplayAnswer() override; // the bot goes on to the next level

protected:
    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;

private:
    platform::Routine SaveBoardNextFrame();
    bool m_clicked = false;
};

class LevelChallengeFail : public GameDone
{
public:
    platform::Handle<platform::Button> btnRetry;
    bool isClicked = false;

    void OnClickBtnRytry();
    platform::Button* AutoplayAnswer() override; // none: a lost level ends the bot's run

protected:
    void OnCreated() override;
    void OnEnabled() override;
};

class PopupConfirmChallange : public PopupBase
{
public:
    platform::Handle<platform::Button> btnGiveup;
    platform::Handle<platform::Button> btnPlayon;
    bool isPlayon = false;

    PopupConfirmChallange();
    void OnClickedBtnGiveup();
    void OnClickedBtnPlayon();
    void AfterOuttroPopup() override;
    platform::Button* AutoplayAnswer() override; // the bot takes no ad: it gives up

protected:
    void OnCreated() override;
    void OnEnabled() override;
    void OnAppQuit() override;
};
