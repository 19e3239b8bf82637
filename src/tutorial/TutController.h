// The first game's tutorial (drop, then tap the cat to swap) and the new-piece tour of the
// booster button. Game scene.
#pragma once

#include "platform/core/Object.h"
#include "platform/object/Component.h"
#include "platform/ui/Graphic.h"

class TutController : public platform::Component
{
public:
    enum class StatusTut
    {
        None = 0,
        Tut1Done = 1,
        Tut2Done = 2,
        Tut3Done = 3,
    };

    platform::Handle<platform::GameObject> conversationCat;
    platform::Handle<platform::Text> txtConversationCat;
    platform::Handle<platform::GameObject> tut2Hand;
    platform::Handle<platform::GameObject> tut1Hand;
    StatusTut statusTut = StatusTut::None;
    platform::Handle<platform::GameObject> panelTutNewEmoji;
    platform::Handle<platform::GameObject> handTutBtnShuffle;
    platform::Handle<platform::Canvas> btnShuffle;
    platform::Handle<platform::GameObject> panelBgOption;
    platform::Handle<platform::GameObject> imageInBgOption;
    bool isPlayingTut = false;
    // Tests turn this on to run the new-piece tour in a headless app.
    static inline bool runHeadless = false;

    static TutController* Ins();

    bool IsHand2On() const;

    void ActionTut1();
    void DeActiveTut1();
    void ActionTut2();
    void ActionTut3();
    void DeActiveConversationCat();
    void ActiveStartTutNewEmoji();
    void DoneStep0TutNewEmoji();
    void Step1TutNewEmoji();
    void DoneStep1TutNewEmoji();

    // The new-piece popup has closed: the new-piece tour starts once per install.
    void OnNewEmojiPopupClosed();
    // The shuffle button was tapped: on to the offer dialog.
    void OnShuffleTapped();
    // 0: no tour; 1: the shuffle button; 2: the offer dialog.
    int TourStep() const { return m_tourStep; }

protected:
    void OnCreated() override;
    void OnFrame() override;
    void OnDestroyed() override;

private:
    void HoldGame(bool held);
    int m_tourStep = 0;
    void CatToCentre();
    void Say(const char* text);
};
