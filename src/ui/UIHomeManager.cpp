/*
 * Gives the home screen's panels one access point and passes callbacks on to the closing of the
 * Challenge list or to an interstitial.
 */
#include "ui/UIHomeManager.h"

#include "ads/AdsManager.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "ui/PanelHome.h"

#include "challenge/ChangllengeLevel.h"

using namespace platform;

UIHomeManager* UIHomeManager::Ins()
{
    return Singleton<UIHomeManager>::Ins();
}

void UIHomeManager::OnCreated()
{
    Singleton<UIHomeManager>::Register(this);
}

void UIHomeManager::OnDestroyed()
{
    Singleton<UIHomeManager>::Unregister(this);
}

void UIHomeManager::ActivePanelHome(bool active)
{
    if (PanelHome* h = home.Get()) h->Owner()->SetActive(active);
}

bool UIHomeManager::IsChallengeActive() const
{
    const GameObject* panel = changllengeLevel.Get();
    return panel && panel->ActiveSelf();
}

void UIHomeManager::OpenChallenge()
{
    if (GameObject* panel = changllengeLevel.Get()) panel->SetActive(true);
}

void UIHomeManager::CloseChallenge(std::function<void()> call)
{
    // The list takes over call together with the closing; only without a list is the panel
    // switched off here and call run at once.
    if (ChangllengeLevel* list = levelList.Get())
    {
        list->Close(std::move(call));
        return;
    }
    if (GameObject* panel = changllengeLevel.Get()) panel->SetActive(false);
    if (call) call();
}

void HomeInterstitial(std::function<void()> done, const std::string& placement, bool ignoreCapping)
{
    // With no ads manager done runs at once, so whatever waits on it still goes ahead; an empty
    // done is skipped.
    if (AdsManager* ads = AdsManager::Instance.Get())
        ads->ShowInterstitial(std::move(done), placement, ignoreCapping);
    else if (done)
        done();
}
