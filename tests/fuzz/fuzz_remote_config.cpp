// The remote configuration a server (here --remote-config FILE) sends: a JSON object of name ->
// value. Each value becomes the service's text and is converted into every variable the game reads;
// the conversions must never throw or overflow, and a text that converts must convert the same way
// twice.
#include "FuzzSupport.h"

#include "platform/sdk/RemoteConfigSdk.h"
#include "platform/sdk/SandboxAnalytics.h"
#include "platform/sdk/SdkJson.h"
#include "services/RemoteVariableInfo.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Setup();
    static const std::shared_ptr<const RemoteVariableInfoSO> installed = RemoteVariableInfoSO::Installed();
    nlohmann::json values;
    std::string error;
    if (!platform::sdk::ParseJson(std::string(reinterpret_cast<const char*>(data), size), &values, &error))
        return 0;
    if (!values.is_object()) return 0; // the service refuses it as a whole
    for (auto& [name, value] : values.items())
    {
        using platform::sdk::ConfigValue;
        const ConfigValue config(platform::sdk::SandboxRemoteConfig::ValueText(value),
                                 platform::sdk::ValueSource::RemoteValue);
        if (auto d = config.TryDoubleValue(); d && !std::isfinite(*d)) std::abort();
        if (config.TryLongValue() != config.TryLongValue()) std::abort();
        EnumRemoteVarible type;
        if (!ParseRemoteVarible(name, &type)) continue;
        if (const RemoteVariableInfo* known = installed->Find(type))
        {
            RemoteVariableInfo variable = *known;
            variable.SetValue(config);
            variable.GetValue();
        }
    }
    return 0;
}
