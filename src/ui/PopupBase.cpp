/*
 * Carries a popup from enabling to disabling: OnEnabled claims what conduct asks for and starts
 * the intro, the animator's end events move the state on, and OnDisabled gives the claims back. A
 * close runs BeforeOuttro, OutroEnded, then AfterOuttroPopup, which deactivates the owner. A
 * shared list of enabled popups and a rising serial decide which one is on top, and OnFrame lets
 * just that one act on Escape. The flags m_introDone, m_closing and m_waitingAd decide whether
 * taps and keys count.
 */
#include "ui/PopupBase.h"

#include "ads/AdsManager.h"
#include "audio/SoundController.h"
#include "platform/anim/Animator.h"
#include "platform/core/Singleton.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/sdk/SdkSystem.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/FocusSystem.h"
#include "platform/ui/Graphic.h"
#include "state/GlobalConfig.h"

#include <algorithm>

using namespace platform;

namespace
{
constexpr float kDimFadeIn = 0.2f;  // real seconds
constexpr float kDimFadeOut = 0.2f; // real seconds

// The popups that are open, in no particular order; m_openSerial says which is on top.
std::vector<Handle<PopupBase>>& OpenPopups()
{
    // Holds handles, not pointers, so a popup destroyed without leaving the list reads as null and
    // is dropped later.
    static std::vector<Handle<PopupBase>> open;
    return open;
}
// Goes up at each enabling, so a popup opened again rises above those opened before it.
unsigned g_openSerial = 0;
// The frame in which Escape was last taken here; -1 before the first.
long long g_escapeFrame = -1;
} // namespace

bool PopupBase::AcceptsTaps() const
{
    if (m_closing || m_waitingAd) return false;
    // Without lockDuringIntro taps count from the first frame, while TakesKeys() still waits for
    // the intro.
    if (conduct.lockDuringIntro && !m_introDone) return false;
    return IsActiveAndEnabled();
}

bool PopupBase::TakesKeys() const
{
    return m_introDone && AcceptsTaps() && !sdk::IsFullScreenAdShowing();
}

// The button must be set by now: an empty handle is passed over silently. AcceptsTaps() is asked
// at the click, not at the wiring, and the handle covers a button that outlives its popup. Each
// call adds one more listener.
void PopupBase::WireButton(const Handle<Button>& button, std::function<void()> fn)
{
    Button* b = button.Get();
    if (!b) return;
    Handle<PopupBase> self(this);
    b->onClick.AddListener(
        [self, fn = std::move(fn)]
        {
            PopupBase* popup = self.Get();
            if (popup && popup->AcceptsTaps()) fn();
        });
}

void PopupBase::RequestInterstitial(std::function<void()> then, const std::string& placement)
{
    // Raised before the request, because done may run at once and must find the flag to clear.
    m_waitingAd = true;
    Handle<PopupBase> self(this);
    auto done = [self, then = std::move(then)]
    {
        PopupBase* popup = self.Get();
        if (!popup) return;
        // Cleared before then(), so the follow-up sees a popup that is no longer waiting. If the
        // popup has gone meanwhile, then() does not run.
        popup->m_waitingAd = false;
        then();
    };
    if (AdsManager* ads = AdsManager::Instance.Get())
        ads->ShowInterstitial(std::move(done), placement, false);
    else
        done();
}

Button* PopupBase::AutoplayAnswer()
{
    return btnDismiss.Get();
}

const std::string& PopupBase::PopupName() const
{
    return Owner()->name;
}

// Inactive popups still in the list are passed over: with serials 3, 4 and an inactive 5, the
// answer is 4.
PopupBase* PopupBase::Topmost()
{
    PopupBase* top = nullptr;
    for (auto& h : OpenPopups())
        if (PopupBase* p = h.Get();
            p && p->IsActiveAndEnabled() && (!top || p->m_openSerial > top->m_openSerial))
            top = p;
    return top;
}

bool PopupBase::TakeEscape()
{
    // With a focus system present, that system alone decides who gets the press; the frame check
    // below serves the case without one.
    if (FocusSystem* focus = FocusSystem::Current()) return focus->TakeBack();
    if (!Input::GetKeyDown(Key::Escape)) return false;
    long long frame = static_cast<long long>(Time::FrameCount());
    // The key still reads as down for later callers in this frame, so without this one press could
    // close two popups.
    if (g_escapeFrame == frame) return false;
    g_escapeFrame = frame;
    return true;
}

// ---------------------------------------------------------------------------------------------

void PopupBase::OnCreated()
{
    HookAnimator();
}

// Called at creation and at each enabling; with the animator already hooked it does nothing, so an
// end event is not handled twice.
void PopupBase::HookAnimator()
{
    Animator* a = animator.Get();
    if (!a || a == m_hooked) return;
    UnhookAnimator();
    m_hooked = a;
    Handle<PopupBase> self(this);
    m_introListener = a->AddEventListener("AfterIntroPopup",
                                          [self]
                                          {
                                              if (PopupBase* p = self.Get()) p->IntroEnded();
                                          });
    m_outroListener = a->AddEventListener("AfterOuttroPopup",
                                          [self]
                                          {
                                              if (PopupBase* p = self.Get()) p->OutroEnded();
                                          });
}

void PopupBase::UnhookAnimator()
{
    // m_hooked is only compared, not dereferenced, since the animator may already be gone.
    if (Animator* a = animator.Get(); a && a == m_hooked)
    {
        a->RemoveEventListener(m_introListener);
        a->RemoveEventListener(m_outroListener);
    }
    m_hooked = nullptr;
}

