// The mediation SDK as its test mode behaves: fill, latency and failures from the sandbox config,
// test ads on screen, revenue for every impression.
#pragma once

#include "platform/sdk/MediationSdk.h"
#include "platform/sdk/SandboxConfig.h"

#include <map>
#include <optional>

namespace platform::sdk
{

// What a banner or MREC unit is doing (for tests and the overlay).
struct AdViewStatus
{
    // False when the unit was not created or has been destroyed; the other fields then hold their
    // defaults.
    bool exists = false;
    bool loaded = false;
    // What the caller asked for with Show or Hide. The ad is on screen only when loaded is true as
    // well.
    bool visible = false;
    Rect rectPx; // device pixels from the top-left corner
    // The placement set most recently, which can differ from the one sent with the last loaded
    // event.
    std::string placement;
    // Counts creatives that were shown, not calls to Show.
    int impressions = 0;
    std::map<std::string, std::string> extras;
};

// The public ad calls are thin forwards that add the format, so one path serves the three
// full-screen formats and another serves banners and MRECs. Outcomes of loads and shows arrive as
// events, not as return values.
class SandboxMediation : public MediationSdk
{
public:
    // Keeps a reference, so the context must outlive this object.
    explicit SandboxMediation(SandboxContext& context) : m_context(context) {}

    // Stored without a check; Initialize validates it, so the key must be set before that call.
    void SetSdkKey(const std::string& key) override { m_sdkKey = key; }
    // Goes into the start-up log line and UserId(); no ad outcome depends on it.
    void SetUserId(const std::string& userId) override { m_userId = userId; }
    void Initialize() override;
    // Stays true after a successful start-up; a later attempt made offline does not clear it.
    bool IsInitialized() const override { return m_initialized; }

    // The answer is an event in the interstitial set. Rewarded and app-open ads work alike with
    // their own events, and one id used for two formats gives two independent units.
    void LoadInterstitial(const std::string& adUnitId) override { Load(AdFormat::Interstitial, adUnitId); }
    bool IsInterstitialReady(const std::string& adUnitId) const override
    {
        return IsReady(AdFormat::Interstitial, adUnitId);
    }
    // Each fill is good for one accepted show, after which the unit needs a new load.
    void ShowInterstitial(const std::string& adUnitId, const std::string& placement) override
    {
        Show(AdFormat::Interstitial, adUnitId, placement);
    }
    void LoadRewardedAd(const std::string& adUnitId) override { Load(AdFormat::Rewarded, adUnitId); }
    bool IsRewardedAdReady(const std::string& adUnitId) const override
    {
        return IsReady(AdFormat::Rewarded, adUnitId);
    }
    void ShowRewardedAd(const std::string& adUnitId, const std::string& placement) override
    {
        Show(AdFormat::Rewarded, adUnitId, placement);
    }
    void LoadAppOpenAd(const std::string& adUnitId) override { Load(AdFormat::AppOpen, adUnitId); }
    bool IsAppOpenAdReady(const std::string& adUnitId) const override
    {
        return IsReady(AdFormat::AppOpen, adUnitId);
    }
    void ShowAppOpenAd(const std::string& adUnitId, const std::string& placement) override
    {
        Show(AdFormat::AppOpen, adUnitId, placement);
    }

    // The view starts hidden and needs ShowBanner to appear. Preset and points are alternatives:
    // the one given last wins.
    void CreateBanner(const std::string& adUnitId, AdViewPosition position) override;
    void CreateBanner(const std::string& adUnitId, Vec2 pointsFromTopLeft) override;
    void UpdateBannerPosition(const std::string& adUnitId, AdViewPosition position) override;
    void UpdateBannerPosition(const std::string& adUnitId, Vec2 pointsFromTopLeft) override;
    void SetBannerExtraParameter(const std::string& adUnitId, const std::string& key,
                                 const std::string& value) override;
    void SetBannerBackgroundColor(const std::string& adUnitId, Color color) override;
    void SetBannerWidth(const std::string& adUnitId, float points) override;
    void SetBannerPlacement(const std::string& adUnitId, const std::string& placement) override;
    // May be called before the first fill; the view then appears when its load lands.
    void ShowBanner(const std::string& adUnitId) override
    {
        SetViewVisible(AdFormat::Banner, adUnitId, true);
    }
    void HideBanner(const std::string& adUnitId) override
    {
        SetViewVisible(AdFormat::Banner, adUnitId, false);
    }
    void DestroyBanner(const std::string& adUnitId) override { DestroyView(AdFormat::Banner, adUnitId); }

    void CreateMRec(const std::string& adUnitId, AdViewPosition position) override;
    void CreateMRec(const std::string& adUnitId, Vec2 pointsFromTopLeft) override;
    void UpdateMRecPosition(const std::string& adUnitId, AdViewPosition position) override;
    void UpdateMRecPosition(const std::string& adUnitId, Vec2 pointsFromTopLeft) override;
    void SetMRecPlacement(const std::string& adUnitId, const std::string& placement) override;
    void ShowMRec(const std::string& adUnitId) override { SetViewVisible(AdFormat::Mrec, adUnitId, true); }
    void HideMRec(const std::string& adUnitId) override { SetViewVisible(AdFormat::Mrec, adUnitId, false); }
    void DestroyMRec(const std::string& adUnitId) override { DestroyView(AdFormat::Mrec, adUnitId); }

