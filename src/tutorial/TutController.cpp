#include "tutorial/TutController.h"

#include "core/CatController.h"
#include "core/ModeCoreControll.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/store/Stores.h"
#include "state/UltillityString.h"

using namespace platform;

namespace
{
void Show(const Handle<GameObject>& o, bool on)
{
    if (GameObject* g = o.Get()) g->SetActive(on);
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
    Singleton<TutController>::Unregister(this);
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
    Saves().Save<bool>(UltillityString::TutDone, true);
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
    if (Canvas* c = btnShuffle.Get()) c->SetOverrideSorting(true);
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
}

void TutController::DoneStep1TutNewEmoji()
{
    Show(panelBgOption, false);
    Show(imageInBgOption, false);
    Saves().Save<bool>(UltillityString::TutNewEmoji, true);
}
