// The player's sandbox override ($XDG_CONFIG_HOME/catjar/sandbox.json), merged over the installed
// data/sandbox.json and read into the sandbox behaviour and credentials, as the game does at start.
// Whatever the file holds, reading it must not crash, and the behaviour must stay in its ranges.
#include "FuzzSupport.h"

#include "platform/app/Paths.h"
#include "platform/sdk/SandboxConfig.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

namespace
{
bool InUnit(double v)
{
    return v >= 0.0 && v <= 1.0;
}
} // namespace

namespace
{
struct Shipped
{
    platform::Paths paths;
    platform::sdk::SdkSettings settings;
    platform::sdk::SandboxConfig config;
};

// The installed file is the same for every input: read and applied once, then copied, so an input
// costs the reading of the override alone.
const Shipped& Installed()
{
    static const Shipped shipped = []
    {
        Shipped s;
        s.paths.installDir = CATJAR_DATA_DIR;
        s.paths.configDir = fuzz::Setup() + "/config";
        std::filesystem::create_directories(s.paths.configDir);
        const std::vector<platform::sdk::SandboxLayer> layers = platform::sdk::LoadSandboxLayers(s.paths);
        if (layers.size() != 1 || layers[0].root.empty()) std::abort(); // the real file must load
        if (auto it = layers[0].root.find("credentials"); it != layers[0].root.end())
            s.settings.Apply(*it, layers[0].label);
        s.config.Apply(layers[0].root, layers[0].label);
        return s;
    }();
    return shipped;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Shipped& shipped = Installed();
    fuzz::WriteFile(shipped.paths.configDir + "/sandbox.json", data, size);
    // As the game reads it: the override over the installed file, credentials and behaviour.
    platform::sdk::SdkSettings settings = shipped.settings;
    platform::sdk::SandboxConfig config = shipped.config;
    if (const std::optional<platform::sdk::SandboxLayer> layer =
            platform::sdk::LoadSandboxOverride(shipped.paths))
    {
        if (auto it = layer->root.find("credentials"); it != layer->root.end())
            settings.Apply(*it, layer->label);
        config.Apply(layer->root, layer->label);
    }
    settings.Validate("sandbox.json");
    for (const auto* n : {&config.mediation, &config.secondary})
        if (!InUnit(n->fill) || !InUnit(n->earlyCloseRate) || !InUnit(n->displayFailureRate) ||
            n->latency < 0.0 || n->initLatency < 0.0 || n->skipAfter < 0.0)
            std::abort();
    return 0;
}
