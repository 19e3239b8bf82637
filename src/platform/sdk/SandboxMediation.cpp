/*
 * Simulates an ad mediation SDK in process: outcomes are drawn from the sandbox config and results
 * are delivered as events. A full-screen ad goes from Idle through Loading to Ready in m_units;
 * Show then uses it up and Present hands it to the presenter, whose end callback raises the reward
 * and hidden events. Banners and MRECs live in m_views and load, retry and refresh on their own
 * timers from creation on. Both paths share LoadOutcome and MakeInfo and report an error until
 * Initialize has succeeded. State is updated before an event is raised, so a handler that calls
 * back in sees the new state.
 */
#include "platform/sdk/SandboxMediation.h"

#include "platform/log/Log.h"
#include "platform/sdk/FullScreenAdPresenter.h"
#include "platform/sdk/SandboxOverlay.h"

namespace platform::sdk
{

namespace
{
// Sizes in points; ViewRect multiplies them by the screen density, so at density 3 a banner is 960
// by 150 pixels and an MREC 900 by 750.
constexpr Vec2 kBannerPoints{320.0f, 50.0f};
constexpr Vec2 kMrecPoints{300.0f, 250.0f};

// The return after the switch covers a value outside the enum. Leaving out a default label lets
// the compiler warn when a new format has no title.
const char* FormatTitle(AdFormat format)
{
    switch (format)
    {
    case AdFormat::Interstitial:
        return "Test interstitial";
    case AdFormat::Rewarded:
        return "Test rewarded ad";
    case AdFormat::AppOpen:
        return "Test app-open ad";
    case AdFormat::Banner:
        return "Test banner";
    case AdFormat::Mrec:
        return "Test MREC";
    }
    return "Test ad";
}

} // namespace

// --- start-up

void SandboxMediation::Initialize()
{
    // A second call while the first is pending is dropped, so one start-up raises one event. Once
    // it has finished, another call runs the whole sequence and raises onSdkInitialized again.
    if (m_initializing) return;
    // Checked before m_initializing is set, so a later call with a good key can still start. This
    // path raises no event; only the log tells.
    if (!IsMediationSdkKey(m_sdkKey))
    {
        LogError("MEDIATION: the SDK key is missing or malformed; the SDK does not start");
        return;
    }
    m_initializing = true;
    m_context.dispatcher->PostAfter(
        m_context.config.mediation.initLatency,
        [this]
        {
            // Cleared before the network check, so the caller can try again after an offline
            // start. The offline flag is read now, after the latency, not when Initialize was
            // called.
            m_initializing = false;
            if (m_context.config.offline)
            {
                LogWarning("MEDIATION: no network; the SDK did not start");
                return;
            }
            if (!m_initialized)
                LogDebug(Str("MEDIATION: initialised for user ", m_userId.empty() ? "(none)" : m_userId));
            // Set before the event, because a handler that calls Load at once would otherwise be
            // refused.
            m_initialized = true;
            onSdkInitialized.Emit(SdkConfiguration{true, "US"});
        });
}

// --- full-screen ads

FullScreenAdEvents& SandboxMediation::EventsOf(AdFormat format)
{
    // For full-screen formats only: a banner or MREC would land on the interstitial events, so
    // those go through ViewEventsOf instead.
    switch (format)
    {
    case AdFormat::Rewarded:
        return rewardedEvents;
    case AdFormat::AppOpen:
        return appOpenEvents;
    default:
        return interstitialEvents;
    }
}

// Returns a reference into the live config, so a change made through Behaviour() counts from the
// next read.
const AdFormatBehaviour& SandboxMediation::FormatBehaviour(AdFormat format) const
{
    const AdNetworkBehaviour& n = m_context.config.mediation;
    switch (format)
    {
    case AdFormat::Banner:
        return n.banner;
    case AdFormat::Mrec:
        return n.mrec;
    case AdFormat::Interstitial:
        return n.interstitial;
    case AdFormat::Rewarded:
        return n.rewarded;
    case AdFormat::AppOpen:
        return n.appOpen;
    }
    return n.interstitial;
}

// Returns no value for a fill and the error otherwise. It can consume a forced answer or draw a
// random number, so it must be called once for each load that lands, not as a query.
std::optional<AdError> SandboxMediation::LoadOutcome(AdFormat format)
{
    // Tested first, so an offline load fails even if a fill was forced, and the forced answer
    // stays queued for a later load made online.
    if (m_context.config.offline) return AdError{AdErrorCode::NoNetwork, "No network connection"};
    bool fills = false;
    if (auto it = m_forcedLoads.find(format); it != m_forcedLoads.end())
    {
        fills = it->second;
        // Good for one load: after ForceNextLoad(Rewarded, false) the next rewarded load gets
        // NoFill and the one after it goes back to the fill rate. The key is the format alone, so
        // whichever unit of that format lands first takes it.
        m_forcedLoads.erase(it);
    }
    else
        fills = m_context.Chance(m_context.config.mediation.FillOf(FormatBehaviour(format)));
    if (!fills) return AdError{AdErrorCode::NoFill, "No Fill"};
    return std::nullopt;
}

// Revenue is left at its default here; Present and ImpressView fill it in when the ad is shown.
AdInfo SandboxMediation::MakeInfo(AdFormat format, const std::string& adUnitId)
{
    const auto& networks = m_context.config.mediation.networks;
    AdInfo info;
    info.adUnitId = adUnitId;
    info.format = format;
    // With three networks a roll of 0.7 gives 2.1, cut to index 2. The modulo would wrap a roll of
    // exactly 1.0 back to index 0 instead of reading past the end.
    info.networkName =
        networks.empty()
            ? "AppLovin"
            : networks[static_cast<size_t>(m_context.Roll() * networks.size()) % networks.size()];
    info.networkPlacement = Str("sandbox_", AdFormatLabel(format));
    // One counter serves all formats, so a banner and a rewarded ad loaded in turn get
    // sandbox-creative-1 and sandbox-creative-2.
    info.creativeId = Str("sandbox-creative-", ++m_creativeCount);
    info.revenuePrecision = "estimated";
    return info;
}

void SandboxMediation::Load(AdFormat format, const std::string& adUnitId)
{
    auto& events = EventsOf(format);
    // Failures are posted, not raised here, so a handler that loads again does not recurse into
    // this call. The id is captured by value because the caller's string may be gone when the
    // event is raised.
    auto fail = [this, &events, adUnitId](AdError error) {
        m_context.dispatcher->Post([&events, adUnitId, error]
                                   { events.onAdLoadFailed.Emit(adUnitId, error); });
    };
    // Both checks come before m_units is touched, so a refused load leaves no entry behind.
    if (adUnitId.empty()) return fail({AdErrorCode::InvalidAdUnitId, "Ad unit id is empty"});
    if (!m_initialized) return fail({AdErrorCode::SdkNotInitialized, "The SDK is not initialised"});
    FullScreenUnit& unit = m_units[{format, adUnitId}];
    // A repeated load raises no event: either the pending load will answer, or the ready ad stays
    // as it is.
    if (unit.state != FullScreenUnit::State::Idle)
    {
        LogDebug(
            Str("MEDIATION: ", AdFormatLabel(format), " ", MaskSecret(adUnitId),
                unit.state == FullScreenUnit::State::Ready ? " is already loaded" : " is already loading"));
        return;
    }
    unit.state = FullScreenUnit::State::Loading;
    UnitKey key{format, adUnitId};
    // The latency is read now, but network, forced answer and fill are decided when the timer
    // fires, so a config change in between still affects this load.
    unit.timer = m_context.dispatcher->PostAfter(m_context.config.mediation.latency,
                                                 [this, key, &events]
                                                 {
                                                     FullScreenUnit& u = m_units[key];
                                                     u.timer = 0;
                                                     if (auto error = LoadOutcome(key.first))
                                                     {
                                                         // Back to Idle before the event, so the handler can
                                                         // call Load again at once; a unit still in Loading
                                                         // would ignore it.
                                                         u.state = FullScreenUnit::State::Idle;
                                                         events.onAdLoadFailed.Emit(key.second, *error);
                                                         return;
                                                     }
                                                     u.state = FullScreenUnit::State::Ready;
                                                     u.info = MakeInfo(key.first, key.second);
                                                     // The event gets a copy, so it does not refer into
                                                     // m_units while handlers run, which may change or
                                                     // clear the map.
                                                     AdInfo info = u.info;
                                                     events.onAdLoaded.Emit(key.second, info);
                                                 });
}

bool SandboxMediation::IsReady(AdFormat format, const std::string& adUnitId) const
{
    // Uses find rather than operator[], so asking about an unknown unit answers false and adds no
    // entry.
    auto it = m_units.find({format, adUnitId});
    return it != m_units.end() && it->second.state == FullScreenUnit::State::Ready;
}

bool SandboxMediation::IsLoading(AdFormat format, const std::string& adUnitId) const
{
    auto it = m_units.find({format, adUnitId});
    return it != m_units.end() && it->second.state == FullScreenUnit::State::Loading;
}

void SandboxMediation::Show(AdFormat format, const std::string& adUnitId, const std::string& placement)
{
    auto& events = EventsOf(format);
    auto fail = [this, &events, adUnitId](AdError error, AdInfo info)
    {
        m_context.dispatcher->Post([&events, adUnitId, error, info]
                                   { events.onAdDisplayFailed.Emit(adUnitId, error, info); });
    };
    auto it = m_units.find({format, adUnitId});
    // Covers a unit that was not loaded, is still loading or is already used up. The info sent
    // back holds just the id and format, as no creative is ready to describe.
    if (it == m_units.end() || it->second.state != FullScreenUnit::State::Ready)
    {
        LogWarning(Str("MEDIATION: ", AdFormatLabel(format), " ", MaskSecret(adUnitId),
                       " shown before it was ready"));
        AdInfo info;
        info.adUnitId = adUnitId;
        info.format = format;
        return fail({AdErrorCode::FullscreenAdNotReady, "Ad not ready"}, info);
    }
    // A copy, so the placement of this show is not written into the unit.
    AdInfo info = it->second.info;
    info.placement = placement;
    // m_showing also covers the gap between an accepted Show and its posted Present, when the
    // presenter is not busy yet. The refusal comes before the ad is used up, so it stays Ready and
    // can be shown later.
    if (m_showing || (m_context.presenter && m_context.presenter->Showing()))
        return fail({AdErrorCode::FullscreenAdAlreadyShowing, "Another full-screen ad is showing"}, info);
    // Used up from here on, whether or not it manages to display.
    it->second.state = FullScreenUnit::State::Idle;
    m_showing = UnitKey{format, adUnitId};
    // Posted, so the caller gets control back before any display event is raised.
    m_context.dispatcher->Post([this, format, adUnitId, info] { Present(format, adUnitId, info); });
}

void SandboxMediation::Present(AdFormat format, const std::string& adUnitId, AdInfo info)
{
    auto& events = EventsOf(format);
    const AdNetworkBehaviour& n = m_context.config.mediation;
    // A forced failure short-circuits before Chance and so draws no random number. The presenter
    // is asked again because another ad may have begun since Show, and the null test must come
    // before the call to Showing.
    const bool fail = m_failNextDisplay || m_context.Chance(n.displayFailureRate) || !m_context.presenter ||
                      m_context.presenter->Showing();
    // One Present uses up the forced failure. A show refused earlier, in Show, leaves it pending.
    m_failNextDisplay = false;
    if (fail)
    {
        // Released before the event, so a handler can show another ready unit straight away. The
        // failed ad was used up in Show and must be loaded again.
        m_showing.reset();
        events.onAdDisplayFailed.Emit(adUnitId, AdError{AdErrorCode::AdDisplayFailed, "Ad display failed"},
                                      info);
        return;
    }
    // Read at display time, so a config change after the load counts, and the displayed, paid,
    // clicked and hidden events all carry this figure.
    info.revenue = FormatBehaviour(format).revenue;
    m_showingInfo = info;
    FullScreenAdRequest request;
    request.title = FormatTitle(format);
    request.detail = Str(info.networkName, " \xC2\xB7 mediation test mode");
    request.rewarded = format == AdFormat::Rewarded;
    request.duration = FormatBehaviour(format).duration;
    // Capped at the ad's length: with skipAfter 5 and a duration of 3, closableAfter is 3.
    request.closableAfter = std::min(n.skipAfter, request.duration);
    request.viewerClosesEarly = m_context.Chance(n.earlyCloseRate);
    // Captures copies, because adUnitId refers to storage in the posted call, which is gone by the
    // time the ad ends.
    m_context.presenter->Begin(request, [this, format, adUnitId, info](AdEnd end)
                               { OnAdEnd(format, adUnitId, info, end == AdEnd::RanToEnd); });
    events.onAdDisplayed.Emit(adUnitId, info);
    events.onAdRevenuePaid.Emit(adUnitId, info);
}

void SandboxMediation::OnAdEnd(AdFormat format, const std::string& adUnitId, const AdInfo& info,
                               bool ranToEnd)
{
    // Released before the events, so m_showing no longer blocks a Show made from one of their
    // handlers.
    m_showing.reset();
    // A reward needs both the rewarded format and a full run; an ad closed early raises onAdHidden
    // alone. The reward goes out first, so a handler of onAdHidden already knows whether it was
    // earned.
    if (format == AdFormat::Rewarded && ranToEnd)
        rewardedEvents.onAdReceivedReward.Emit(adUnitId, AdReward{}, info);
    EventsOf(format).onAdHidden.Emit(adUnitId, info);
}

void SandboxMediation::Click(AdFormat format, const std::string& adUnitId)
{
    // The conditions below are tested when the posted call runs, so a click on an ad that has gone
    // by then is dropped without an event.
    m_context.dispatcher->Post(
        [this, format, adUnitId]
        {
            if (format == AdFormat::Banner || format == AdFormat::Mrec)
            {
                auto it = m_views.find({format, adUnitId});
                if (it != m_views.end() && it->second.loaded && it->second.visible)
                    ViewEventsOf(format).onAdClicked.Emit(adUnitId, it->second.info);
                return;
            }
            // m_showing is not enough by itself: it is set as soon as Show accepts, before Present
            // has put the ad on screen and filled m_showingInfo.
            if (m_showing && *m_showing == UnitKey{format, adUnitId} && m_context.presenter->Showing())
                EventsOf(format).onAdClicked.Emit(adUnitId, m_showingInfo);
        });
}

// --- banners and MRECs

void SandboxMediation::CreateBanner(const std::string& adUnitId, AdViewPosition position)
{
    // A preset goes with empty points, and points go with std::nullopt. ViewRect uses the points
    // only when there is no preset, so each overload must replace both values.
    CreateView(AdFormat::Banner, adUnitId, position, {});
}
void SandboxMediation::CreateBanner(const std::string& adUnitId, Vec2 points)
{
    CreateView(AdFormat::Banner, adUnitId, std::nullopt, points);
}
void SandboxMediation::UpdateBannerPosition(const std::string& adUnitId, AdViewPosition position)
{
    UpdateViewPosition(AdFormat::Banner, adUnitId, position, {});
}
void SandboxMediation::UpdateBannerPosition(const std::string& adUnitId, Vec2 points)
{
    UpdateViewPosition(AdFormat::Banner, adUnitId, std::nullopt, points);
}
void SandboxMediation::CreateMRec(const std::string& adUnitId, AdViewPosition position)
{
    CreateView(AdFormat::Mrec, adUnitId, position, {});
}
void SandboxMediation::CreateMRec(const std::string& adUnitId, Vec2 points)
{
    CreateView(AdFormat::Mrec, adUnitId, std::nullopt, points);
}
void SandboxMediation::UpdateMRecPosition(const std::string& adUnitId, AdViewPosition position)
{
    UpdateViewPosition(AdFormat::Mrec, adUnitId, position, {});
}
void SandboxMediation::UpdateMRecPosition(const std::string& adUnitId, Vec2 points)
{
    UpdateViewPosition(AdFormat::Mrec, adUnitId, std::nullopt, points);
}

void SandboxMediation::SetBannerExtraParameter(const std::string& adUnitId, const std::string& key,
                                               const std::string& value)
{
    // Extras are stored and handed back by ViewStatus; they change neither loading nor layout. A
    // later value for the same key replaces the earlier one.
    if (ViewUnit* v = FindView(AdFormat::Banner, adUnitId, "SetBannerExtraParameter")) v->extras[key] = value;
}
void SandboxMediation::SetBannerBackgroundColor(const std::string& adUnitId, Color color)
{
    if (ViewUnit* v = FindView(AdFormat::Banner, adUnitId, "SetBannerBackgroundColor")) v->background = color;
}
void SandboxMediation::SetBannerWidth(const std::string& adUnitId, float points)
{
    if (ViewUnit* v = FindView(AdFormat::Banner, adUnitId, "SetBannerWidth"))
    {
        // Zero, negative and NaN widths all become 0, which ViewRect reads as the standard 320
        // points.
        v->widthPoints = points > 0.0f ? points : 0.0f;
        DrawView({AdFormat::Banner, adUnitId});
    }
}
void SandboxMediation::SetBannerPlacement(const std::string& adUnitId, const std::string& placement)
{
    // No redraw is needed, since the placement is not drawn. Impressions made from now on report
    // it; a paid event already posted keeps the old one.
    if (ViewUnit* v = FindView(AdFormat::Banner, adUnitId, "SetBannerPlacement")) v->placement = placement;
}
void SandboxMediation::SetMRecPlacement(const std::string& adUnitId, const std::string& placement)
{
    if (ViewUnit* v = FindView(AdFormat::Mrec, adUnitId, "SetMRecPlacement")) v->placement = placement;
}

void SandboxMediation::CreateView(AdFormat format, const std::string& adUnitId,
                                  std::optional<AdViewPosition> preset, Vec2 points)
{
    UnitKey key{format, adUnitId};
    if (adUnitId.empty())
    {
        // An empty id is reported through the dispatcher, as Load does, and no view is stored, so
        // nothing retries.
        m_context.dispatcher->Post(
            [this, format, adUnitId]
            {
                ViewEventsOf(format).onAdLoadFailed.Emit(
                    adUnitId, AdError{AdErrorCode::InvalidAdUnitId, "Ad unit id is empty"});
            });
        return;
    }
    // Creating a unit twice moves the existing view and keeps its creative, count and timer.
    // Calling LoadView here would start a second refresh loop beside the first.
    if (m_views.count(key))
    {
        UpdateViewPosition(format, adUnitId, preset, points);
        return;
    }
    ViewUnit& view = m_views[key];
    view.format = format;
    view.preset = preset;
    view.pointsFromTopLeft = points;
    // Loading starts at once, although the view is still hidden and start-up may not be complete.
    LoadView(key);
}

// Null means the unit does not exist, and a warning naming the operation has been logged. The
// pointer leads into m_views: adding other views leaves it valid, erasing this one does not.
SandboxMediation::ViewUnit* SandboxMediation::FindView(AdFormat format, const std::string& adUnitId,
                                                       const char* operation)
{
    auto it = m_views.find({format, adUnitId});
    if (it != m_views.end()) return &it->second;
    LogWarning(Str("MEDIATION: ", operation, ": no ", AdFormatLabel(format), " was created for ",
                   MaskSecret(adUnitId)));
    return nullptr;
}

void SandboxMediation::UpdateViewPosition(AdFormat format, const std::string& adUnitId,
                                          std::optional<AdViewPosition> preset, Vec2 points)
{
    if (ViewUnit* v = FindView(format, adUnitId, "UpdatePosition"))
    {
        // Both values are written together, so an old preset cannot override new points.
        v->preset = preset;
        v->pointsFromTopLeft = points;
        DrawView({format, adUnitId});
    }
}

void SandboxMediation::SetViewVisible(AdFormat format, const std::string& adUnitId, bool visible)
{
    ViewUnit* v = FindView(format, adUnitId, visible ? "Show" : "Hide");
    if (!v) return;
    v->visible = visible;
    DrawView({format, adUnitId});
    // A creative that loaded while hidden has not been counted yet, so its impression is made at
    // the first show. Hiding it and showing it again does not count twice.
    if (visible && v->loaded && !v->impressed) ImpressView({format, adUnitId});
}

void SandboxMediation::DestroyView(AdFormat format, const std::string& adUnitId)
{
    auto it = m_views.find({format, adUnitId});
    if (it == m_views.end()) return;
    // Ends the load and refresh loop. Otherwise a view created again under the same id would be
    // driven by the old timer as well as its own.
    m_context.dispatcher->Cancel(it->second.timer);
    m_views.erase(it);
    // The name must be built exactly as in DrawView, or the overlay would not find the view to
    // remove.
    if (m_context.overlay) m_context.overlay->RemoveView(Str(AdFormatLabel(format), ":", adUnitId));
}

void SandboxMediation::LoadView(const UnitKey& key)
{
    // Callers make sure the key exists, since operator[] would create a view. Each load schedules
    // its successor and stores it in timer, so DestroyView has one timer to cancel.
    ViewUnit& view = m_views[key];
    const double latency = m_context.config.mediation.latency;
    view.timer = m_context.dispatcher->PostAfter(
        latency,
        [this, key]
        {
            // Looked up again, because the view may have been removed during the latency.
            auto it = m_views.find(key);
            if (it == m_views.end()) return;
            ViewUnit& v = it->second;
            const AdNetworkBehaviour& n = m_context.config.mediation;
            std::optional<AdError> error;
            // A view created before start-up fails here and retries after viewRefresh, so it fills
            // by itself later. LoadOutcome is not called, so a forced answer is not spent on this
            // attempt.
            if (!m_initialized)
                error = AdError{AdErrorCode::SdkNotInitialized, "The SDK is not initialised"};
            else
                error = LoadOutcome(key.first);
            if (error)
            {
                // A view keeps trying by itself, as the SDK's auto-refresh does.
                v.timer = m_context.dispatcher->PostAfter(n.viewRefresh,
                                                          [this, key]
                                                          {
                                                              if (m_views.count(key)) LoadView(key);
                                                          });
                // The retry timer is stored before the event, so a handler that destroys the view
                // cancels it too; v must not be used afterwards. A creative from an earlier load
                // stays loaded and drawn.
                ViewEventsOf(key.first).onAdLoadFailed.Emit(key.second, *error);
                return;
            }
            v.loaded = true;
            // A new creative can earn one new impression.
            v.impressed = false;
            v.info = MakeInfo(key.first, key.second);
            v.info.placement = v.placement;
            v.timer = m_context.dispatcher->PostAfter(n.viewRefresh,
                                                      [this, key]
                                                      {
                                                          // With viewRefresh at 30 seconds, a visible view
                                                          // starts its next load at 30. A view hidden at that
                                                          // moment waits until 60 and then loads whether it is
                                                          // visible or not.
                                                          auto again = m_views.find(key);
                                                          if (again == m_views.end()) return;
                                                          // A hidden view waits for its next refresh before
                                                          // it reloads.
                                                          if (again->second.visible)
                                                              LoadView(key);
                                                          else
                                                              again->second.timer =
                                                                  m_context.dispatcher->PostAfter(
                                                                      m_context.config.mediation.viewRefresh,
                                                                      [this, key]
                                                                      {
                                                                          if (m_views.count(key))
                                                                              LoadView(key);
                                                                      });
                                                      });
            DrawView(key);
            // Copied, and the view is looked up again after the event, because a handler may
            // destroy it. A handler may also show it, which makes the impression there; the
            // impressed test then prevents a second one.
            AdInfo info = v.info;
            ViewEventsOf(key.first).onAdLoaded.Emit(key.second, info);
            auto after = m_views.find(key);
            if (after != m_views.end() && after->second.visible && !after->second.impressed) ImpressView(key);
        });
}

void SandboxMediation::ImpressView(const UnitKey& key)
{
    ViewUnit& v = m_views[key];
    // Set now and not in the posted call, so a hide and show in between cannot count the same
    // creative twice.
    v.impressed = true;
    ++v.impressions;
    AdInfo info = v.info;
    // v.info holds the placement from load time. If a banner loads with "home", is set to "shop"
    // and is then shown, the paid event says "shop".
    info.placement = v.placement;
    info.revenue = FormatBehaviour(key.first).revenue;
    m_context.dispatcher->Post(
        [this, key, info]
        {
            // A view destroyed before this runs gets no paid event, though its impression was
            // counted.
            if (m_views.count(key)) ViewEventsOf(key.first).onAdRevenuePaid.Emit(key.second, info);
        });
}

Rect SandboxMediation::ViewRect(const ViewUnit& view) const
{
    const float d = ScreenDensity();
    Vec2 points = view.format == AdFormat::Mrec ? kMrecPoints : kBannerPoints;
    // A custom width applies to banners alone, and the height stays at 50 points.
    if (view.format == AdFormat::Banner && view.widthPoints > 0.0f) points.x = view.widthPoints;
    const float w = points.x * d;
    const float h = points.y * d;
    // Without a preset the points are scaled like the size: {10, 20} at density 3 puts the corner
    // at pixel (30, 60).
    if (!view.preset) return {view.pointsFromTopLeft.x * d, view.pointsFromTopLeft.y * d, w, h};
    const Vec2 screen = SafeAreaPixels();
    float x = 0.0f;
    float y = 0.0f;
    // The top row keeps y at 0, the left column keeps x at 0, and y grows downwards. On a 1080 by
    // 1920 screen at density 3, a banner at BottomCenter gets x = (1080 - 960) / 2 = 60 and y =
    // 1920 - 150 = 1770.
    switch (*view.preset)
    {
    case AdViewPosition::TopLeft:
        break;
    case AdViewPosition::TopCenter:
        x = (screen.x - w) * 0.5f;
        break;
    case AdViewPosition::TopRight:
        x = screen.x - w;
        break;
    case AdViewPosition::CenterLeft:
        y = (screen.y - h) * 0.5f;
        break;
    case AdViewPosition::Centered:
        x = (screen.x - w) * 0.5f;
        y = (screen.y - h) * 0.5f;
        break;
    case AdViewPosition::CenterRight:
        x = screen.x - w;
        y = (screen.y - h) * 0.5f;
        break;
    case AdViewPosition::BottomLeft:
        y = screen.y - h;
        break;
    case AdViewPosition::BottomCenter:
        x = (screen.x - w) * 0.5f;
        y = screen.y - h;
        break;
    case AdViewPosition::BottomRight:
        x = screen.x - w;
        y = screen.y - h;
        break;
    }
    return {x, y, w, h};
}

void SandboxMediation::DrawView(const UnitKey& key)
{
    // Without an overlay, views still load, count impressions and raise events; just the drawing
    // is skipped.
    if (!m_context.overlay) return;
    auto it = m_views.find(key);
    if (it == m_views.end()) return;
    const ViewUnit& v = it->second;
    // Sends the full state each time, under a name made of format and id. Before the first fill
    // the title has no network name and the visible flag is false, even if the view was asked to
    // show.
    m_context.overlay->SetView(
        Str(AdFormatLabel(key.first), ":", key.second), ViewRect(v),
        Str(FormatTitle(key.first), v.loaded ? Str(" \xC2\xB7 ", v.info.networkName) : std::string()),
        v.visible && v.loaded);
}

AdViewStatus SandboxMediation::ViewStatus(AdFormat format, const std::string& adUnitId) const
{
    AdViewStatus s;
    auto it = m_views.find({format, adUnitId});
    if (it == m_views.end()) return s;
    const ViewUnit& v = it->second;
    s.exists = true;
    s.loaded = v.loaded;
    s.visible = v.visible;
    // Computed on request, so it is filled in even when the view is hidden or there is no overlay.
    s.rectPx = ViewRect(v);
    s.placement = v.placement;
    s.impressions = v.impressions;
    s.extras = v.extras;
    return s;
}

void SandboxMediation::Shutdown()
{
    // Drops the state without raising hidden or failure events. The initialised flag and forced
    // answers are left as they are.
    m_units.clear();
    m_views.clear();
    m_showing.reset();
}

} // namespace platform::sdk
