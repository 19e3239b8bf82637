/*
 * Runs two separate guides. The first-game tutorial starts in OnCreated and moves on when
 * ActionTut2 and ActionTut3 are called, the last of which saves TutDone. The new-piece tour needs
 * TutDone and is driven by m_tourStep: the closed popup sets 1 and stops the game, the shuffle tap
 * sets 2, and OnFrame returns it to 0 once the offer dialog is gone. The dialog's callShowTut
 * callback shows the second step's panels in between.
 */
#include "tutorial/TutController.h"

#include "boosters/GamePanel.h"
#include "boosters/OptionSp.h"
#include "core/CatController.h"
#include "core/ModeCoreControll.h"
#include "platform/app/App.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/FocusSystem.h"
#include "state/GlobalConfig.h"
#include "state/UltillityString.h"

using namespace platform;

namespace
{
void Show(const Handle<GameObject>& o, bool on)
{
    if (GameObject* g = o.Get()) g->SetActive(on);
}
// Null when the panel, its dialog or the component is missing, so callers test the result each
// time.
OptionSp* Offer()
{
    GamePanel* panel = Singleton<GamePanel>::Find();
    GameObject* dialog = panel ? panel->optionSp.Get() : nullptr;
    return dialog ? dialog->GetComponent<OptionSp>() : nullptr;
}
} // namespace

TutController* TutController::Ins()
{
    return Singleton<TutController>::Find();
}

void TutController::OnCreated()
{
    Singleton<TutController>::Register(this);
    if (!Saves().Load<bool>(UltillityString::TutDone, false)) ActionTut1();
}

void TutController::OnDestroyed()
{
    // Only a running tour has set the callback, so otherwise the dialog is left alone.
    if (m_tourStep != 0)
        if (OptionSp* offer = Offer()) offer->callShowTut = nullptr;
    Singleton<TutController>::Unregister(this);
}

void TutController::OnNewEmojiPopupClosed()
{
    // TutNewEmoji is saved only when the tour ends, so one cut short can start again; TutDone
    // keeps it from running over the first tutorial.
    if (m_tourStep != 0 || Saves().Load<bool>(UltillityString::TutNewEmoji, false) ||
        !Saves().Load<bool>(UltillityString::TutDone, false))
        return;
    // Tours are for a player at a window: headless runs (bots, their recordings and replays,
    // screenshots) leave them out; a window run's replay has them as the run had.
    if (App* app = App::Current(); app && !app->WindowPlay() && !runHeadless) return;
    // The booster buttons refuse taps here (a Challenge level being left): nothing to show.
    if (GamePanel* panel = Singleton<GamePanel>::Find(); !panel || !btnShuffle) return;
    m_tourStep = 1;
    HoldGame(true);
    // The dialog's intro ends on the second step; set now, it cannot miss an intro that ends at
    // once.
    if (OptionSp* offer = Offer())
    {
        // The dialog keeps this callback, so it holds a handle in place of a bare this: once the
        // controller is gone, Get gives null and nothing runs.
        Handle<TutController> self(this);
        offer->callShowTut = [self]
        {
            if (TutController* tut = self.Get(); tut && tut->m_tourStep == 2) tut->Step1TutNewEmoji();
        };
    }
    ActiveStartTutNewEmoji();
}

void TutController::OnShuffleTapped()
{
    // Taps outside step 1 are ordinary booster use and leave the tour state alone.
    if (m_tourStep != 1) return;
    DoneStep0TutNewEmoji();
    m_tourStep = 2;
}

void TutController::OnFrame()
{
    if (m_tourStep == 0) return;
    OptionSp* offer = Offer();
    // A missing or inactive dialog counts as closed, so the dialog must already be active at the
    // first OnFrame after the shuffle tap.
    if (m_tourStep == 2 && (!offer || !offer->Owner()->ActiveSelf()))
    {
        DoneStep1TutNewEmoji();
        if (offer) offer->callShowTut = nullptr;
        m_tourStep = 0;
        HoldGame(false);
        return;
    }
    // Another popup (settings through the keyboard) gives time back when it closes: hold again.
    if (m_tourStep == 1 && Time::Scale() != 0.0f && !PopupBase::AnyOpen()) HoldGame(true);
}

// Time and physics are switched together. Releasing sets the scale to 1, whatever it was before
// the hold.
void TutController::HoldGame(bool held)
{
    Time::SetScale(held ? 0.0f : 1.0f);
    GlobalConfig::Ins()->SetPhysic(!held);
}

bool TutController::IsHand2On() const
{
    const GameObject* hand = tut2Hand.Get();
    return hand && hand->ActiveSelf();
}

void TutController::ActionTut1()
{
    Show(tut1Hand, true);
}

void TutController::DeActiveTut1()
{
    Show(tut1Hand, false);
}

void TutController::CatToCentre()
{
    if (CatController* cat = Singleton<CatController>::Find())
    {
        Vec3 p = cat->Owner()->Position();
        // Only the height is kept; x and z go to 0.
        cat->Owner()->SetPosition(Vec3{0.0f, p.y, 0.0f});
    }
}

void TutController::Say(const char* text)
{
    if (Text* t = txtConversationCat.Get()) t->SetText(text);
    Show(conversationCat, true);
}

void TutController::ActionTut2()
{
    CatToCentre();
    statusTut = StatusTut::Tut1Done;
    Say("Tap on me change the next Object");
    Show(tut2Hand, true);
}

void TutController::ActionTut3()
{
    statusTut = StatusTut::Tut2Done;
    CatToCentre();
    Say("Now reach the highest score possible");
    Show(tut2Hand, false);
    // Saved at this last step, so a player who leaves earlier gets the tutorial again in the next
    // game scene.
    Saves().Save<bool>(UltillityString::TutDone, true);
    // The closing line stays up for 5 seconds, then the bubble goes and statusTut returns to None.
    Invoke("DeActiveConversationCat", 5.0f, [this] { DeActiveConversationCat(); });
    if (ModeCoreControll* game = Singleton<ModeCoreControll>::Find())
        if (GameObject* pause = game->pause.Get()) pause->SetActive(true);
}

void TutController::DeActiveConversationCat()
{
    Show(conversationCat, false);
    statusTut = StatusTut::None;
}

void TutController::ActiveStartTutNewEmoji()
{
    Show(panelTutNewEmoji, true);
    Show(handTutBtnShuffle, true);
    if (Canvas* c = btnShuffle.Get())
    {
        // Lets the button sort apart from its parent canvas while the tour panel is up;
        // DoneStep0TutNewEmoji turns it off again.
        c->SetOverrideSorting(true);
        // Only the control the tour points at takes taps: keys and pads start on it.
        FocusSystem::StartGuidedStep(c->Owner()->GetComponent<Button>());
    }
    isPlayingTut = true;
}

void TutController::DoneStep0TutNewEmoji()
{
    Show(panelTutNewEmoji, false);
    Show(handTutBtnShuffle, false);
    if (Canvas* c = btnShuffle.Get()) c->SetOverrideSorting(false);
    isPlayingTut = false;
}

void TutController::Step1TutNewEmoji()
{
    Show(panelBgOption, true);
    Show(imageInBgOption, true);
    // Guides focus to the confirm button, as the first step did with shuffle.
    if (OptionSp* offer = Offer()) FocusSystem::StartGuidedStep(offer->btnConfirm.Get());
}

void TutController::DoneStep1TutNewEmoji()
{
    Show(panelBgOption, false);
    Show(imageInBgOption, false);
    Saves().Save<bool>(UltillityString::TutNewEmoji, true);
}