void PopupBase::OnEnabled()
{
    HookAnimator(); // the animator may have been set after the creation step
    // The same object is opened again and again, so state left from the last close must go first,
    // or its buttons would stay inert.
    m_introDone = false;
    m_closing = false;
    m_waitingAd = false;
    m_openSerial = ++g_openSerial;
    m_openedAt = Time::RealTime();
    auto& open = OpenPopups();
    // Removes this popup's old entry along with dead ones, so it is listed once.
    open.erase(
        std::remove_if(open.begin(), open.end(), [this](auto& h) { return !h.Get() || h.Get() == this; }),
        open.end());
    open.emplace_back(this);

    GlobalConfig* config = GlobalConfig::Ins();
    if (conduct.stopsPhysics)
    {
        config->SetPhysic(false);
        // The claim flags, not conduct, tell OnDisabled which of physics, time and sound to
        // restore, even if conduct changes while the popup is open.
        m_claimedPhysics = true;
    }
    if (conduct.openSound) SoundController::Ins()->PlayOneShot(*conduct.openSound);
    if (conduct.slot != PopupOpening::None) config->SetupStatusOpeningPopup(conduct.slot);
    if (conduct.pausesGameSfx)
    {
        SoundController::Ins()->PauseAllSoundInGameFx();
        m_claimedSfx = true;
    }
    if (conduct.stopsTime)
    {
        Time::SetScale(0.0f);
        m_claimedTime = true;
    }

    if (Image* d = dim.Get())
    {
        Tweens::Kill(d);
        d->SetAlpha(0.0f);
        // Runs in real time, as the time scale may just have been set to 0.
        DoFade(d, dimAlpha, kDimFadeIn).SetUpdate(true);
    }
    if (Animator* a = animator.Get())
        a->SetBool(kIsOut, false);
    else
        IntroEnded(); // nothing to wait for
}

void PopupBase::OnFrame()
{
    if (Topmost() != this) return;
    Button* dismiss = btnDismiss.Get();
    if (!dismiss || !dismiss->Owner()->ActiveInHierarchy() || !dismiss->IsInteractable()) return;
    // TakeEscape() comes last because it uses up the press: a popup that cannot act on it leaves
    // it for another caller.
    if (!TakesKeys() || !TakeEscape()) return;
    // The same events as a tap on the button: its press feedback, sound and handlers all run.
    if (EventSystem* events = EventSystem::Current())
        events->ClickWithoutPointer(dismiss->Owner());
    else
        dismiss->onClick.Invoke();
}

void PopupBase::OnDisabled()
{
    GlobalConfig* config = GlobalConfig::Ins();
    if (conduct.slot != PopupOpening::None) config->CloseStatusOpeningPopup(conduct.slot);
    if (m_claimedPhysics) config->SetPhysic(true);
    if (m_claimedTime) Time::SetScale(1.0f);
    if (m_claimedSfx)
        if (SoundController* sound = Singleton<SoundController>::Find()) sound->ResumeAllSoundFxInGame();
    m_claimedPhysics = m_claimedTime = m_claimedSfx = false;
    // Covers a popup disabled without a close; after a normal close the flag is already down.
    if (m_mrecShown)
    {
        m_mrecShown = false;
        if (AdsManager* ads = AdsManager::Instance.Get()) ads->HideMRec();
    }
    if (Image* d = dim.Get()) Tweens::Kill(d);
    auto& open = OpenPopups();
    open.erase(
        std::remove_if(open.begin(), open.end(), [this](auto& h) { return !h.Get() || h.Get() == this; }),
        open.end());
}

void PopupBase::OnDestroyed()
{
    UnhookAnimator();
}

// ---------------------------------------------------------------------------------------------

void PopupBase::IntroEnded()
{
    // Lets AfterIntroPopup run once per opening, and ignores an event that arrives after the popup
    // was disabled.
    if (m_introDone || !IsActiveAndEnabled()) return;
    m_introDone = true;
    AfterIntroPopup();
}

void PopupBase::OutroEnded()
{
    if (!m_closing) return; // an outro pose without a close asked: nothing to finish
    AfterOuttroPopup();
}

void PopupBase::AfterIntroPopup()
{
    // A close may begin during the intro; the MREC must not come up after that.
    if (conduct.carriesMrec && !m_closing)
        if (AdsManager* ads = AdsManager::Instance.Get())
        {
            ads->ShowMRecBottomCenterOnBanner();
            m_mrecShown = true;
        }
}

void PopupBase::BeginClosingWithoutOutro()
{
    m_closing = true;
    if (m_mrecShown)
    {
        m_mrecShown = false;
        if (AdsManager* ads = AdsManager::Instance.Get()) ads->HideMRec();
    }
}

void PopupBase::BeforeOuttro()
{
    // A second call must not restart the fade or the outro.
    if (m_closing) return;
    BeginClosingWithoutOutro();
    if (Image* d = dim.Get())
    {
        Tweens::Kill(d);
        DoFade(d, 0.0f, kDimFadeOut).SetUpdate(true);
    }
    if (Animator* a = animator.Get(); a && a->IsActiveAndEnabled())
        a->SetBool(kIsOut, true);
    else
        OutroEnded();
}

void PopupBase::AfterOuttroPopup()
{
    Owner()->SetActive(false);
    // Cleared after the deactivation; on a card still active it could start the way back in.
    if (Animator* a = animator.Get()) a->SetBool(kIsOut, false);
}
