// How the sandbox SDKs behave: data/sandbox.json, the player's override of it, then the options.
#pragma once

#include "platform/sdk/SdkDispatcher.h"
#include "platform/sdk/SdkSettings.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace platform
{
struct Options;
struct Paths;
} // namespace platform

namespace platform::sdk
{

class AnalyticsSink;
class FullScreenAdPresenter;
class SandboxOverlay;

// One ad format of one network. Seconds are real time; revenue is USD per impression.
struct AdFormatBehaviour
{
    double duration = 6.0; // full-screen: how long the ad plays
    double revenue = 0.01;
    double fill = -1.0; // chance a load of this format fills; below 0: the network's fill
};

struct AdNetworkBehaviour
{
    double initLatency = 1.0;        // s from the start request to "initialised"
    double fill = 0.9;               // chance a load fills, 0..1
    double latency = 1.5;            // s from a load request to its answer
    double skipAfter = 5.0;          // s before a full-screen ad may be closed
    double earlyCloseRate = 0.05;    // chance the viewer closes a full-screen ad as soon as allowed
    double displayFailureRate = 0.0; // chance a show fails to display
    double viewRefresh = 30.0;       // s between reloads of a visible banner or MREC
    std::vector<std::string> networks{"AppLovin"}; // networks that fill, picked at random per load
    AdFormatBehaviour interstitial{6.0, 0.012};
    AdFormatBehaviour rewarded{15.0, 0.02};
    AdFormatBehaviour appOpen{5.0, 0.008};
    AdFormatBehaviour banner{0.0, 0.0005};
    AdFormatBehaviour mrec{0.0, 0.002};
    AdFormatBehaviour native{0.0, 0.001};
    double collapseAfter = 4.0; // s an expanded collapsible banner stays tall before the viewer collapses it

    double FillOf(const AdFormatBehaviour& format) const { return format.fill >= 0.0 ? format.fill : fill; }
};

// The store's in-app review. A desktop has none: both steps fail unless configured otherwise.
struct ReviewBehaviour
{
    bool requestSucceeds = false; // the review flow can be prepared
    bool launchSucceeds = false;  // the prepared flow can be launched
    double latency = 0.3;         // s per step
};

enum class ConsentFormOutcome
{
    Obtained,  // the viewer agrees
    Dismissed, // the form closes without an answer: consent stays required
    Error,     // the form fails to load
};

struct ConsentBehaviour
{
    bool required = true; // the viewer lives where consent is asked
    double latency = 0.5; // s for the consent information update and the form
    ConsentFormOutcome form = ConsentFormOutcome::Obtained;
};

enum class FetchOutcome
{
    Success,
    Throttled,
    Error,
    Pending,
    Invalid,
};

struct RemoteConfigBehaviour
{
    double latency = 1.0;
    FetchOutcome outcome = FetchOutcome::Success;
    double throttleSeconds = 3600.0;                  // a throttled fetch is refused until this long after it
    std::string file;                                 // --remote-config: served instead of `values`
    nlohmann::json values = nlohmann::json::object(); // name -> value the server holds
};

struct AnalyticsBehaviour
{
    int dependencyFailures = 0;     // checks that report a missing dependency before one succeeds
    double dependencyLatency = 0.2; // s per check
};

struct AttributionBehaviour
{
    std::string conversion = "organic"; // organic | paid:<media_source>
    double latency = 2.0;               // s from start to the conversion data
    std::string campaign = "sandbox_campaign";
};

// The simulated phone the ads are laid out on.
struct DeviceBehaviour
{
    float widthPx = 1080.0f;
    float heightPx = 1920.0f;
    float dpi = 480.0f;
    float Density() const { return dpi / 160.0f; }
};

struct SandboxConfig
{
    bool offline = false; // every network call fails (--offline)
    AdNetworkBehaviour mediation;
    AdNetworkBehaviour secondary;
    ConsentBehaviour consent;
    RemoteConfigBehaviour remoteConfig;
    AnalyticsBehaviour analytics;
    AttributionBehaviour attribution;
    DeviceBehaviour device;
    ReviewBehaviour review;

    // Reads the sections present in `root`; bad fields are logged with source and field and keep
    // their previous values.
    void Apply(const nlohmann::json& root, const std::string& source);
    // --ads, --offline, --remote-config, --conversion.
    void ApplyOptions(const Options& options);
    // The --ads text: comma-separated [network.][format.]key=value. Keys fill, latency, duration,
    // skip_after, early_close, display_failure, revenue, init_latency, view_refresh; a network
    // (mediation, secondary) limits it to that network, a format (interstitial, rewarded,
    // app_open, banner, mrec, native) to that format (fill, duration and revenue only).
    bool ApplyAdsOption(const std::string& text);
};

// One file of the sandbox's configuration, with the label its warnings carry (its path).
struct SandboxLayer
{
    nlohmann::json root = nlohmann::json::object();
    std::string label;
};

// data/sandbox.json, then the player's configDir/sandbox.json when it exists, applied in that order
// so each file's warnings name that file (an override sets only what it holds). A file that cannot be
// read, or an override that is not a JSON object, is logged with its path and left out.
std::vector<SandboxLayer> LoadSandboxLayers(const Paths& paths);
// The second of those layers alone: the player's override, or nothing when there is none or it is
// left out.
std::optional<SandboxLayer> LoadSandboxOverride(const Paths& paths);

// What the sandbox SDKs share: behaviour, settings, the main-thread queue, the analytics sink, the
// full-screen ad presenter, and a random source of their own (so ads never draw from the game's).
struct SandboxContext
{
    SandboxConfig config;
    SdkSettings settings;
    std::shared_ptr<SdkDispatcher> dispatcher = std::make_shared<SdkDispatcher>();
    AnalyticsSink* sink = nullptr;
    FullScreenAdPresenter* presenter = nullptr;
    SandboxOverlay* overlay = nullptr;
    std::string stateDir;
    std::mt19937_64 rng{1};

    // Uniform in [0, 1).
    double Roll() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng); }
    bool Chance(double p) { return p >= 1.0 || (p > 0.0 && Roll() < p); }
    const std::vector<std::string>& Secrets() const { return m_secrets; }
    void RefreshSecrets() { m_secrets = settings.Secrets(); }

private:
    std::vector<std::string> m_secrets;
};

} // namespace platform::sdk
