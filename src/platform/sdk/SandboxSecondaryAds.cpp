#include "platform/sdk/SandboxSecondaryAds.h"

#include "platform/data/AtomicFile.h"
#include "platform/log/Log.h"
#include "platform/sdk/FullScreenAdPresenter.h"
#include "platform/sdk/SdkJson.h"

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

// One loaded ad of either kind; each kind adds its own Show below.
template <class Base> class SandboxAd : public Base, public std::enable_shared_from_this<SandboxAd<Base>>
{
public:
    SandboxAd(SandboxSecondaryAds& sdk, std::string adUnitId, ResponseInfo response, std::string network,
              bool rewarded)
        : m_sdk(sdk), m_adUnitId(std::move(adUnitId)), m_response(std::move(response)),
          m_network(std::move(network)), m_rewarded(rewarded), m_loadedAt(sdk.Context().dispatcher->Now())
    {
    }

    bool CanShowAd() const override
    {
        return !m_shown && !m_destroyed &&
               m_sdk.Context().dispatcher->Now() - m_loadedAt < SandboxSecondaryAds::kAdLifetime;
    }
    void Destroy() override { m_destroyed = true; }
    ResponseInfo GetResponseInfo() const override { return m_response; }
    const std::string& AdUnitId() const override { return m_adUnitId; }

protected:
    void ShowAd(std::function<void(const SecondaryReward&)> onReward)
    {
        SandboxContext& context = m_sdk.Context();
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
        if (!CanShowAd()) return fail({1, "sandbox.secondary", "The ad has expired."});
        if (context.presenter->Showing())
            return fail({3, "sandbox.secondary", "Another full-screen ad is showing."});
        m_shown = true;
        context.dispatcher->Post(
            [this, self, onReward = std::move(onReward)]
            {
                auto ad = self.lock();
                if (!ad) // released by the game before it could show
                    return;
                SandboxContext& ctx = m_sdk.Context();
                const AdNetworkBehaviour& n = ctx.config.secondary;
                if (m_sdk.ConsumeDisplayFailure() || ctx.Chance(n.displayFailureRate) ||
                    ctx.presenter->Showing())
                {
                    this->onAdFullScreenContentFailed.Emit(
                        SecondaryAdError{0, "sandbox.secondary", "The ad failed to show."});
                    return;
                }
                const AdFormatBehaviour& format = m_rewarded ? n.rewarded : n.interstitial;
                FullScreenAdRequest request;
                request.title = m_rewarded ? "Test rewarded ad" : "Test interstitial";
                request.detail = Str(m_network, " \xC2\xB7 secondary network test mode");
                request.rewarded = m_rewarded;
                request.duration = format.duration;
                request.closableAfter = std::min(n.skipAfter, format.duration);
                request.viewerClosesEarly = ctx.Chance(n.earlyCloseRate);
                ctx.presenter->Begin(request,
                                     [self, onReward](AdEnd end)
                                     {
                                         auto again = self.lock();
                                         if (!again) return;
                                         if (end == AdEnd::RanToEnd && onReward) onReward(SecondaryReward{});
                                         again->onAdFullScreenContentClosed.Emit();
                                     });
                this->onAdFullScreenContentOpened.Emit();
                this->onAdImpressionRecorded.Emit();
                AdValue value;
                value.valueMicros = static_cast<std::int64_t>(std::llround(format.revenue * 1e6));
                value.currencyCode = "USD";
                value.precision = AdValuePrecision::Estimated;
                this->onAdPaid.Emit(value);
            });
    }

    SandboxSecondaryAds& m_sdk;
    std::string m_adUnitId;
    ResponseInfo m_response;
    std::string m_network;
    bool m_rewarded;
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
} // namespace

