// The designer data readers, one harness per file (CATJAR_FUZZ_FILE names it): skins, spawn rows,
// physics, backgrounds and the remote-variable list. The input replaces that table in a copy of the
// installed data; the loader must accept it or name what is wrong, and what it accepts must hold the
// invariants the game relies on (growing piece sizes, a positive spawn rate per row, the line below
// the rim).
#include "FuzzSupport.h"

#include "core/DesignData.h"
#include "services/RemoteVariableInfo.h"

#include <cmath>
#include <cstdlib>

namespace
{
// The installed tables, read once: each input replaces only the harness's own table in a copy, so
// an input costs the reading of one file, not of all four.
const DesignData& Installed()
{
    static const DesignData data = []
    {
        fuzz::Setup();
        std::string error;
        std::optional<DesignData> d = DesignData::Load(std::string(CATJAR_DATA_DIR) + "/data", &error);
        if (!d) std::abort(); // the real files must load, or every input tests nothing
        return *d;
    }();
    return data;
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
    const std::string file = CATJAR_FUZZ_FILE;
    std::string error;
    if (file == "remote_variables.json")
    {
        auto list = RemoteVariableInfoSO::FromJsonText(std::string(reinterpret_cast<const char*>(data), size),
                                                       "remote_variables.json", &error);
        if (!list && error.empty()) std::abort(); // refused without a reason
        return 0;
    }
    const std::string path = fuzz::Setup() + "/" + file;
    fuzz::WriteFile(path, data, size);
    DesignData loaded = Installed();
    const bool ok = DesignData::LoadTable(file, path, loaded, &error);
    if (!ok && error.empty()) std::abort();
    if (ok) CheckDesign(loaded);
    return 0;
}
