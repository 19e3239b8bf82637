/*
 * Reads the ladder from JSON, checks it and hands it out through GlobalConfig. Load accepts a file
 * as a whole or not at all: the reader keeps a failed state that stops the loops, and the result
 * is dropped at the end if it is set. LoadInstalled turns a failure into a small built-in ladder,
 * so its callers always get one. Ladder caches that result, and LadderSize and LadderLevel read
 * through it, covering an empty list and ids out of range.
 */
#include "challenge/DataChallange.h"

#include "core/DesignData.h"
#include "core/EmojiTypes.h"
#include "platform/app/Paths.h"
#include "platform/data/Json.h"
#include "platform/log/Log.h"
#include "state/GlobalConfig.h"

#include <algorithm>

using platform::DataReader;
using platform::Json;

std::optional<DataChallange> DataChallange::Load(const std::string& path, std::string* error)
{
    auto json = platform::LoadJsonFile(path, error);
    if (!json) return std::nullopt;
    DataReader r(path);
    DataChallange out;
    if (const Json* list = r.Array(*json, "", "levels", 1))
        for (size_t i = 0; i < list->size() && r.Ok(); ++i)
        {
            const Json& e = (*list)[i];
            const std::string entry = "levels[" + std::to_string(i) + "]";
            DataLevel level;
            level.idLvl = r.Int(e, entry, "idLvl", 0, 1000000);
            // The game addresses levels by list index, so an authored id that differs is refused:
            // the third entry must carry idLvl 2. The check is skipped after a failed read, when
            // the number means nothing.
            if (r.Ok() && level.idLvl != static_cast<int>(i))
                r.Fail(entry, "idLvl",
                       "is " + std::to_string(level.idLvl) + ", must equal its index " + std::to_string(i));
            level.coinBonus = r.Int(e, entry, "coinBonus", 0, 1000000);
            if (const Json* targets = r.Array(e, entry, "requireChallenges", 1, kMaxTargets))
                for (size_t t = 0; t < targets->size() && r.Ok(); ++t)
                {
                    const Json& te = (*targets)[t];
                    const std::string tentry = entry + ".requireChallenges[" + std::to_string(t) + "]";
                    std::string name = r.String(te, tentry, "typeEmoji");
                    TYPEEINMOJI type{};
                    // Each check asks for r.Ok() first, so a failed read of the name is not
                    // followed by a second complaint about its content.
                    if (r.Ok() && !ParseLevel(name, &type))
                        r.Fail(tentry, "typeEmoji", "unknown level \"" + name + "\"");
                    else if (r.Ok() && type == TYPEEINMOJI::ONE)
                        r.Fail(tentry, "typeEmoji", "ONE is never made by a merge; use TWO to TWELVE");
                    int amount = r.Int(te, tentry, "amount", 1, 1000);
                    // May add a half-read target after a failure; that does no harm, because the
                    // whole result is then discarded.
                    level.requireChallenges.emplace_back(ToInt(type), amount);
                }
            out.levels.push_back(std::move(level));
        }
    // Backgrounds are read only when the levels passed, so the error reported is the first one
    // met.
    if (r.Ok())
        if (const Json* list = r.Array(*json, "", "backgrounds", 1))
            for (size_t i = 0; i < list->size() && r.Ok(); ++i)
            {
                const Json& e = (*list)[i];
                const std::string entry = "backgrounds[" + std::to_string(i) + "]";
                ChallengeBackground bg;
                bg.name = r.String(e, entry, "name");
                if (const Json* colors = r.Array(e, entry, "colors", 2, 3))
                    for (const Json& c : *colors)
                    {
                        platform::Color color;
                        if (!c.is_string() || !ParseHexColor(c.get<std::string>(), &color))
                        {
                            r.Fail(entry, "colors", "expected #RRGGBB strings");
                            // Leaves only the colour loop; the loop over the backgrounds ends by
                            // its own r.Ok() test.
                            break;
                        }
                        bg.colors.push_back(color);
                    }
                out.backgrounds.push_back(std::move(bg));
            }
    if (!r.Ok())
    {
        if (error) *error = r.Error();
        return std::nullopt;
    }
    return out;
}

std::shared_ptr<DataChallange> DataChallange::LoadInstalled()
{
    std::string error;
    const std::string path = platform::Paths::Resolve().Data("challenge.json");
    if (auto loaded = Load(path, &error)) return std::make_shared<DataChallange>(std::move(*loaded));
    platform::LogError("DATA: " + error + " (Challenge runs on a one-level placeholder ladder)");
    auto fallback = std::make_shared<DataChallange>();
    DataLevel level;
    level.coinBonus = 10;
    level.requireChallenges.emplace_back(ToInt(TYPEEINMOJI::FOR), 2);
    fallback->levels.push_back(level);
    fallback->backgrounds.push_back(
        ChallengeBackground{"plain", {platform::Color::Hex(0xE8F4FF), platform::Color::Hex(0xC9E3FF)}});
    return fallback;
}

const DataChallange& Ladder()
{
    GlobalConfig* config = GlobalConfig::Ins();
    // Loaded once and then kept, the fallback included, so a file that failed is not read again
    // while the config holds the ladder.
    if (!config->dataChallanges) config->dataChallanges = DataChallange::LoadInstalled();
    return *config->dataChallanges;
}

int LadderSize()
{
    // An empty list still counts as one level, matching the blank level that LadderLevel returns
    // for it.
    return std::max(1, static_cast<int>(Ladder().levels.size()));
}

const DataLevel& LadderLevel(int id)
{
    const DataChallange& ladder = Ladder();
    if (ladder.levels.empty())
    {
        // Static because a reference is returned: it has to outlive the call.
        static const DataLevel empty;
        return empty;
    }
    // With 20 levels, id 25 gives level 19 and id -1 gives level 0.
    return ladder.levels[static_cast<size_t>(std::clamp(id, 0, static_cast<int>(ladder.levels.size()) - 1))];
}
