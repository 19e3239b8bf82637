// The player's sandbox override ($XDG_CONFIG_HOME/catjar/sandbox.json), merged over the installed
// data/sandbox.json and read into the sandbox behaviour and credentials, as the game does at start.
// Whatever the file holds, reading it must not crash, and the behaviour must stay in its ranges.
#include "FuzzSupport.h"

#include "platform/app/Paths.h"
#include "platform/sdk/SandboxConfig.h"

#include <cstdlib>
#include <filesystem>

namespace
{
bool InUnit(double v)
{
    return v >= 0.0 && v <= 1.0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const platform::Paths paths = []
    {
        platform::Paths p;
        p.installDir = CATJAR_DATA_DIR;
        p.configDir = fuzz::Setup() + "/config";
        std::filesystem::create_directories(p.configDir);
        return p;
    }();
    fuzz::WriteFile(paths.configDir + "/sandbox.json", data, size);
    // As the game reads it: each file in turn, credentials and behaviour.
    platform::sdk::SdkSettings settings;
    platform::sdk::SandboxConfig config;
    for (const platform::sdk::SandboxLayer& layer : platform::sdk::LoadSandboxLayers(paths))
    {
        if (auto it = layer.root.find("credentials"); it != layer.root.end())
            settings.Apply(*it, layer.label);
        config.Apply(layer.root, layer.label);
    }
    settings.Validate("sandbox.json");
    for (const auto* n : {&config.mediation, &config.secondary})
        if (!InUnit(n->fill) || !InUnit(n->earlyCloseRate) || !InUnit(n->displayFailureRate) ||
            n->latency < 0.0 || n->initLatency < 0.0 || n->skipAfter < 0.0)
            std::abort();
    return 0;
}
