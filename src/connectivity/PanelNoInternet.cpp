/*
 * Compares the network's state with _isShow on each frame and raises or lowers a blocking panel
 * when the two disagree. OnShow stops time, hides a showing MREC ad and starts the intro; OnHide
 * undoes this and starts the outro, whose end event switches the content off. The OK button opens
 * the desktop's Wi-Fi settings and leaves the panel up, since it is the network's return that
 * takes it down.
 */
#include "connectivity/PanelNoInternet.h"

#include "ads/AdsManager.h"
#include "platform/anim/Animator.h"
#include "platform/core/Singleton.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/sdk/SdkSystem.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "services/RemoteConfigControl.h"
#include "shop/Shop.h"
#include "state/GlobalConfig.h"

using namespace platform;

namespace
{
// With no current SDK system the device counts as online, so its absence alone does not raise the
// panel.
bool Reachable()
{
    sdk::SdkSystem* s = sdk::SdkSystem::Current();
    return !s || s->Reachability() != sdk::NetworkReachability::NotReachable;
}
} // namespace

void PanelNoInternet::OnCreated()
{
    if (Button* ok = _btnOk.Get()) ok->onClick.AddListener(this, &PanelNoInternet::OnBtnOkClicked);
    if (Animator* anim = _anim.Get())
    {
        // The animator may fire after the panel has gone, so the callbacks hold a handle and do
        // nothing once it is empty.
        Handle<PanelNoInternet> self(this);
        anim->AddEventListener("AfterOuttroPopup",
                               [self]
                               {
                                   if (PanelNoInternet* p = self.Get()) p->AfterOuttroPopup();
                               });
        anim->AddEventListener("AfterIntroPopup",
                               [self]
                               {
                                   if (PanelNoInternet* p = self.Get()) p->AfterIntroPopup();
                               });
    }
}

void PanelNoInternet::TellShop(bool touchable)
{
    GlobalConfig* config = GlobalConfig::Ins();
    Shop* shop = Singleton<Shop>::Find();
    if (!config || config->sceneGame != SceneGame::Home || !shop || !shop->Owner()->ActiveInHierarchy() ||
        config->popupOpening == PopupOpening::Setting)
        return;
    LogDebug("tat native");
    if (touchable)
        shop->ShowInteracNative();
    else
        shop->HideInteracNative();
}

void PanelNoInternet::OnFrame()
{
    // The remote switch matters just on the way in: once the panel is up, it goes by reachability
    // alone.
    if (!_isShow)
    {
        if (!Reachable() && RemoteConfigControl::GetBool(EnumRemoteVarible::offline_play_on_off))
        {
            TellShop(false);
            OnShow();
        }
        return;
    }
    if (Reachable())
    {
        TellShop(true);
        OnHide();
    }
}

void PanelNoInternet::OnShow()
{
    if (GameObject* content = _content.Get()) content->SetActive(true);
    if (Animator* anim = _anim.Get())
    {
        // Intro with isOut false plays the way in, and with isOut true the way out;
        // AfterOuttroPopup clears both for the next round.
        anim->SetBool("isOut", false);
        anim->SetBool("Intro", true);
    }
    _isShow = true;
    // Noted before the ad is hidden, so that OnHide brings back an ad that was showing and does
    // not start one that was not.
    AdsManager* ads = AdsManager::Instance.Get();
    _isShowMREC = ads && ads->IsMrecShow;
    if (_isShowMREC) ads->HideMRec();
    Time::SetScale(0.0f);
}

void PanelNoInternet::OnHide()
{
    if (Animator* anim = _anim.Get())
    {
        anim->SetBool("isOut", true);
        anim->SetBool("Intro", true);
    }
    _isShow = false;
    BeforeOuttro();
    AdsManager* ads = AdsManager::Instance.Get();
    if (ads) ads->TryToReInit();
    if (_isShowMREC && ads) ads->ShowMRec();
    Time::SetScale(1.0f);
}

void PanelNoInternet::BeforeOuttro()
{
    if (Animator* anim = _anim.Get()) anim->SetBool("isOut", true);
}

void PanelNoInternet::AfterIntroPopup() {}

void PanelNoInternet::AfterOuttroPopup()
{
    if (GameObject* content = _content.Get()) content->SetActive(false);
    if (Animator* anim = _anim.Get())
    {
        anim->SetBool("isOut", false);
        anim->SetBool("Intro", false);
    }
}

void PanelNoInternet::OnBtnOkClicked()
{
    sdk::SdkSystem* s = sdk::SdkSystem::Current();
    if (!s) return;
    for (const std::vector<std::string>& argv : kWifiSettings)
    {
        // The first program found is the only one started: if it fails to start, the error is
        // logged and the next entry is not tried.
        if (!s->Links().ProgramExists(argv[0])) continue;
        std::string error;
        if (s->Links().Spawn(argv, &error)) return;
        LogError("PanelNoInternet: the Wi-Fi settings could not be opened: " + error);
        return;
    }
    LogError(
        "PanelNoInternet: no Wi-Fi settings on this desktop (gnome-control-center, nm-connection-editor)");
}