SandboxSecondaryAds::SandboxSecondaryAds(SandboxContext& context) : m_context(context)
{
    nlohmann::json stored;
    std::string error;
    std::error_code ec;
    if (std::filesystem::exists(ConsentFile(context), ec))
    {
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
    m_consent = m_storedConsent;
}

void SandboxSecondaryAds::Initialize(std::function<void(const InitializationStatus&)> onComplete)
{
    m_context.dispatcher->PostAfter(m_context.config.secondary.initLatency,
                                    [this, onComplete = std::move(onComplete)]
                                    {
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
    return m_consent == ConsentStatus::Obtained || m_consent == ConsentStatus::NotRequired;
}

void SandboxSecondaryAds::RequestConsentInfoUpdate(
    const ConsentRequestParameters& parameters, std::function<void(const std::optional<FormError>&)> onDone)
{
    m_context.dispatcher->PostAfter(
        m_context.config.consent.latency,
        [this, onDone = std::move(onDone)]
        {
            if (m_context.config.offline)
            {
                if (onDone) onDone(FormError{2, "Error making request: no network connection"});
                return;
            }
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
    m_consent = m_storedConsent = ConsentStatus::Unknown;
    std::error_code ec;
    std::filesystem::remove(ConsentFile(m_context), ec);
}

void SandboxSecondaryAds::StoreConsent()
{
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
    bool fail = m_failNextDisplay;
    m_failNextDisplay = false;
    return fail;
}

std::optional<LoadAdError> SandboxSecondaryAds::LoadOutcome(const std::string& adUnitId)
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
    bool fills = m_forcedLoad ? *m_forcedLoad : m_context.Chance(m_context.config.secondary.fill);
    m_forcedLoad.reset();
    if (fills) return std::nullopt;
    error.code = 3;
    error.message = "No fill.";
    return error;
}

template <class AdType, class Callback>
void SandboxSecondaryAds::LoadAd(const std::string& adUnitId, Callback onLoaded, bool rewarded)
{
    const double latency = adUnitId.empty() ? 0.0 : m_context.config.secondary.latency;
    m_context.dispatcher->PostAfter(
        latency,
        [this, adUnitId, onLoaded = std::move(onLoaded), rewarded]
        {
            if (auto error = LoadOutcome(adUnitId))
            {
                if (onLoaded) onLoaded(nullptr, error);
                return;
            }
            const auto& networks = m_context.config.secondary.networks;
            std::string network =
                networks.empty()
                    ? "Sandbox network"
                    : networks[static_cast<size_t>(m_context.Roll() * networks.size()) % networks.size()];
            ResponseInfo response;
            response.responseId = Str("sandbox-response-", ++m_responseCount);
            response.mediationAdapterClassName = "sandbox.SecondaryAdapter";
            AdapterResponseInfo adapter;
            adapter.adapterClassName = "sandbox.SecondaryAdapter";
            adapter.adSourceId = Str("sandbox-source-", network.size());
            adapter.adSourceName = network;
            adapter.adSourceInstanceId = Str("sandbox-instance-", rewarded ? "rewarded" : "interstitial");
            adapter.adSourceInstanceName = Str(network, " (sandbox)");
            adapter.latencyMillis = static_cast<std::int64_t>(m_context.config.secondary.latency * 1000.0);
            response.loadedAdapter = adapter;
            response.responseExtras["mediation_group_name"] = "Sandbox group";
            auto ad = std::make_shared<AdType>(*this, adUnitId, response, network, rewarded);
            if (onLoaded) onLoaded(ad, std::nullopt);
        });
}

void SandboxSecondaryAds::LoadInterstitial(const std::string& adUnitId, const AdRequest& request,
                                           InterstitialLoaded onLoaded)
{
    LoadAd<SandboxInterstitial>(adUnitId, std::move(onLoaded), false);
}

void SandboxSecondaryAds::LoadRewarded(const std::string& adUnitId, const AdRequest& request,
                                       RewardedLoaded onLoaded)
{
    LoadAd<SandboxRewarded>(adUnitId, std::move(onLoaded), true);
}

} // namespace platform::sdk
