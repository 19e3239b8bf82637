// The JSON readers every file and service text goes through: the designer-data parser and the SDK
// parser. Both must refuse what they cannot hold (too deep, malformed) without crashing, agree on
// what they accept, and what they accept must read back unchanged from its own written text.
#include "FuzzSupport.h"

#include "platform/data/Json.h"
#include "platform/sdk/SdkJson.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Setup();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::optional<platform::Json> designer = platform::ParseJson(text, "fuzz", &error);
    nlohmann::json sdk;
    std::string sdkError;
    const bool sdkOk = platform::sdk::ParseJson(text, &sdk, &sdkError);
    platform::sdk::JsonNestingDepth(text);

    if (designer.has_value() != sdkOk) std::abort(); // one text, two verdicts
    if (!sdkOk) return 0;
    if (*designer != sdk) std::abort();
    // What is accepted must read back as the same value from the writer's own text.
    nlohmann::json again;
    if (!platform::sdk::ParseJson(sdk.dump(), &again, &sdkError) || again != sdk) std::abort();
    return 0;
}
