/*
 * Builds the sandbox SDKs' behaviour from JSON files and command-line text. LoadSandboxLayers
 * collects the shipped file and a usable player override, in the order in which they are to go
 * through SandboxConfig::Apply. Apply hands the sections to SectionReader, which checks type and
 * range before it overwrites a field, so a later layer wins field by field and an invalid value
 * leaves the earlier one standing. ApplyOptions writes into the same fields and has to run after
 * the layers for the options to win. The --ads text has its own parser, whose names and limits
 * need to stay in step with the JSON ones.
 */
#include "platform/sdk/SandboxConfig.h"

#include "platform/app/Options.h"
#include "platform/app/Paths.h"
#include "platform/data/Json.h"
#include "platform/log/Log.h"
#include "platform/sdk/SdkJson.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>

namespace platform::sdk
{

namespace
{
// Reads one field of a section into `out` when present and valid; otherwise warns and keeps it.
class SectionReader
{
public:
    // `where` is the prefix of each warning: with "x: mediation" a bad fill is reported as "x:
    // mediation.fill".
    SectionReader(const nlohmann::json& section, std::string where)
        : m_section(section), m_where(std::move(where))
    {
    }

    template <class T> void Number(const char* key, T* out, double min, double max)
    {
        auto it = m_section.find(key);
        if (it == m_section.end()) return;
        // Both bounds are inclusive, and a value outside them is dropped, not clamped. is_number()
        // must come first, since get<double>() throws on a text or an object.
        if (!it->is_number() || it->get<double>() < min || it->get<double>() > max)
        {
            LogWarning(Str("SANDBOX: ", m_where, ".", key, ": expected a number in [", min, ", ", max,
                           "]; ignored"));
            return;
        }
        *out = static_cast<T>(it->get<double>());
    }
    void Int(const char* key, int* out, int min, int max)
    {
        auto it = m_section.find(key);
        if (it == m_section.end()) return;
        std::optional<std::int64_t> n = JsonInt64(*it);
        // The range is checked in 64 bits before the cast: 4294967297 is refused here, where
        // narrowing it first could have turned it into 1.
        if (!n || *n < min || *n > max)
        {
            LogWarning(Str("SANDBOX: ", m_where, ".", key, ": expected an integer in [", min, ", ", max,
                           "], is ", it->dump(), "; ignored"));
            return;
        }
        *out = static_cast<int>(*n);
    }
    void Bool(const char* key, bool* out)
    {
        auto it = m_section.find(key);
        if (it == m_section.end()) return;
        if (!it->is_boolean())
        {
            LogWarning(Str("SANDBOX: ", m_where, ".", key, ": expected true or false; ignored"));
            return;
        }
        *out = it->get<bool>();
    }
    // One of a fixed set of names.
    template <class E>
    void Choice(const char* key, E* out, std::initializer_list<std::pair<const char*, E>> choices)
    {
        auto it = m_section.find(key);
        if (it == m_section.end()) return;
        // The match is exact and case-sensitive. A value that is not a string skips the search and
        // ends in the same warning as an unknown name.
        if (it->is_string())
            for (auto& [name, value] : choices)
                if (it->get<std::string>() == name)
                {
                    *out = value;
                    return;
                }
        std::string names;
        for (auto& [name, value] : choices)
            names += std::string(names.empty() ? "" : ", ") + name;
        LogWarning(Str("SANDBOX: ", m_where, ".", key, ": expected one of ", names, "; ignored"));
    }
    void String(const char* key, std::string* out, bool (*valid)(const std::string&), const char* expected)
    {
        auto it = m_section.find(key);
        if (it == m_section.end()) return;
        // A null `valid` accepts any string, the empty one included. `expected` serves only the
        // warning text.
        if (!it->is_string() || (valid && !valid(it->get<std::string>())))
        {
            LogWarning(Str("SANDBOX: ", m_where, ".", key, ": expected ", expected, "; ignored"));
            return;
        }
        *out = it->get<std::string>();
    }
    // Returns null both for an absent key and for a wrong type, so callers just skip the section;
    // the wrong type has already been logged.
    const nlohmann::json* Object(const char* key)
    {
        auto it = m_section.find(key);
        if (it == m_section.end()) return nullptr;
        if (!it->is_object())
        {
            LogWarning(Str("SANDBOX: ", m_where, ".", key, ": expected an object; ignored"));
            return nullptr;
        }
        // Points into the parsed document without copying, so the result is good only while that
        // document lives unchanged.
        return &*it;
    }
    const std::string& Where() const { return m_where; }

private:
    // Held by reference: the section must outlive the reader.
    const nlohmann::json& m_section;
    std::string m_where;
};

// Has to agree with the test in SandboxAttribution::ConversionJson. The size check demands at
// least one character after the 5 of "paid:".
bool IsConversionKind(const std::string& s)
{
    return s == "organic" || (s.rfind("paid:", 0) == 0 && s.size() > 5);
}

// One day, 86400 seconds, as the upper limit for times in both the JSON and the --ads text.
constexpr double kLongest = 24.0 * 3600.0;

// Serves both networks, so a field added here can be set in the mediation and the secondary
// section alike.
void ReadNetwork(const nlohmann::json& section, const std::string& where, AdNetworkBehaviour* n)
{
    SectionReader r(section, where);
    r.Number("init_latency", &n->initLatency, 0.0, kLongest);
    r.Number("fill", &n->fill, 0.0, 1.0);
    r.Number("latency", &n->latency, 0.0, kLongest);
    r.Number("skip_after", &n->skipAfter, 0.0, kLongest);
    r.Number("early_close_rate", &n->earlyCloseRate, 0.0, 1.0);
    r.Number("display_failure_rate", &n->displayFailureRate, 0.0, 1.0);
    // The minimum is 1 second, not 0. A smaller value is refused here, while --ads raises it to 1.
    r.Number("view_refresh", &n->viewRefresh, 1.0, kLongest);
    r.Number("collapse_after", &n->collapseAfter, 0.0, kLongest);
    if (auto it = section.find("networks"); it != section.end())
    {
        std::vector<std::string> names;
        if (it->is_array())
            for (auto& v : *it)
                if (v.is_string() && !v.get<std::string>().empty()) names.push_back(v.get<std::string>());
        // The list is taken whole or not at all: ["A", 3] collects one name from two entries, so
        // the sizes differ and the previous list stays. A valid list replaces the old one instead
        // of extending it.
        if (names.empty() || names.size() != it->size())
            LogWarning(Str("SANDBOX: ", where, ".networks: expected a non-empty array of names; ignored"));
        else
            n->networks = std::move(names);
    }
    if (const nlohmann::json* formats = r.Object("formats"))
    {
        // Maps the JSON names to the members of *n. FormatNamed holds the same names for --ads, so
        // a new format belongs in both.
        const std::pair<const char*, AdFormatBehaviour*> known[] = {{"interstitial", &n->interstitial},
                                                                    {"rewarded", &n->rewarded},
                                                                    {"app_open", &n->appOpen},
                                                                    {"banner", &n->banner},
                                                                    {"mrec", &n->mrec},
                                                                    {"native", &n->native}};
        // Walks the formats found in the file rather than the known ones, so that a misspelt name
        // gets a warning. Unknown plain keys of a section pass silently.
        for (auto& [name, value] : formats->items())
        {
            AdFormatBehaviour* target = nullptr;
            for (auto& [knownName, behaviour] : known)
                if (name == knownName) target = behaviour;
            if (!target || !value.is_object())
            {
                LogWarning(
                    Str("SANDBOX: ", where, ".formats.", name, ": unknown format or not an object; ignored"));
                continue;
            }
            SectionReader f(value, where + ".formats." + name);
            f.Number("duration", &target->duration, 0.0, kLongest);
            f.Number("revenue", &target->revenue, 0.0, 1000.0);
            // The lower limit is 0, so a file cannot bring back the negative default that makes
            // FillOf use the network's own fill.
            f.Number("fill", &target->fill, 0.0, 1.0);
        }
    }
}

// The result points into `n`, and null means an unknown name. Whether a name is known does not
// depend on the network, so checking it against one is enough for both.
AdFormatBehaviour* FormatNamed(AdNetworkBehaviour& n, const std::string& name)
{
    if (name == "interstitial") return &n.interstitial;
    if (name == "rewarded") return &n.rewarded;
    if (name == "app_open") return &n.appOpen;
    if (name == "banner") return &n.banner;
    if (name == "mrec") return &n.mrec;
    if (name == "native") return &n.native;
    return nullptr;
}

// "mediation.banner.fill" gives three parts and an empty key gives none. A leading or doubled dot
// produces an empty part, a trailing one does not.
std::vector<std::string> SplitDots(const std::string& key)
{
    std::vector<std::string> parts;
    std::stringstream in(key);
    std::string part;
    while (std::getline(in, part, '.'))
        parts.push_back(part);
    return parts;
}
} // namespace

void SandboxConfig::Apply(const nlohmann::json& root, const std::string& source)
{
    // The SectionReader below looks keys up by name, so anything but an object is turned away
    // first. Sections are then handled independently: a bad one does not stop the rest, and an
    // unknown one is not reported.
    if (!root.is_object())
    {
        LogWarning(Str("SANDBOX: ", source, ": not a JSON object; ignored"));
        return;
    }
    SectionReader top(root, source);
    if (const nlohmann::json* s = top.Object("mediation"))
        ReadNetwork(*s, source + ": mediation", &mediation);
    if (const nlohmann::json* s = top.Object("secondary"))
    {
        ReadNetwork(*s, source + ": secondary", &secondary);
        // ReadNetwork keeps its reader to itself, so a second one over the same section fetches
        // "consent", which is read only under "secondary".
        SectionReader sr(*s, source + ": secondary");
        if (const nlohmann::json* c = sr.Object("consent"))
        {
            SectionReader r(*c, source + ": secondary.consent");
            r.Bool("required", &consent.required);
            r.Number("latency", &consent.latency, 0.0, kLongest);
            r.Choice<ConsentFormOutcome>("form", &consent.form,
                                         {{"obtained", ConsentFormOutcome::Obtained},
                                          {"dismissed", ConsentFormOutcome::Dismissed},
                                          {"error", ConsentFormOutcome::Error}});
        }
    }
    if (const nlohmann::json* s = top.Object("remote_config"))
    {
        SectionReader r(*s, source + ": remote_config");
        r.Number("latency", &remoteConfig.latency, 0.0, kLongest);
        // The limit is 365 days, 31536000 seconds.
        r.Number("throttle_seconds", &remoteConfig.throttleSeconds, 0.0, 365.0 * kLongest);
        r.Choice<FetchOutcome>("outcome", &remoteConfig.outcome,
                               {{"success", FetchOutcome::Success},
                                {"throttled", FetchOutcome::Throttled},
                                {"error", FetchOutcome::Error},
                                {"pending", FetchOutcome::Pending},
                                {"invalid", FetchOutcome::Invalid}});
        // Replaces the whole set of values. An override with a "values" object therefore drops the
        // names of the earlier layer that it does not repeat; without one, the earlier set stays.
        if (const nlohmann::json* values = r.Object("values")) remoteConfig.values = *values;
    }
    if (const nlohmann::json* s = top.Object("analytics"))
    {
        SectionReader r(*s, source + ": analytics");
        r.Int("dependency_failures", &analytics.dependencyFailures, 0, 1000);
        r.Number("dependency_latency", &analytics.dependencyLatency, 0.0, kLongest);
    }
    if (const nlohmann::json* s = top.Object("attribution"))
    {
        SectionReader r(*s, source + ": attribution");
        r.String("conversion", &attribution.conversion, IsConversionKind, "organic or paid:<media_source>");
        r.Number("latency", &attribution.latency, 0.0, kLongest);
        r.String("campaign", &attribution.campaign, nullptr, "a string");
    }
    if (const nlohmann::json* s = top.Object("device"))
    {
        SectionReader r(*s, source + ": device");
        r.Number("width_px", &device.widthPx, 100.0, 20000.0);
        r.Number("height_px", &device.heightPx, 100.0, 20000.0);
        // The lower limit keeps DeviceBehaviour::Density at 0.375 or more (60 / 160).
        r.Number("dpi", &device.dpi, 60.0, 2000.0);
    }
    if (const nlohmann::json* s = top.Object("review"))
    {
        SectionReader r(*s, source + ": review");
        r.Bool("request_succeeds", &review.requestSucceeds);
        r.Bool("launch_succeeds", &review.launchSucceeds);
        r.Number("latency", &review.latency, 0.0, kLongest);
    }
    // A plain field of the root, not a section. A later layer can set it back to false, which the
    // command-line option cannot.
    if (auto it = root.find("offline"); it != root.end())
    {
        if (it->is_boolean())
            offline = it->get<bool>();
        else
            LogWarning(Str("SANDBOX: ", source, ": offline: expected true or false; ignored"));
    }
}

// Items are applied from left to right, and each stands alone: a bad one is logged and skipped,
// the others still take effect, and the result is false. With "fill=0.5,mediation.fill=1" the
// secondary network ends at 0.5 and mediation at 1.
bool SandboxConfig::ApplyAdsOption(const std::string& text)
{
    static const char* kKeys = "fill, latency, init_latency, duration, skip_after, early_close, "
                               "display_failure, revenue, view_refresh";
    bool ok = true;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
    {
        if (item.empty()) continue;
        auto eq = item.find('=');
        // Without '=' the position is npos, so the whole item is taken as the key. The empty value
        // then fails the number check.
        std::vector<std::string> parts = SplitDots(item.substr(0, eq));
        std::string valueText = eq == std::string::npos ? "" : item.substr(eq + 1);
        char* end = nullptr;
        const double value = std::strtod(valueText.c_str(), &end);
        // The whole text must be consumed, so "0.5x" is no number. The comparison also turns away
        // negative values and NaN; infinity gets past it but fails the limit below.
        const bool number = !valueText.empty() && end && *end == '\0' && value >= 0.0;
        auto reject = [&](const std::string& why)
        {
            LogWarning(Str("SANDBOX: --ads ", item, ": ", why, "; ignored"));
            ok = false;
        };
        // [network.][format.]key
        std::vector<AdNetworkBehaviour*> networks{&mediation, &secondary};
        std::string formatName;
        // The prefix counts as a network only if something follows it. Without one the item goes
        // to both networks.
        if (parts.size() > 1 && (parts[0] == "mediation" || parts[0] == "secondary"))
        {
            networks = {parts[0] == "mediation" ? &mediation : &secondary};
            parts.erase(parts.begin());
        }
        // What still precedes the key must be a format. "mediation.banner.fill" leaves the format
        // "banner" and the key "fill", while "banner.mediation.fill" leaves two parts and is
        // refused below.
        if (parts.size() > 1)
        {
            formatName = parts[0];
            parts.erase(parts.begin());
            if (!FormatNamed(mediation, formatName))
            {
                reject("unknown network or format (mediation, secondary; interstitial, rewarded, app_open, "
                       "banner, mrec, native)");
                continue;
            }
        }
        if (parts.size() != 1)
        {
            reject(Str("expected [network.][format.]key=value with a key of ", kKeys));
            continue;
        }
        const std::string& key = parts[0];
        // The branches below only choose the limit and the setter; nothing is written until the
        // value has passed the check. The setters capture locals by reference, so they must run
        // within this iteration.
        double max = 0.0;
        std::function<void(AdNetworkBehaviour&)> apply;
        if (!formatName.empty())
        {
            if (key != "fill" && key != "duration" && key != "revenue")
            {
                reject("a format takes fill, duration or revenue");
                continue;
            }
            // Fill is a probability up to 1, revenue goes up to 1000, and the remaining key,
            // duration, up to a day.
            max = key == "fill" ? 1.0 : key == "revenue" ? 1000.0 : kLongest;
            apply = [&](AdNetworkBehaviour& n)
            {
                AdFormatBehaviour* f = FormatNamed(n, formatName);
                (key == "fill" ? f->fill : key == "duration" ? f->duration : f->revenue) = value;
            };
        }
        else if (key == "fill")
            max = 1.0, apply = [&](AdNetworkBehaviour& n) { n.fill = value; };
        else if (key == "latency")
            max = kLongest, apply = [&](AdNetworkBehaviour& n) { n.latency = value; };
        else if (key == "init_latency")
            max = kLongest, apply = [&](AdNetworkBehaviour& n) { n.initLatency = value; };
        else if (key == "duration")
            max = kLongest, apply = [&](AdNetworkBehaviour& n)
            { n.interstitial.duration = n.rewarded.duration = n.appOpen.duration = value; };
        else if (key == "skip_after")
            max = kLongest, apply = [&](AdNetworkBehaviour& n) { n.skipAfter = value; };
        else if (key == "early_close")
            max = 1.0, apply = [&](AdNetworkBehaviour& n) { n.earlyCloseRate = value; };
        else if (key == "display_failure")
            max = 1.0, apply = [&](AdNetworkBehaviour& n) { n.displayFailureRate = value; };
        else if (key == "view_refresh")
            max = kLongest, apply = [&](AdNetworkBehaviour& n) { n.viewRefresh = std::max(1.0, value); };
        else if (key == "revenue")
            max = 1000.0, apply = [&](AdNetworkBehaviour& n)
            {
                // Without a format, revenue reaches all six formats, whereas duration above sets
                // only the three full-screen ones.
                for (AdFormatBehaviour* f :
                     {&n.interstitial, &n.rewarded, &n.appOpen, &n.banner, &n.mrec, &n.native})
                    f->revenue = value;
            };
        else
        {
            reject(Str("unknown key (", kKeys, ")"));
            continue;
        }
        if (!number || value > max)
        {
            reject(Str("expected ", item.substr(0, eq), "=<number in [0, ", max, "]>"));
            continue;
        }
        for (AdNetworkBehaviour* n : networks)
            apply(*n);
    }
    return ok;
}

// Empty options leave the config as it is, and offline can only be switched on. The conversion is
// stored without the check made for the JSON field; ConversionJson reports an unrecognised one as
// organic. The result of ApplyAdsOption is not needed, since it logs its own rejections.
void SandboxConfig::ApplyOptions(const Options& options)
{
    if (!options.ads.empty()) ApplyAdsOption(options.ads);
    if (options.offline) offline = true;
    if (!options.remoteConfig.empty()) remoteConfig.file = options.remoteConfig;
    if (!options.conversion.empty()) attribution.conversion = options.conversion;
}

// The shipped layer is present and first in every result, even when its file cannot be read, so
// the player's layer can override it.
std::vector<SandboxLayer> LoadSandboxLayers(const Paths& paths)
{
    std::vector<SandboxLayer> layers;
    SandboxLayer shipped{nlohmann::json::object(), paths.Data("sandbox.json")};
    std::string error;
    if (!ReadJsonFile(shipped.label, &shipped.root, &error))
    {
        LogError(Str("SANDBOX: ", error, "; the sandbox SDKs run on built-in behaviour without credentials"));
        // An empty object has no sections, so applying this layer changes nothing and adds no
        // second warning.
        shipped.root = nlohmann::json::object();
    }
    layers.push_back(std::move(shipped));
    if (std::optional<SandboxLayer> player = LoadSandboxOverride(paths)) layers.push_back(std::move(*player));
    return layers;
}

std::optional<SandboxLayer> LoadSandboxOverride(const Paths& paths)
{
    SandboxLayer player{nlohmann::json::object(), paths.configDir + "/sandbox.json"};
    std::error_code ec;
    // Having no override is normal and is not logged. A failed lookup also ends here, because `ec`
    // keeps exists() from throwing.
    if (!std::filesystem::exists(player.label, ec)) return std::nullopt;
    std::string error;
    if (!ReadJsonFile(player.label, &player.root, &error))
        LogWarning(Str("SANDBOX: ", error, "; the player's override is ignored"));
    else if (!player.root.is_object())
        LogWarning(Str("SANDBOX: ", player.label,
                       ": the player's override must be a JSON object of sections; it is ignored"));
    else
        return player;
    return std::nullopt;
}

} // namespace platform::sdk
