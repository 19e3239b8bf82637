/*
 * Turns four JSON tables into one checked DesignData and keeps it for the whole process.
 * DesignData::Get starts the work on first use: Load walks kTables in order, LoadTable picks the
 * loader by file name, and each loader copies its fields through a DataReader that carries the
 * range checks and the error text. The loaders test the reader before relying on values just read,
 * and report its state at the end. When a table fails, Get logs the error and caches the built-in
 * Fallback set instead, so callers receive usable data either way.
 */
#include "core/DesignData.h"

#include "platform/app/Paths.h"
#include "platform/data/Json.h"
#include "platform/log/Log.h"

#include <cstdlib>

using platform::DataReader;
using platform::Json;

namespace
{
// Empty until the first Get or until SetForTests fills it. Whatever lands here, loaded or
// fallback, is what later Get calls return.
std::optional<DesignData> g_data;

// Fills the palette and every skin set by position, so array order in the file is part of the
// format. Both lengths are fixed by passing the same count as minimum and maximum, which is what
// makes indexing up to kLevelCount and kSkinSetCount valid. On failure out can be partly filled;
// Load discards it in that case. The error pointer must be a real string, since it is written
// directly.
bool LoadSkins(const std::string& path, DesignData& out, std::string* error)
{
    auto json = platform::LoadJsonFile(path, error);
    if (!json) return false;
    DataReader r(path);
    out.showLevelNumber = r.BoolOr(*json, "", "showLevelNumber", false);
    if (const Json* palette = r.Array(*json, "", "colourBlindPalette", kLevelCount, kLevelCount))
        for (int l = 0; l < kLevelCount && r.Ok(); ++l)
        {
            const Json& c = (*palette)[l];
            if (!c.is_string() || !ParseHexColor(c.get<std::string>(), &out.colourBlindPalette[l]))
                r.Fail("", "colourBlindPalette",
                       "item " + std::to_string(l) + " (level " + LevelName(static_cast<TYPEEINMOJI>(l)) +
                           ") expected #RRGGBB, is " + c.dump());
        }
    const Json* sets = r.Array(*json, "", "sets", kSkinSetCount, kSkinSetCount);
    if (sets)
        for (int i = 0; i < kSkinSetCount && r.Ok(); ++i)
        {
            const Json& s = (*sets)[i];
            std::string entry = "sets[" + std::to_string(i) + "]";
            SkinSetData& set = out.skins[i];
            set.name = r.String(s, entry, "name");
            // skins is indexed by TYPEEMOJI value, so a set in the wrong slot would show up under
            // another set's identity. Comparing the name with the enum name at index i turns a
            // reordered file into a load error.
            if (r.Ok() && set.name != TypeEmojiName(static_cast<TYPEEMOJI>(i)))
                r.Fail(entry, "name",
                       "expected \"" + std::string(TypeEmojiName(static_cast<TYPEEMOJI>(i))) +
                           "\" at this position");
            set.displayName = r.String(s, entry, "displayName");
            set.price = r.Int(s, entry, "price", 0, 1000000);
            set.icon = r.String(s, entry, "icon");
            const Json* pieces = r.Array(s, entry, "pieces", kLevelCount, kLevelCount);
            if (!pieces) break;
            for (int l = 0; l < kLevelCount && r.Ok(); ++l)
            {
                const Json& p = (*pieces)[l];
                std::string pe = entry + ".pieces[" + std::to_string(l) + "]";
                PieceData& piece = set.pieces[l];
                // The level key is optional: its default is the very name expected at this index,
                // so leaving it out passes the check below. When present it must match the
                // position, which catches pieces listed out of order.
                std::string level = r.StringOr(p, pe, "level", LevelName(static_cast<TYPEEINMOJI>(l)));
                if (r.Ok() && level != LevelName(static_cast<TYPEEINMOJI>(l)))
                    r.Fail(pe, "level", "expected " + std::string(LevelName(static_cast<TYPEEINMOJI>(l))));
                piece.glyph = r.String(p, pe, "glyph");
                piece.nameInEmoji = r.String(p, pe, "nameInEmoji");
                std::string color = r.String(p, pe, "color");
                if (r.Ok() && !ParseHexColor(color, &piece.color))
                    r.Fail(pe, "color", "expected #RRGGBB, is \"" + color + "\"");
                piece.size = static_cast<float>(r.Number(p, pe, "size", 20, 1000));
                piece.scoreEmoji = r.Int(p, pe, "scoreEmoji", 0, 1000000);
                piece.coinEmoji = r.Int(p, pe, "coinEmoji", 0, 1000000);
                // Without its own voice text a piece speaks its display name, so nameInEmoji has
                // to be read before this.
                piece.voice = r.StringOr(p, pe, "voice", piece.nameInEmoji);
                std::string sound = r.StringOr(p, pe, "soundType", "None");
                if (r.Ok() && !ParseSoundType(sound, &piece.soundType))
                    r.Fail(pe, "soundType", "unknown sound \"" + sound + "\"");
                // Sizes may stay equal but not shrink as the level rises: 100 then 100 passes, 100
                // then 90 fails. The l > 0 test keeps the index valid for the first piece, and the
                // lower level has already been read because the loop runs upwards.
                if (r.Ok() && l > 0 && piece.size < set.pieces[l - 1].size)
                    r.Fail(pe, "size", "must not be smaller than the level below");
            }
        }
    if (!r.Ok()) *error = r.Error();
    return r.Ok();
}

// Reads the spawn rows, requiring at least six of them. Rates are checked one by one between 0 and
// 1 and their sum is not checked, so a row such as 0.5, 0.4, 0.2, adding up to 1.1, is accepted.
bool LoadSpawn(const std::string& path, DesignData& out, std::string* error)
{
    auto json = platform::LoadJsonFile(path, error);
    if (!json) return false;
    DataReader r(path);
    const Json* rows = r.Array(*json, "", "rate", 6);
    if (rows)
        for (size_t i = 0; i < rows->size() && r.Ok(); ++i)
        {
            std::string entry = "rate[" + std::to_string(i) + "]";
            RateEmoji row;
            // The position of each key here must match the index that RateEmoji::At takes, because
            // the loop below uses one counter for both.
            static const char* kFields[RateEmoji::kCount] = {"emoji1Rate", "emoji2Rate", "emoji3Rate",
                                                             "emoji4Rate", "emoji5Rate", "emoji6Rate",
                                                             "emoji7Rate"};
            bool anyPositive = false;
            for (int l = 0; l < RateEmoji::kCount; ++l)
            {
                row.At(l) = static_cast<float>(r.Number((*rows)[i], entry, kFields[l], 0.0, 1.0));
                anyPositive = anyPositive || row.At(l) > 0.0f;
            }
            // A row with no positive rate would make the draw loop for ever.
            if (r.Ok() && !anyPositive) r.Fail(entry, "", "needs at least one positive rate");
            out.spawnRows.push_back(row);
        }
    if (!r.Ok()) *error = r.Error();
    return r.Ok();
}

// Reads the physics tuning. Values read with the plain readers have no default here, while the
// OrDefault-style ones carry theirs as the last argument, and the height checks at the end apply
// to those defaults as well.
bool LoadPhysics(const std::string& path, DesignData& out, std::string* error)
{
    auto json = platform::LoadJsonFile(path, error);
    if (!json) return false;
    DataReader r(path);
    PhysicsData& p = out.physics;
    p.gravity = static_cast<float>(r.Number(*json, "", "gravity", 0.1, 200));
    p.velocityIterations = r.IntOr(*json, "", "velocityIterations", 1, 100, 8);
    p.positionIterations = r.IntOr(*json, "", "positionIterations", 1, 100, 3);
    const Json* pieces = r.Array(*json, "", "pieces", kLevelCount, kLevelCount);
    if (pieces)
        for (int l = 0; l < kLevelCount && r.Ok(); ++l)
        {
            const Json& e = (*pieces)[l];
            std::string entry = "pieces[" + std::to_string(l) + "]";
            PhysicsPieceData& d = p.pieces[l];
            d.mass = static_cast<float>(r.Number(e, entry, "mass", 0.001, 100000));
            d.friction = static_cast<float>(r.Number(e, entry, "friction", 0, 1));
            d.bounce = static_cast<float>(r.Number(e, entry, "bounce", 0, 1));
            d.linearDamping = static_cast<float>(r.Number(e, entry, "linearDamping", 0, 100));
            d.angularDamping = static_cast<float>(r.Number(e, entry, "angularDamping", 0, 100));
        }
    // The file gives a level name, but the limit is stored as its integer value. The default name
    // goes through the same parse as one from the file.
    std::string bullet = r.StringOr(*json, "", "bulletUpToLevel", "FOR");
    if (TYPEEINMOJI level{}; r.Ok())
    {
        if (ParseLevel(bullet, &level))
            p.bulletUpToLevel = ToInt(level);
        else
            r.Fail("", "bulletUpToLevel", "unknown level \"" + bullet + "\"");
    }
    if (const Json* jar = r.Object(*json, "", "jar"))
    {
        p.jarWidth = static_cast<float>(r.Number(*jar, "jar", "width", 1, 100));
        p.jarHeight = static_cast<float>(r.Number(*jar, "jar", "height", 1, 100));
        p.wallThickness = static_cast<float>(r.Number(*jar, "jar", "wallThickness", 0.01, 10));
        p.jarFriction = static_cast<float>(r.Number(*jar, "jar", "friction", 0, 1));
        p.jarBounce = static_cast<float>(r.Number(*jar, "jar", "bounce", 0, 1));
    }
    p.dropHeight = static_cast<float>(r.Number(*json, "", "dropHeight", 0, 100));
    p.dropSpeed = static_cast<float>(r.NumberOr(*json, "", "dropSpeed", 0, 100, 1.0));
    p.overflowLineHeight = static_cast<float>(r.Number(*json, "", "overflowLineHeight", 0, 100));
    p.timeCheck = static_cast<float>(r.Number(*json, "", "timeCheck", 0.1, 60));
    p.dangerLineHeight = static_cast<float>(r.NumberOr(*json, "", "dangerLineHeight", 0, 100, 9.8));
    p.shuffleLineHeight = static_cast<float>(r.NumberOr(*json, "", "shuffleLineHeight", 0, 100, 7.2));
    p.shuffleTimeCheck = static_cast<float>(r.NumberOr(*json, "", "shuffleTimeCheck", 0.1, 60, 3.0));
    p.forceScale = static_cast<float>(r.NumberOr(*json, "", "forceScale", 0, 1000, 1.0));
    // Together with the next two checks this enforces shuffle < danger < overflow < jar height,
    // with equal heights rejected. The struct defaults satisfy it: 7.2 < 9.8 < 10.8 < 12. Lowering
    // only the overflow line to 9.5 while leaving out dangerLineHeight fails, because the danger
    // default of 9.8 is then above it.
    if (r.Ok() && p.overflowLineHeight >= p.jarHeight)
        r.Fail("", "overflowLineHeight", "must be below the jar height");
    if (r.Ok() && p.dangerLineHeight >= p.overflowLineHeight)
        r.Fail("", "dangerLineHeight", "must be below the overflow line");
    if (r.Ok() && p.shuffleLineHeight >= p.dangerLineHeight)
        r.Fail("", "shuffleLineHeight", "must be below the danger line");
    if (!r.Ok()) *error = r.Error();
    return r.Ok();
}

// Reads the backgrounds in file order, at least one, each with one to four colours.
bool LoadBackgrounds(const std::string& path, DesignData& out, std::string* error)
{
    auto json = platform::LoadJsonFile(path, error);
    if (!json) return false;
    DataReader r(path);
    const Json* list = r.Array(*json, "", "backgrounds", 1);
    if (list)
        for (size_t i = 0; i < list->size() && r.Ok(); ++i)
        {
            const Json& e = (*list)[i];
            std::string entry = "backgrounds[" + std::to_string(i) + "]";
            BackgroundData bg;
            bg.name = r.String(e, entry, "name");
            bg.price = r.Int(e, entry, "price", 0, 1000000);
            if (const Json* colors = r.Array(e, entry, "colors", 1, 4))
                for (const Json& c : *colors)
                {
                    platform::Color color;
                    if (!c.is_string() || !ParseHexColor(c.get<std::string>(), &color))
                    {
                        r.Fail(entry, "colors", "expected #RRGGBB strings");
                        break;
                    }
                    bg.colors.push_back(color);
                }
            bg.angle = static_cast<float>(r.NumberOr(e, entry, "angle", -360, 360, 0));
            // A missing pattern and an explicit null both mean a plain background. The key is
            // tested before it is indexed, since a const lookup needs it to exist. Once a pattern
            // is given, only its rotation may be left out.
            if (e.is_object() && e.contains("pattern") && !e["pattern"].is_null())
            {
                const Json& p = e["pattern"];
                std::string pe = entry + ".pattern";
                BackgroundPattern pattern;
                pattern.emoji = r.String(p, pe, "emoji");
                pattern.size = static_cast<float>(r.Number(p, pe, "size", 4, 1000));
                pattern.spacing = static_cast<float>(r.Number(p, pe, "spacing", 4, 2000));
                pattern.opacity = static_cast<float>(r.Number(p, pe, "opacity", 0, 1));
                pattern.rotation = static_cast<float>(r.NumberOr(p, pe, "rotation", -360, 360, 0));
                bg.pattern = pattern;
            }
            out.backgrounds.push_back(std::move(bg));
        }
    if (!r.Ok()) *error = r.Error();
    return r.Ok();
}

// Enough to start the game and show the error: one plain set of growing discs.
DesignData Fallback()
{
    // Physics is not set below, so the member defaults from the struct apply.
    DesignData d;
    for (int l = 0; l < kLevelCount; ++l)
        d.colourBlindPalette[l] = platform::Color{0.3f + 0.05f * l, 0.6f, 1.0f - 0.06f * l, 1.0f};
    for (int s = 0; s < kSkinSetCount; ++s)
    {
        d.skins[s].name = TypeEmojiName(static_cast<TYPEEMOJI>(s));
        d.skins[s].displayName = d.skins[s].name;
        d.skins[s].icon = "⚪";
        for (int l = 0; l < kLevelCount; ++l)
        {
            PieceData& p = d.skins[s].pieces[l];
            p.glyph = "⚪";
            p.nameInEmoji = LevelName(static_cast<TYPEEINMOJI>(l));
            p.color = platform::Color{0.3f + 0.05f * l, 0.6f, 1.0f - 0.06f * l, 1.0f};
            // Keeps the rule that sizes never shrink: 90, 120, 150 and so on. The score on the
            // next line follows the triangular numbers, so levels 0 to 3 give 1, 3, 6 and 10.
            p.size = 90.0f + 30.0f * l;
            p.scoreEmoji = (l + 1) * (l + 2) / 2;
            p.coinEmoji = l + 1;
        }
    }
    RateEmoji row;
    row.emoji1Rate = 0.5f;
    row.emoji2Rate = 0.4f;
    row.emoji3Rate = 0.2f;
    // Six copies meet the minimum row count that LoadSpawn demands, and the positive rates keep a
    // draw from looping endlessly.
    d.spawnRows.assign(6, row);
    d.backgrounds.push_back(
        {"Plain", 0, {platform::Color::Hex(0xFFF4E0), platform::Color::Hex(0xFFE1C2)}, 0, {}});
    return d;
}
} // namespace

