// The designer data readers, one harness per file (CATJAR_FUZZ_FILE names it): skins, spawn rows,
// physics, backgrounds and the remote-variable list. The input replaces that file in a copy of the
// installed data; the loader must accept it or name what is wrong, and what it accepts must hold the
// invariants the game relies on (growing piece sizes, a positive spawn rate per row, the line below
// the rim).
#include "FuzzSupport.h"

#include "core/DesignData.h"
#include "services/RemoteVariableInfo.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace
{
constexpr std::array<const char*, 4> kDesignFiles = {"skins.json", "spawn.json", "physics.json",
                                                     "backgrounds.json"};

const std::string& DataCopy()
{
    static const std::string dir = []
    {
        std::string d = fuzz::Setup() + "/data";
        std::filesystem::create_directories(d);
        for (const char* name : kDesignFiles)
            std::filesystem::copy_file(std::string(CATJAR_DATA_DIR) + "/data/" + name, d + "/" + name,
                                       std::filesystem::copy_options::overwrite_existing);
        return d;
    }();
    return dir;
}

// What the game takes for granted once a load succeeded.
void CheckDesign(const DesignData& d)
{
    for (const SkinSetData& set : d.skins)
        for (size_t l = 0; l < set.pieces.size(); ++l)
        {
            const float size = set.pieces[l].size;
            if (!(size >= 20.0f && size <= 1000.0f)) std::abort();
            if (l > 0 && size < set.pieces[l - 1].size) std::abort();
        }
    if (d.spawnRows.size() < 6) std::abort();
    for (const RateEmoji& row : d.spawnRows)
    {
        bool anyPositive = false;
        for (int l = 0; l < RateEmoji::kCount; ++l)
        {
            if (!(row.At(l) >= 0.0f && row.At(l) <= 1.0f)) std::abort();
            anyPositive = anyPositive || row.At(l) > 0.0f;
        }
        if (!anyPositive) std::abort(); // the spawn draw would never end
    }
    const PhysicsData& p = d.physics;
    if (!(p.gravity > 0.0f) || !(p.overflowLineHeight < p.jarHeight) || !(p.timeCheck > 0.0f)) std::abort();
    if (d.backgrounds.empty()) std::abort();
    for (const BackgroundData& bg : d.backgrounds)
        if (bg.colors.empty() || bg.colors.size() > 4) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& dir = DataCopy();
    const std::string file = CATJAR_FUZZ_FILE;
    std::string error;
    if (file == "remote_variables.json")
    {
        auto list = RemoteVariableInfoSO::FromJsonText(std::string(reinterpret_cast<const char*>(data), size),
                                                       "remote_variables.json", &error);
        if (!list && error.empty()) std::abort(); // refused without a reason
        return 0;
    }
    const std::string path = dir + "/" + file;
    const std::string original = fuzz::ReadFile(path);
    fuzz::WriteFile(path, data, size);
    std::optional<DesignData> loaded = DesignData::Load(dir, &error);
    fuzz::WriteFile(path, reinterpret_cast<const std::uint8_t*>(original.data()), original.size());
    if (!loaded && error.empty()) std::abort();
    if (loaded) CheckDesign(*loaded);
    return 0;
}
