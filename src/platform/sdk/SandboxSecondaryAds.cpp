/*
 * Plays an ad network on the dispatcher's clock: loads, shows and consent requests return at once
 * and answer later through callbacks or events. Each load is recorded or answered through
 * LoadOutcome, which decides between an error and a fill, and a fill then gets a network name and
 * a response record. Full-screen ads run in the shared presenter, while banner views draw through
 * the overlay and refresh themselves by timer. Ads and views hold a plain reference to the SDK
 * object, so it must outlive them; their own delayed work holds weak pointers and stops when the
 * game lets go. Consent is read from disk at construction and written back when it is settled.
 */
#include "platform/sdk/SandboxSecondaryAds.h"

#include "platform/data/AtomicFile.h"
#include "platform/log/Log.h"
#include "platform/sdk/FullScreenAdPresenter.h"
#include "platform/sdk/SdkJson.h"

#include "platform/object/GameObject.h"
#include "platform/sdk/SandboxOverlay.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/Sprite.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace platform::sdk
{

namespace
{
std::string ConsentFile(const SandboxContext& context)
{
    return context.stateDir + "/sandbox_consent.json";
}

// Converts revenue to whole micros: 0.012 becomes 12000. Rounding matters because the
// floating-point product can land just under the whole number, and a plain cast would then lose a
// micro.
AdValue PaidValue(const AdFormatBehaviour& format)
{
    AdValue value;
    value.valueMicros = static_cast<std::int64_t>(std::llround(format.revenue * 1e6));
    value.currencyCode = "USD";
    value.precision = AdValuePrecision::Estimated;
    return value;
}

enum class FullKind
{
    Interstitial,
    Rewarded,
    AppOpen,
};

// One loaded full-screen ad; each kind adds its own Show below.
template <class Base> class SandboxAd : public Base, public std::enable_shared_from_this<SandboxAd<Base>>
{
public:
    // The load time comes from the dispatcher's clock, the same one CanShowAd reads, so expiry
    // follows that clock and not the system's.
    SandboxAd(SandboxSecondaryAds& sdk, std::string adUnitId, ResponseInfo response, std::string network,
              FullKind kind)
        : m_sdk(sdk), m_adUnitId(std::move(adUnitId)), m_response(std::move(response)),
          m_network(std::move(network)), m_kind(kind), m_loadedAt(sdk.Context().dispatcher->Now())
    {
    }

    bool CanShowAd() const override
    {
        // App-open ads have their own lifetime. The comparison below is strict, so an ad whose age
        // equals its lifetime has already expired.
        const double life = m_kind == FullKind::AppOpen ? SandboxSecondaryAds::kAppOpenLifetime
                                                        : SandboxSecondaryAds::kAdLifetime;
        return !m_shown && !m_destroyed && m_sdk.Context().dispatcher->Now() - m_loadedAt < life;
    }
    // Only marks the ad: from here on CanShowAd is false and a new Show is refused.
    void Destroy() override { m_destroyed = true; }
    ResponseInfo GetResponseInfo() const override { return m_response; }
    const std::string& AdUnitId() const override { return m_adUnitId; }

protected:
    // Checks the ad at once but reports each refusal through the dispatcher, so the game never
    // gets a failure event from inside its own Show call. A show that passes is posted as well,
    // and checks again what may have changed by then.
    void ShowAd(std::function<void(const SecondaryReward&)> onReward)
    {
        SandboxContext& context = m_sdk.Context();
        // Needs the ad to be owned by a shared_ptr already, as it is when LoadAd makes it. The
        // weak pointer lets the game release the ad while work is still queued.
        std::weak_ptr<SandboxAd> self = this->shared_from_this();
        auto fail = [&context, self](SecondaryAdError error)
        {
            context.dispatcher->Post(
                [self, error]
                {
                    if (auto ad = self.lock()) ad->onAdFullScreenContentFailed.Emit(error);
                });
        };
        if (m_destroyed) return fail({1, "sandbox.secondary", "The ad was destroyed."});
        if (m_shown) return fail({1, "sandbox.secondary", "The ad has already been shown."});
        // CanShowAd also covers destroyed and shown ads, but those have returned above with their
        // own messages, so expiry is the one cause left here.
        if (!CanShowAd()) return fail({1, "sandbox.secondary", "The ad has expired."});
        if (context.presenter->Showing())
            return fail({3, "sandbox.secondary", "Another full-screen ad is showing."});
        // Set before the work is posted, so a second Show in the same tick is refused. It is not
        // cleared when the display fails: one attempt uses the ad up and the game must load
        // another.
        m_shown = true;
        context.dispatcher->Post(
            [this, self, onReward = std::move(onReward)]
            {
                // The strong pointer is held to the end of the task, so a handler that drops the
                // game's last reference cannot delete the ad between the events below.
                auto ad = self.lock();
                if (!ad) // released by the game before it could show
                    return;
                SandboxContext& ctx = m_sdk.Context();
                const AdNetworkBehaviour& n = ctx.config.secondary;
                // The presenter is asked again because two ads shown in the same tick both pass
                // the first check; the one posted first begins, and the other fails here. A forced
                // failure is tested first and is used up by this attempt.
                if (m_sdk.ConsumeDisplayFailure() || ctx.Chance(n.displayFailureRate) ||
                    ctx.presenter->Showing())
                {
                    this->onAdFullScreenContentFailed.Emit(
                        SecondaryAdError{0, "sandbox.secondary", "The ad failed to show."});
                    return;
                }
                const bool rewarded = m_kind == FullKind::Rewarded;
                const AdFormatBehaviour& format = rewarded                      ? n.rewarded
                                                  : m_kind == FullKind::AppOpen ? n.appOpen
                                                                                : n.interstitial;
                FullScreenAdRequest request;
                request.title = rewarded                      ? "Test rewarded ad"
                                : m_kind == FullKind::AppOpen ? "Test app-open ad"
                                                              : "Test interstitial";
                request.detail = Str(m_network, " \xC2\xB7 secondary network test mode");
                request.rewarded = rewarded;
                request.duration = format.duration;
                // Keeps a short ad from being locked past its own end: with skipAfter at 5 and a
                // duration of 3, it can be closed from 3.
                request.closableAfter = std::min(n.skipAfter, format.duration);
                request.viewerClosesEarly = ctx.Chance(n.earlyCloseRate);
                // The presenter keeps this callback until the ad ends. It locks the weak pointer
                // again, so an ad released while on screen gives neither a reward nor a closed
                // event.
                ctx.presenter->Begin(request,
                                     [self, onReward](AdEnd end)
                                     {
                                         auto again = self.lock();
                                         if (!again) return;
                                         // Only an ad that ran to its end pays the reward, and it
                                         // does so before the closed event, so a closed handler
                                         // already knows the result. Interstitials and app-open
                                         // ads pass no callback and skip this.
                                         if (end == AdEnd::RanToEnd && onReward) onReward(SecondaryReward{});
                                         again->onAdFullScreenContentClosed.Emit();
                                     });
                // The events go out after Begin, in a fixed order: opened, impression, paid. A
                // failed display returns above and sends none of them.
                this->onAdFullScreenContentOpened.Emit();
                this->onAdImpressionRecorded.Emit();
                this->onAdPaid.Emit(PaidValue(format));
            });
    }

    SandboxSecondaryAds& m_sdk;
    std::string m_adUnitId;
    ResponseInfo m_response;
    std::string m_network;
    FullKind m_kind;
    double m_loadedAt;
    bool m_shown = false;
    bool m_destroyed = false;
};

class SandboxInterstitial final : public SandboxAd<SecondaryInterstitialAd>
{
public:
    using SandboxAd::SandboxAd;
    void Show() override { ShowAd(nullptr); }
};

class SandboxRewarded final : public SandboxAd<SecondaryRewardedAd>
{
public:
    using SandboxAd::SandboxAd;
    void Show(std::function<void(const SecondaryReward&)> onUserEarnedReward) override
    {
        ShowAd(std::move(onUserEarnedReward));
    }
};

class SandboxAppOpen final : public SandboxAd<SecondaryAppOpenAd>
{
public:
    using SandboxAd::SandboxAd;
    void Show() override { ShowAd(nullptr); }
};

// --- banner views

constexpr int kCollapsibleExtraPoints = 200; // how much taller an expanded collapsible banner is drawn

class SandboxBannerView final : public SecondaryBannerView,
                                public std::enable_shared_from_this<SandboxBannerView>
{
public:
    // The number makes the overlay key unique, so two views with the same ad unit id and position
    // still get separate boxes.
    SandboxBannerView(SandboxSecondaryAds& sdk, std::string adUnitId, BannerSize size,
                      BannerPosition position, int number)
        : m_sdk(sdk), m_adUnitId(std::move(adUnitId)), m_size(size), m_position(position),
          m_key(Str("SECONDARY_BANNER:", number))
    {
    }
    // Releasing the last pointer takes the box off the overlay and cancels the timers. If the game
    // has called Destroy already, this second call returns at once.
    ~SandboxBannerView() override { Destroy(); }

    void LoadAd(const AdRequest& request) override
    {
        if (m_destroyed) return;
        // Kept beyond this load, because each refresh answers the same request again.
        m_request = request;
        // The pending answer and the refresh share m_timer, so a new load replaces either one and
        // cannot run beside it. An ad already loaded stays drawn until the new answer arrives.
        Dispatcher().Cancel(m_timer);
        Dispatcher().Cancel(m_collapseTimer);
        std::weak_ptr<SandboxBannerView> self = shared_from_this();
        m_timer = Dispatcher().PostAfter(m_sdk.Context().config.secondary.latency,
                                         [self]
                                         {
                                             if (auto view = self.lock()) view->Answer();
                                         });
    }
    // May come before the ad has loaded. The box then stays inactive and no impression counts;
    // Answer draws and counts it once the fill arrives.
    void Show() override
    {
        if (m_destroyed) return;
        m_visible = true;
        Draw();
        Impress();
    }
    void Hide() override
    {
        // Timers are left running, so the refresh chain goes on and the loaded ad can be shown
        // again without a new request.
        m_visible = false;
        Draw();
    }
    void Destroy() override
    {
        if (m_destroyed) return;
        // Set before the cleanup: from here on Draw returns early, so a late Hide cannot bring
        // back the box that is removed below.
        m_destroyed = true;
        m_visible = false;
        Dispatcher().Cancel(m_timer);
        Dispatcher().Cancel(m_collapseTimer);
        if (SandboxOverlay* overlay = m_sdk.Context().overlay) overlay->RemoveView(m_key);
    }
    std::optional<ResponseInfo> GetResponseInfo() const override
    {
        if (!m_loaded) return std::nullopt;
        return m_response;
    }
    const std::string& AdUnitId() const override { return m_adUnitId; }
    bool IsVisible() const override { return m_visible && !m_destroyed; }
    // Also true for a plain banner and before the first load, since only a collapsible fill sets
    // m_expanded.
    bool IsCollapsed() const override { return !m_expanded; }
    // Empty until an ad is loaded. With a 320 by 50 banner at density 3 on a device of 1080 by
    // 1920, the rect is 960 by 150 at x 60, and at the bottom its y is 1770. Expanded, the height
    // is 250 points or 750 pixels and y is 1170, so a bottom banner grows upwards and its lower
    // edge stays in place.
    Rect RectPx() const override
    {
        if (!m_loaded) return {};
        const DeviceBehaviour& device = m_sdk.Context().config.device;
        const float d = device.Density();
        const float w = static_cast<float>(m_size.width) * d;
        const float h = static_cast<float>(m_size.height + (m_expanded ? kCollapsibleExtraPoints : 0)) * d;
        const float x = (device.widthPx - w) * 0.5f;
        return {x, m_position == BannerPosition::Top ? 0.0f : device.heightPx - h, w, h};
    }
    bool Destroyed() const { return m_destroyed; }

    // The viewer collapses an expanded banner.
    void Collapse()
    {
        // Both the timer and a direct call can end up here; the flag lets just the first one
        // redraw and send the closed event.
        if (!m_expanded) return;
        m_expanded = false;
        Draw();
        onAdFullScreenContentClosed.Emit();
    }

private:
    SdkDispatcher& Dispatcher() { return *m_sdk.Context().dispatcher; }

    // Serves both first loads and refreshes. State is updated and drawn before the loaded event
    // goes out, so a handler sees the new rect and response.
    void Answer()
    {
        if (m_destroyed) return;
        std::weak_ptr<SandboxBannerView> self = shared_from_this();
        // A failure leaves m_loaded and the previous ad as they are. It also posts no refresh, so
        // the next attempt comes from a LoadAd call.
        if (auto error = m_sdk.ViewLoadOutcome(m_adUnitId))
        {
            onBannerAdLoadFailed.Emit(*error);
            return;
        }
        m_loaded = true;
        // Each fill counts as a new ad, so a refreshed banner earns its own impression and
        // payment.
        m_impressed = false;
        m_response = m_sdk.ViewResponse(&m_network);
        auto collapsible = m_request.extras.find("collapsible");
        // Only the exact value "bottom" expands the banner; any other value, or no entry, gives
        // the normal height.
        m_expanded = collapsible != m_request.extras.end() && collapsible->second == "bottom";
        Draw();
        onBannerAdLoaded.Emit();
        // The loaded handler may have destroyed the view. Going on would post new timers after
        // Destroy had cancelled the old ones.
        if (auto again = self.lock(); !again || m_destroyed) return;
        if (m_expanded)
        {
            // Expanding counts as opening full-screen content; Collapse sends the matching closed
            // event.
            onAdFullScreenContentOpened.Emit();
            m_collapseTimer = Dispatcher().PostAfter(m_sdk.Context().config.secondary.collapseAfter,
                                                     [self]
                                                     {
                                                         if (auto view = self.lock()) view->Collapse();
                                                     });
        }
        // Covers a view shown before its ad arrived. A hidden view earns its impression later,
        // from Show.
        if (m_visible) Impress();
        // A visible view refreshes by itself; a hidden one waits for the next period.
        m_timer = Dispatcher().PostAfter(m_sdk.Context().config.secondary.viewRefresh,
                                         [self]
                                         {
                                             if (auto view = self.lock()) view->Refresh();
                                         });
    }
    void Refresh()
    {
        if (m_destroyed) return;
        if (m_visible)
        {
            // The extra is removed from the stored request and not just for this round, so later
            // refreshes stay at normal height until LoadAd brings a new request.
            AdRequest plain = m_request;
            plain.extras.erase("collapsible"); // a refresh never expands again
            m_request = plain;
            Answer();
            return;
        }
        // Nothing is requested while hidden. The timer is posted again all the same, because Show
        // does not start one and refreshing would otherwise stop for good after one hidden period.
        std::weak_ptr<SandboxBannerView> self = shared_from_this();
        m_timer = Dispatcher().PostAfter(m_sdk.Context().config.secondary.viewRefresh,
                                         [self]
                                         {
                                             if (auto view = self.lock()) view->Refresh();
                                         });
    }
    void Impress()
    {
        // Loading and showing can come in either order, so both Show and Answer call this. It lets
        // through only the call that finds both done, once per fill.
        if (!m_loaded || m_impressed || !m_visible) return;
        // Set now and not in the posted task, so repeated Show calls before that task runs cannot
        // pay twice.
        m_impressed = true;
        std::weak_ptr<SandboxBannerView> self = shared_from_this();
        const AdValue value = PaidValue(m_sdk.Context().config.secondary.banner);
        Dispatcher().Post(
            [self, value]
            {
                auto view = self.lock();
                // The view may have been released or destroyed between the post and now; it then
                // reports no impression and no payment.
                if (!view || view->m_destroyed) return;
                view->onAdImpressionRecorded.Emit();
                view->onAdPaid.Emit(value);
            });
    }
    void Draw()
    {
        // Without an overlay nothing is drawn, but loads, impressions and payments go on as usual.
        SandboxOverlay* overlay = m_sdk.Context().overlay;
        if (!overlay || m_destroyed) return;
        // The box is made even when hidden or not yet loaded, in which case RectPx is empty and
        // the box inactive.
        overlay->SetView(
            m_key, RectPx(),
            Str(m_expanded ? "Test collapsible banner (expanded)" : "Test banner", " \xC2\xB7 ", m_network),
            m_visible && m_loaded);
    }

    SandboxSecondaryAds& m_sdk;
    std::string m_adUnitId;
    BannerSize m_size;
    BannerPosition m_position;
    std::string m_key;
    AdRequest m_request;
    ResponseInfo m_response;
    std::string m_network;
    TimerId m_timer = 0;
    TimerId m_collapseTimer = 0;
    bool m_loaded = false;
    bool m_visible = false;
    bool m_impressed = false;
    bool m_expanded = false;
    bool m_destroyed = false;
};

// --- native ads

// Raises a native ad's click when its registered object is tapped.
class NativeAssetClick final : public Component, public IPointerClickHandler
{
public:
    std::function<void()> onClick;
    void OnPointerClick(PointerEventData&) override
    {
        if (onClick) onClick();
    }
};

struct NativeCreative
{
    const char* headline;
    const char* callToAction;
    const char* advertiser;
    const char* icon;
};
constexpr NativeCreative kCreatives[] = {
    {"Puzzle Garden: grow a hundred flowers", "Install", "Sandbox Games", "\xF0\x9F\x8C\xB7"},
    {"Rocket Rush: one tap to orbit", "Play now", "Test Studio", "\xF0\x9F\x9A\x80"},
    {"Cozy Kitchen: bake, decorate, relax", "Install", "Sandbox Foods", "\xF0\x9F\xA7\x81"},
};

class SandboxNativeAd final : public SecondaryNativeAd, public std::enable_shared_from_this<SandboxNativeAd>
{
public:
    // The creative is copied, but its texts are pointers to string literals, which last for the
    // whole run.
    SandboxNativeAd(const NativeCreative& creative, ResponseInfo response)
        : m_creative(creative), m_response(std::move(response))
    {
    }
    std::string GetHeadlineText() const override { return m_creative.headline; }
    std::string GetCallToActionText() const override { return m_creative.callToAction; }
    std::string GetAdvertiserText() const override { return m_creative.advertiser; }
    SpriteRef GetIconTexture() const override { return Sprite::Emoji(m_creative.icon, 128.0f); }
    // The network's "i" mark, drawn by the game in a corner of the ad.
    SpriteRef GetAdChoicesLogoTexture() const override
    {
        return Sprite::Emoji("\xE2\x84\xB9\xEF\xB8\x8F", 64.0f);
    }
    std::optional<ResponseInfo> GetResponseInfo() const override { return m_response; }
    bool RegisterIconImageGameObject(GameObject* object) override { return Register(object); }
    bool RegisterAdChoicesLogoGameObject(GameObject* object) override { return Register(object); }
    bool RegisterHeadlineTextGameObject(GameObject* object) override { return Register(object); }
    bool RegisterCallToActionTextGameObject(GameObject* object) override { return Register(object); }
    bool RegisterAdvertiserTextGameObject(GameObject* object) override { return Register(object); }

private:
    bool Register(GameObject* object)
    {
        // An object takes one click component. A second registration returns false, whichever ad
        // asks, and the first handler stays in place.
        if (!object || object->GetComponent<NativeAssetClick>()) return false;
        NativeAssetClick* click = object->AddComponent<NativeAssetClick>();
        // The component belongs to the game's object and can outlive the ad. The weak pointer
        // makes a tap after that do nothing.
        std::weak_ptr<SandboxNativeAd> self = shared_from_this();
        click->onClick = [self]
        {
            if (auto ad = self.lock()) ad->onAdClicked.Emit();
        };
        return true;
    }

    NativeCreative m_creative;
    ResponseInfo m_response;
};
} // namespace

// Restores the consent of an earlier run. A file that is unreadable, lacks the status or holds an
// unknown one gives a warning and is otherwise treated as if there were none.
SandboxSecondaryAds::SandboxSecondaryAds(SandboxContext& context) : m_context(context)
{
    nlohmann::json stored;
    std::string error;
    // Selects the overload of exists that does not throw; if the check itself fails, the file
    // counts as absent.
    std::error_code ec;
    if (std::filesystem::exists(ConsentFile(context), ec))
    {
        // Assigned inside the condition chain below, so the value is compared only once the file
        // has been parsed and the field is known to be text.
        const std::string* status = nullptr;
        if (!ReadJsonFile(ConsentFile(context), &stored, &error))
            LogWarning(Str("SECONDARY ADS: ", error, "; consent is asked again"));
        else if (!(status = StringField(stored, "status")))
            LogWarning(Str("SECONDARY ADS: ", ConsentFile(context),
                           ": field 'status' is missing or not a text; consent is asked again"));
        else if (*status == "obtained")
            m_storedConsent = ConsentStatus::Obtained;
        else if (*status == "not_required")
            m_storedConsent = ConsentStatus::NotRequired;
        else
            LogWarning(Str("SECONDARY ADS: ", ConsentFile(context), ": field 'status': unknown value '",
                           *status, "'; consent is asked again"));
    }
    // Lets CanRequestAds be true from the start of a run, before any consent update, when an
    // earlier run settled the matter.
    m_consent = m_storedConsent;
}

void SandboxSecondaryAds::Initialize(std::function<void(const InitializationStatus&)> onComplete)
{
    // Completes even when offline; only the adapter's state tells the difference. The task holds a
    // plain this, as the other tasks of this class do, so the object must outlive what it has
    // queued.
    m_context.dispatcher->PostAfter(m_context.config.secondary.initLatency,
                                    [this, onComplete = std::move(onComplete)]
                                    {
                                        // Set before the callback, so the game may rely on it from
                                        // inside onComplete.
                                        m_initialized = true;
                                        InitializationStatus status;
                                        AdapterStatus adapter;
                                        adapter.state = m_context.config.offline ? AdapterState::NotReady
                                                                                 : AdapterState::Ready;
                                        adapter.description = m_context.config.offline
                                                                  ? "No network connection"
                                                                  : "Sandbox adapter ready";
                                        status.adapters["sandbox.SecondaryAdapter"] = adapter;
                                        if (onComplete) onComplete(status);
                                    });
}

// --- consent

bool SandboxSecondaryAds::CanRequestAds() const
{
    // Both Unknown and Required block requests, so a run with no stored answer must go through the
    // consent calls first.
    return m_consent == ConsentStatus::Obtained || m_consent == ConsentStatus::NotRequired;
}

void SandboxSecondaryAds::RequestConsentInfoUpdate(
    const ConsentRequestParameters& parameters, std::function<void(const std::optional<FormError>&)> onDone)
{
    m_context.dispatcher->PostAfter(
        m_context.config.consent.latency,
        [this, onDone = std::move(onDone)]
        {
            // Offline, the current status is left alone, so consent restored from disk still
            // allows ads despite the error.
            if (m_context.config.offline)
            {
                if (onDone) onDone(FormError{2, "Error making request: no network connection"});
                return;
            }
            // A stored Obtained wins over the configuration. A stored NotRequired does not: if the
            // configuration now requires consent, the status becomes Required and the form is due.
            if (m_storedConsent == ConsentStatus::Obtained)
                m_consent = ConsentStatus::Obtained;
            else if (m_context.config.consent.required)
                m_consent = ConsentStatus::Required;
            else
            {
                m_consent = ConsentStatus::NotRequired;
                StoreConsent();
            }
            if (onDone) onDone(std::nullopt);
        });
}

void SandboxSecondaryAds::LoadAndShowConsentFormIfRequired(
    std::function<void(const std::optional<FormError>&)> onDone)
{
    // Nothing to ask, so this answers without the consent latency, yet still through the
    // dispatcher, as the path with the form does.
    if (m_consent != ConsentStatus::Required)
    {
        m_context.dispatcher->Post(
            [onDone = std::move(onDone)]
            {
                if (onDone) onDone(std::nullopt);
            });
        return;
    }
    m_context.dispatcher->PostAfter(
        m_context.config.consent.latency,
        [this, onDone = std::move(onDone)]
        {
            // Stays empty for a dismissed form too: the call then succeeds but the status is still
            // Required. Callers must look at CanRequestAds and not take a missing error for
            // consent.
            std::optional<FormError> error;
            if (m_context.config.offline)
                error = FormError{2, "The consent form could not load: no network connection"};
            else
                switch (m_context.config.consent.form)
                {
                case ConsentFormOutcome::Obtained:
                    m_consent = ConsentStatus::Obtained;
                    StoreConsent();
                    break;
                case ConsentFormOutcome::Dismissed:
                    break;
                case ConsentFormOutcome::Error:
                    error = FormError{1, "The consent form could not load"};
                    break;
                }
            if (onDone) onDone(error);
        });
}

void SandboxSecondaryAds::ResetConsent()
{
    // Both copies are cleared; with the stored one left, the next RequestConsentInfoUpdate would
    // bring Obtained straight back.
    m_consent = m_storedConsent = ConsentStatus::Unknown;
    std::error_code ec;
    // The error code is ignored because having no file to remove is a normal case.
    std::filesystem::remove(ConsentFile(m_context), ec);
}

// Call this only with Obtained or NotRequired as the status, since anything but Obtained is
// written as not_required.
void SandboxSecondaryAds::StoreConsent()
{
    // The copy in memory is updated before the write, so a failed write costs the answer only at
    // the next start and not in this run.
    m_storedConsent = m_consent;
    std::string error;
    if (!WriteFileAtomic(
            ConsentFile(m_context),
            nlohmann::json{{"status", m_consent == ConsentStatus::Obtained ? "obtained" : "not_required"}}
                    .dump() +
                "\n",
            &error))
        LogWarning(Str("SECONDARY ADS: ", error, "; consent is asked again next run"));
}

// --- full-screen ads

bool SandboxSecondaryAds::ConsumeDisplayFailure()
{
    // Works once: reading the flag clears it, so the show after a forced failure behaves normally
    // again.
    bool fail = m_failNextDisplay;
    m_failNextDisplay = false;
    return fail;
}

// Decides a load when its answer is due. The order is fixed: an empty id fails first, then being
// offline, and only after those do forced results or chance count. No error means a fill.
std::optional<LoadAdError> SandboxSecondaryAds::LoadOutcome(const std::string& adUnitId,
                                                            const std::string& kind,
                                                            const AdFormatBehaviour& format)
{
    LoadAdError error;
    if (adUnitId.empty())
    {
        error.code = 1;
        error.message = "Invalid request: the ad unit id is empty.";
        return error;
    }
    if (m_context.config.offline)
    {
        error.code = 2;
        error.message = "Network error.";
        return error;
    }
    // A result forced for this kind comes before the general forced one, and chance is rolled only
    // when neither is set. The early returns above leave both in place for a later load.
    bool fills = false;
    if (auto it = m_forcedKinds.find(kind); it != m_forcedKinds.end())
    {
        fills = it->second;
        m_forcedKinds.erase(it);
    }
    else if (m_forcedLoad)
        fills = *m_forcedLoad;
    else
        fills = m_context.Chance(m_context.config.secondary.FillOf(format));
    // Cleared whichever branch decided, so a general forced result never lasts beyond the first
    // load that gets this far.
    m_forcedLoad.reset();
    if (fills) return std::nullopt;
    error.code = 3;
    error.message = "No fill.";
    return error;
}

std::string SandboxSecondaryAds::PickNetwork()
{
    const auto& networks = m_context.config.secondary.networks;
    // Scales the roll to an index: with 4 networks a roll of 0.5 picks index 2. The remainder
    // keeps a roll of 1.0 inside the list by wrapping it to 0, and an empty list is handled before
    // the division.
    return networks.empty()
               ? "Sandbox network"
               : networks[static_cast<size_t>(m_context.Roll() * networks.size()) % networks.size()];
}

ResponseInfo SandboxSecondaryAds::MakeResponse(const std::string& network, const std::string& kind)
{
    ResponseInfo response;
    // The counter is shared by all kinds of ad, so ids tell responses apart within a run and
    // follow the order of fills.
    response.responseId = Str("sandbox-response-", ++m_responseCount);
    response.mediationAdapterClassName = "sandbox.SecondaryAdapter";
    AdapterResponseInfo adapter;
    adapter.adapterClassName = "sandbox.SecondaryAdapter";
    // Built from the name alone, so a network keeps its id from load to load: "Sandbox network"
    // has 15 characters and gives sandbox-source-15.
    adapter.adSourceId = Str("sandbox-source-", network.size());
    adapter.adSourceName = network;
    adapter.adSourceInstanceId = Str("sandbox-instance-", kind);
    adapter.adSourceInstanceName = Str(network, " (sandbox)");
    // Seconds to milliseconds: a latency of 0.25 is reported as 250. It is the configured value,
    // not a measured one.
    adapter.latencyMillis = static_cast<std::int64_t>(m_context.config.secondary.latency * 1000.0);
    response.loadedAdapter = adapter;
    response.responseExtras["mediation_group_name"] = "Sandbox group";
    return response;
}

// Counts what was asked for, including loads that fail later. For "banner_view" it counts views
// created, not their LoadAd calls or refreshes.
size_t SandboxSecondaryAds::RequestCount(const std::string& kind) const
{
    size_t n = 0;
    for (const RequestRecord& r : m_requests)
        n += r.kind == kind ? 1 : 0;
    return n;
}

namespace
{
// The same text goes into the request record, the forced-result lookup and the response, so
// RequestCount and forced results must use exactly these names.
const char* KindName(FullKind kind)
{
    switch (kind)
    {
    case FullKind::Interstitial:
        return "interstitial";
    case FullKind::Rewarded:
        return "rewarded";
    case FullKind::AppOpen:
        return "app_open";
    }
    // Reached only by a value outside the enum, which the cast from int in LoadAd would let
    // through.
    return "interstitial";
}
} // namespace

// The kind travels as an int because FullKind exists only in this file's unnamed namespace. AdType
// must match it: the type sets which Show the game gets, and the kind sets format, lifetime and
// titles.
template <class AdType, class Callback>
void SandboxSecondaryAds::LoadAd(const std::string& adUnitId, const AdRequest& request, Callback onLoaded,
                                 int kindValue)
{
    const FullKind kind = static_cast<FullKind>(kindValue);
    // Recorded at the call, before the outcome is known, so a request is visible even while its
    // answer is pending.
    m_requests.push_back({KindName(kind), adUnitId, request});
    // An empty id fails without waiting, but still through the dispatcher, so onLoaded never runs
    // inside the load call.
    const double latency = adUnitId.empty() ? 0.0 : m_context.config.secondary.latency;
    m_context.dispatcher->PostAfter(
        latency,
        [this, adUnitId, onLoaded = std::move(onLoaded), kind]
        {
            // Settings are read when the answer is due, so a change made during the latency
            // applies to this load.
            const AdNetworkBehaviour& n = m_context.config.secondary;
            const AdFormatBehaviour& format = kind == FullKind::Rewarded  ? n.rewarded
                                              : kind == FullKind::AppOpen ? n.appOpen
                                                                          : n.interstitial;
            if (auto error = LoadOutcome(adUnitId, KindName(kind), format))
            {
                if (onLoaded) onLoaded(nullptr, error);
                return;
            }
            std::string network = PickNetwork();
            // The SDK keeps no pointer of its own: if the callback does not store the ad, it is
            // gone when this task ends.
            auto ad = std::make_shared<AdType>(*this, adUnitId, MakeResponse(network, KindName(kind)),
                                               network, kind);
            if (onLoaded) onLoaded(ad, std::nullopt);
        });
}

void SandboxSecondaryAds::LoadInterstitial(const std::string& adUnitId, const AdRequest& request,
                                           InterstitialLoaded onLoaded)
{
    LoadAd<SandboxInterstitial>(adUnitId, request, std::move(onLoaded),
                                static_cast<int>(FullKind::Interstitial));
}

void SandboxSecondaryAds::LoadRewarded(const std::string& adUnitId, const AdRequest& request,
                                       RewardedLoaded onLoaded)
{
    LoadAd<SandboxRewarded>(adUnitId, request, std::move(onLoaded), static_cast<int>(FullKind::Rewarded));
}

void SandboxSecondaryAds::LoadAppOpen(const std::string& adUnitId, const AdRequest& request,
                                      AppOpenLoaded onLoaded)
{
    LoadAd<SandboxAppOpen>(adUnitId, request, std::move(onLoaded), static_cast<int>(FullKind::AppOpen));
}

int SandboxSecondaryAds::FullWidthPoints() const
{
    const DeviceBehaviour& device = m_context.config.device;
    // Rounds down to whole points: 1080 pixels at density 2.625 are 411.4 points and give 411, so
    // a banner of this width never exceeds the screen.
    return static_cast<int>(device.widthPx / device.Density());
}

std::shared_ptr<SecondaryBannerView>
SandboxSecondaryAds::CreateBannerView(const std::string& adUnitId, BannerSize size, BannerPosition position)
{
    // Must be made as a shared_ptr, since LoadAd on the view calls shared_from_this. The running
    // number becomes part of its overlay key.
    auto view = std::make_shared<SandboxBannerView>(*this, adUnitId, size, position, ++m_viewCount);
    m_requests.push_back({"banner_view", adUnitId, {}});
    // The list holds weak pointers, so it does not keep views alive. Clearing dead entries at each
    // creation keeps it from growing with every banner the game has dropped.
    std::erase_if(m_bannerViews, [](const std::weak_ptr<SecondaryBannerView>& w) { return w.expired(); });
    m_bannerViews.push_back(view);
    return view;
}

// A view that the game destroyed but still holds is left out. The cast relies on m_bannerViews
// holding just the SandboxBannerView objects that CreateBannerView puts there.
std::vector<std::shared_ptr<SecondaryBannerView>> SandboxSecondaryAds::LiveBannerViews() const
{
    std::vector<std::shared_ptr<SecondaryBannerView>> out;
    for (const auto& weak : m_bannerViews)
        if (auto view = weak.lock(); view && !static_cast<SandboxBannerView&>(*view).Destroyed())
            out.push_back(view);
    return out;
}

// Follows the same steps as LoadAd, with its own code because a native ad has no FullKind and
// takes a creative in place of a lifetime.
void SandboxSecondaryAds::LoadNativeAd(const std::string& adUnitId, const AdRequest& request,
                                       NativeLoaded onLoaded)
{
    m_requests.push_back({"native", adUnitId, request});
    m_context.dispatcher->PostAfter(
        adUnitId.empty() ? 0.0 : m_context.config.secondary.latency,
        [this, adUnitId, onLoaded = std::move(onLoaded)]
        {
            if (auto error = LoadOutcome(adUnitId, "native", m_context.config.secondary.native))
            {
                if (onLoaded) onLoaded(nullptr, error);
                return;
            }
            const std::string network = PickNetwork();
            // A roll of 0.5 gives 1.5 and so index 1, and the remainder wraps a roll of 1.0 to 0.
            // The 3 is the length of kCreatives and must change with it.
            const NativeCreative& creative = kCreatives[static_cast<size_t>(m_context.Roll() * 3) % 3];
            auto ad = std::make_shared<SandboxNativeAd>(creative, MakeResponse(network, "native"));
            if (onLoaded) onLoaded(ad, std::nullopt);
        });
}

BannerSize BannerSize::AnchoredAdaptive(int widthPoints)
{
    BannerSize size;
    size.width = widthPoints;
    // An eighth of the width, held between 50 and 90: 320 gives 40 and is raised to 50, 480 gives
    // 60, and 800 gives 100 and is cut to 90.
    size.height = std::clamp(widthPoints / 8, 50, 90);
    return size;
}

} // namespace platform::sdk
