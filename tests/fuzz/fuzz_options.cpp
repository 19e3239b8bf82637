// The command line: NUL-separated arguments through the option parser, and the --ads text through
// the sandbox's reader. A bad option must be refused with a line that names it; a good --ads text
// must leave every rate in [0, 1].
#include "FuzzSupport.h"

#include "platform/app/Options.h"
#include "platform/sdk/SandboxConfig.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Setup();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args{"catjar"};
    for (size_t start = 0; start <= text.size();)
    {
        size_t end = text.find('\0', start);
        if (end == std::string::npos) end = text.size();
        args.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<const char*> argv;
    for (const auto& a : args)
        argv.push_back(a.c_str());
    platform::Options options;
    std::string error;
    if (!platform::ParseOptions(static_cast<int>(argv.size()), argv.data(), &options, &error) &&
        error.empty())
        std::abort();

    platform::sdk::SandboxConfig config;
    config.ApplyAdsOption(text);
    for (const auto* n : {&config.mediation, &config.secondary})
        if (!(n->fill >= 0.0 && n->fill <= 1.0) || !(n->latency >= 0.0)) std::abort();
    return 0;
}