    float ScreenDensity() const override { return m_context.config.device.Density(); }
    float ScreenDpi() const override { return m_context.config.device.dpi; }
    // Reports the whole device screen with no inset, so presets are placed against its full width
    // and height.
    Vec2 SafeAreaPixels() const override
    {
        return {m_context.config.device.widthPx, m_context.config.device.heightPx};
    }

    // --- sandbox controls (tests and tools)
    // The next load of that format fills (true) or not (false), whatever the fill rate.
    void ForceNextLoad(AdFormat format, bool fills) { m_forcedLoads[format] = fills; }
    // The next full-screen show fails to display.
    void FailNextDisplay() { m_failNextDisplay = true; }
    // Raises the clicked event of the full-screen ad on screen, or of a view unit, at the next update.
    void Click(AdFormat format, const std::string& adUnitId);
    // Writes to the shared config, so other users of the context see it too. Fill is read when a
    // load lands and latency when it starts, so a pending load keeps its old latency but meets the
    // new fill.
    void SetFill(double fill) { m_context.config.mediation.fill = fill; }
    void SetLatency(double seconds) { m_context.config.mediation.latency = seconds; }
    // Gives write access to the live values, with no check on ranges.
    AdNetworkBehaviour& Behaviour() { return m_context.config.mediation; }
    const std::string& UserId() const { return m_userId; }
    AdViewStatus ViewStatus(AdFormat format, const std::string& adUnitId) const;
    bool IsLoading(AdFormat format, const std::string& adUnitId) const;

    void Shutdown();

private:
    // State of one format and id pair. Load moves it from Idle to Loading, the timer to Ready or
    // back to Idle, and an accepted Show from Ready to Idle.
    struct FullScreenUnit
    {
        enum class State
        {
            Idle,
            Loading,
            Ready
        } state = State::Idle;
        // Describes the creative of the last fill, so it is current only while the state is Ready.
        AdInfo info;
        TimerId timer = 0;
    };
    struct ViewUnit
    {
        AdFormat format = AdFormat::Banner;
        // When set, it takes precedence over pointsFromTopLeft.
        std::optional<AdViewPosition> preset;
        Vec2 pointsFromTopLeft;
        float widthPoints = 0.0f; // 0: the format's width
        std::string placement;
        std::map<std::string, std::string> extras;
        Color background = Color::Clear();
        // Stays true through a failed refresh, because the previous creative is kept.
        bool loaded = false;
        bool visible = false;
        bool impressed = false; // the current creative has been on screen
        int impressions = 0;
        AdInfo info;
        // The view's one pending timer: load latency, retry or next refresh, whichever was
        // scheduled last.
        TimerId timer = 0;
    };
    using UnitKey = std::pair<AdFormat, std::string>;

    void Load(AdFormat format, const std::string& adUnitId);
    bool IsReady(AdFormat format, const std::string& adUnitId) const;
    void Show(AdFormat format, const std::string& adUnitId, const std::string& placement);
    // Runs after Show has accepted the ad, so m_showing is already set and must be released on
    // each way out that ends the ad.
    void Present(AdFormat format, const std::string& adUnitId, AdInfo info);
    void OnAdEnd(AdFormat format, const std::string& adUnitId, const AdInfo& info, bool ranToEnd);
    // Decides a load's answer: the forced one, no network, or the fill rate.
    std::optional<AdError> LoadOutcome(AdFormat format);
    AdInfo MakeInfo(AdFormat format, const std::string& adUnitId);
    FullScreenAdEvents& EventsOf(AdFormat format);
    const AdFormatBehaviour& FormatBehaviour(AdFormat format) const;

    void CreateView(AdFormat format, const std::string& adUnitId, std::optional<AdViewPosition> preset,
                    Vec2 points);
    ViewUnit* FindView(AdFormat format, const std::string& adUnitId, const char* operation);
    void UpdateViewPosition(AdFormat format, const std::string& adUnitId,
                            std::optional<AdViewPosition> preset, Vec2 points);
    void SetViewVisible(AdFormat format, const std::string& adUnitId, bool visible);
    void DestroyView(AdFormat format, const std::string& adUnitId);
    void LoadView(const UnitKey& key);
    void ImpressView(const UnitKey& key);
    Rect ViewRect(const ViewUnit& view) const;
    void DrawView(const UnitKey& key);
    // Anything other than MREC gets the banner events, so pass view formats only.
    AdViewEvents& ViewEventsOf(AdFormat format)
    {
        return format == AdFormat::Mrec ? mrecEvents : bannerEvents;
    }

    SandboxContext& m_context;
    std::string m_sdkKey;
    std::string m_userId;
    bool m_initialized = false;
    bool m_initializing = false;
    // Entries are added by the first accepted load and stay until Shutdown; using up an ad resets
    // the state, not the entry.
    std::map<UnitKey, FullScreenUnit> m_units;
    std::map<UnitKey, ViewUnit> m_views;
    // At most one pending answer per format; forcing again before it is used replaces it.
    std::map<AdFormat, bool> m_forcedLoads;
    bool m_failNextDisplay = false;
    // The holder of the single full-screen slot, from an accepted Show until the ad ends or fails
    // to display.
    std::optional<UnitKey> m_showing;
    // Info of the ad displayed last, with placement and revenue filled in, kept for Click.
    AdInfo m_showingInfo;
    int m_creativeCount = 0;
};

} // namespace platform::sdk