// Accepts # followed by exactly six or eight hex digits, in either case, and leaves out untouched
// when it returns false.
bool ParseHexColor(const std::string& text, platform::Color* out)
{
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    // Every digit is tested first because strtoul stops quietly at the first bad character:
    // "#12G456" would otherwise give 0x12. The cast is needed since isxdigit is undefined for
    // negative char values.
    for (size_t i = 1; i < text.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    // Skips the # and reads the rest as one number, so "#FF8000" becomes 0xFF8000. Eight digits
    // still fit, as unsigned long has at least 32 bits; the length then tells Hex which form it
    // got.
    unsigned long v = std::strtoul(text.c_str() + 1, nullptr, 16);
    *out = platform::Color::Hex(static_cast<unsigned>(v), text.size() == 9);
    return true;
}

// Chooses the loader by file alone; path only says where to read, so a table can come from another
// location. A new table needs a branch here as well as an entry in kTables.
bool DesignData::LoadTable(const std::string& file, const std::string& path, DesignData& into,
                           std::string* error)
{
    if (file == "skins.json") return LoadSkins(path, into, error);
    if (file == "spawn.json") return LoadSpawn(path, into, error);
    if (file == "physics.json") return LoadPhysics(path, into, error);
    if (file == "backgrounds.json") return LoadBackgrounds(path, into, error);
    if (error) *error = path + ": not a designer table";
    return false;
}

// Fills a local copy and stops at the first table that fails, so a half-read set never reaches the
// caller.
std::optional<DesignData> DesignData::Load(const std::string& dataDir, std::string* error)
{
    DesignData d;
    for (const char* file : kTables)
        if (!LoadTable(file, dataDir + "/" + file, d, error)) return std::nullopt;
    return d;
}

// A failed load is cached too: the fallback stays in place and the files are not tried again on
// later calls. The returned reference points into g_data, so SetForTests changes or ends what it
// refers to.
const DesignData& DesignData::Get()
{
    if (!g_data)
    {
        std::string error;
        platform::Paths paths = platform::Paths::Resolve();
        g_data = Load(paths.installDir + "/data", &error);
        if (!g_data)
        {
            platform::LogError("DATA: " + error + " (the game runs on built-in placeholder data)");
            g_data = Fallback();
        }
    }
    return *g_data;
}

// Passing a value makes Get return it without touching the disk. Passing nullopt clears the cache,
// so the next Get loads the installed tables again.
void DesignData::SetForTests(std::optional<DesignData> data)
{
    g_data = std::move(data);
}
