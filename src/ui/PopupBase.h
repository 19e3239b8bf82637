// What every game popup shares: the "isOut" close protocol on its animator, the popup slot, the
// pause of physics, time and in-game sound while it is open, the opening sound, the MREC, and
// buttons that go inert once the popup starts closing.
//
// How a new popup is made
//  1. Derive from PopupUI<YourPopup> (reached through YourPopup::Ins(), window shown by `animate`)
//     or, for a plain popup, from PopupBase. Set `conduct` in the constructor: the slot it claims,
//     what it stops while open, its opening sound, whether it carries the MREC.
//  2. Build it with ui/PopupBuild.h: BeginPopup() gives an INACTIVE root (so the creation step
//     runs at the first opening, not at the scene load), a full-screen dim backdrop that takes
//     every tap, and the card with the intro/outro animator. Add the component, Attach() the
//     frame, add buttons with MainButton()/CloseButton() (they carry ButtonEffect). Keep cards
//     and buttons of popups that carry the MREC above canvas y 0: the MREC covers y -35..-785.
//  3. Wire buttons in OnCreated with WireButton(): a wired button does nothing from BeforeOuttro
//     on (no second grant), nor during the intro when conduct.lockDuringIntro is set, nor while
//     an interstitial asked through RequestInterstitial() is still out.
//  4. Override OnEnabled/OnDisabled/AfterIntroPopup/BeforeOuttro/AfterOuttroPopup calling the
//     base first. The base AfterOuttroPopup deactivates the popup; put follow-ups (the next
//     popup, a scene load) after it. Everything `conduct` claims is undone in OnDisabled, so a
//     scene load from inside a popup leaves the slot None, time scale 1 and physics on.
//  5. Set `btnDismiss` to the button Escape stands for (none on popups the player must answer).
//  6. Open it by activating its root object; close it from a button with BeforeOuttro().
#pragma once

#include "audio/SoundType.h"
#include "platform/core/Object.h"
#include "platform/object/Component.h"
#include "state/GameEnums.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform
{
class Animator;
class Button;
class GameObject;
class Image;
} // namespace platform

// What a popup claims and stops while it is open (from its enabling to its disabling).
struct PopupConduct
{
    PopupOpening slot = PopupOpening::None; // claimed only when free, released only by its holder
    bool stopsPhysics = false;              // automatic physics stepping off
    bool stopsTime = false;                 // game time scale 0
    bool pausesGameSfx = false;             // the in-game sound-effect output paused
    std::optional<SoundType> openSound;     // played when enabled
    bool carriesMrec = false;               // MREC shown after the intro, hidden on closing
    bool lockDuringIntro = false;           // wired buttons ignore taps until the intro ends
};

class PopupBase : public platform::Component
{
public:
    static constexpr const char* kIsOut = "isOut";

    platform::Handle<platform::Animator> animator; // plays the intro on enable, the outro on "isOut"
    platform::Handle<platform::Image> dim;         // the full-screen backdrop; fades with the card
    platform::Handle<platform::Button> btnDismiss; // what Escape and B press; none: they do nothing
    PopupConduct conduct;
    float dimAlpha = 0.62f; // backdrop opacity at rest

    // --- the "isOut" protocol
    virtual void AfterIntroPopup();
    virtual void BeforeOuttro();
    virtual void AfterOuttroPopup();

    bool IsIntroDone() const { return m_introDone; }
    // From BeforeOuttro until the popup is enabled again.
    bool IsClosing() const { return m_closing; }
    // Whether a wired button would act now.
    bool AcceptsTaps() const;
    // Whether a key or pad press may press its buttons now: only once its intro has ended, so that
    // a key already held as it came up, or pressed during its intro (Space hammered to drop as the
    // popup opens), presses nothing; and not while a full-screen ad covers it (Escape would cancel
    // the offer whose reward the ad is earning). Taps keep AcceptsTaps().
    bool TakesKeys() const;

    // The button --autoplay presses for this popup: free offers taken, paid ones declined. By
    // default the dismiss button; null: autoplay leaves the popup alone.
    virtual platform::Button* AutoplayAnswer();
    // A name for logs: the popup object's name.
    const std::string& PopupName() const;
    // Real time at which the popup was last enabled.
    double OpenedAt() const { return m_openedAt; }

    // fn runs on a click while AcceptsTaps().
    void WireButton(const platform::Handle<platform::Button>& button, std::function<void()> fn);
    // Asks the ad service for an interstitial (capping respected) and runs then() once it is
    // over; wired buttons are inert meanwhile, so a second tap cannot run then() twice.
    void RequestInterstitial(std::function<void()> then, const std::string& placement = {});

    // The most recently opened popup that is still open, or null.
    static PopupBase* Topmost();
    static bool AnyOpen() { return Topmost() != nullptr; }
    // True once per frame: the first caller in a frame in which Escape (or a pad's B) went down
    // takes it.
    static bool TakeEscape();

protected:
    void OnCreated() override;
    void OnEnabled() override;
    void OnFrame() override;
    void OnDisabled() override;
    void OnDestroyed() override;

    // The intro ended: the animator's event, or at once when there is no animator.
    void IntroEnded();
    void OutroEnded();
    // Marks the popup closing (buttons inert, MREC hidden) without playing the outro, for a
    // popup whose close is a scene load.
    void BeginClosingWithoutOutro();

private:
    void HookAnimator();
    void UnhookAnimator();

    bool m_introDone = false;
    bool m_closing = false;
    bool m_waitingAd = false;
    bool m_claimedPhysics = false;
    bool m_claimedTime = false;
    bool m_claimedSfx = false;
    bool m_mrecShown = false;
    platform::Animator* m_hooked = nullptr; // the animator our listeners sit on
    int m_introListener = 0;
    int m_outroListener = 0;
    unsigned m_openSerial = 0; // orders open popups: the highest is on top
    double m_openedAt = 0.0;
};
