/*
 * Locates the font files once at construction, opens them on demand for each face, pixel size and
 * outline, and measures or renders text through SDL_ttf. Provides, RenderText and MeasureText all
 * obtain their font from Get, which stamps the instance with the current frame. Eviction in Get
 * and the periodic Sweep both judge age by that stamp, so the number given to SetFrame has to keep
 * step with the one given to Sweep. The UTF-8 decoder here stands apart from the font state.
 */
#include "platform/render/Fonts.h"

#include "platform/log/Log.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace platform::render
{

namespace
{
constexpr std::uint64_t kUnusedFontFrames = 600;
// Open sizes at most (each holds FreeType's face and SDL_ttf's glyph cache, up to about 1 MiB
// for large sizes); beyond it the least recently used of earlier frames is closed.
constexpr size_t kMaxInstances = 16;

bool KeptOpen(int face, int px)
{
    // The emoji strike is large to parse and is used everywhere; 32 px answers Provides.
    return face == static_cast<int>(Face::Emoji) || px == 32;
}

std::vector<std::string> FontDirs()
{
    std::vector<std::string> dirs;
    auto add = [&](const char* base, const char* tail)
    {
        // Skips variables that are unset, empty or hold a relative path, which would otherwise be
        // searched from the working directory.
        if (base && *base == '/') dirs.push_back(std::string(base) + tail);
    };
    add(std::getenv("XDG_DATA_HOME"), "/fonts");
    add(std::getenv("HOME"), "/.local/share/fonts");
    add(std::getenv("HOME"), "/.fonts");
    dirs.push_back("/usr/local/share/fonts");
    dirs.push_back("/usr/share/fonts");
    return dirs;
}

// The Debian location first, then a walk of the usual font directories for the file name.
std::string FindFont(const std::string& debianPath, const std::vector<std::string>& names)
{
    std::error_code ec;
    if (std::filesystem::is_regular_file(debianPath, ec)) return debianPath;
    for (const std::string& dir : FontDirs())
    {
        if (!std::filesystem::is_directory(dir, ec)) continue;
        auto it = std::filesystem::recursive_directory_iterator(
            dir, std::filesystem::directory_options::skip_permission_denied, ec);
        // The first matching file met wins, so the order of names sets no preference. An error
        // ends the walk of this directory only, and the search goes on with the next one.
        for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            for (const std::string& name : names)
                if (it->path().filename() == name) return it->path().string();
    }
    return {};
}

SDL_Color ToSdl(Color c)
{
    // Adding 0.5 before the cast rounds to nearest instead of down: 0.5 becomes 128, and clamping
    // first keeps the result within a byte.
    auto b = [](float v) { return static_cast<Uint8>(math::Clamp01(v) * 255.0f + 0.5f); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}
} // namespace

// Requires i < s.size() and moves i forward by at least one byte, even on malformed input, so a
// loop that runs until the end of the string terminates.
std::uint32_t NextCodepoint(const std::string& s, size_t& i)
{
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    // The lead byte's high bits give the number of continuation bytes; -1 marks a byte that cannot
    // start a character, such as a stray continuation byte.
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (extra == 0)
    {
        ++i;
        return c;
    }
    // A sequence cut off by the end of the string gives up only its lead byte; the bytes after it
    // are decoded on their own by later calls.
    if (extra < 0 || i + extra >= s.size())
    {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 continuation bytes. For
    // E2 82 AC it leaves 2, and the loop then makes 0x82 and finally 0x20AC.
    std::uint32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k)
    {
        unsigned char n = byte(i + k);
        if ((n & 0xC0) != 0x80)
        {
            // Stops on the offending byte instead of passing it, since it may begin a valid
            // character: C3 41 yields U+FFFD and then 'A'.
            i += k;
            return 0xFFFD;
        }
        cp = (cp << 6) | (n & 0x3F);
    }
    i += extra + 1;
    return cp;
}

Fonts::Fonts()
{
    m_ttfReady = TTF_Init() == 0;
    if (!m_ttfReady)
    {
        LogError(Str("Render: SDL_ttf failed to start: ", TTF_GetError()));
        // All file paths are still empty here, so HasFace is false for every face and Get returns
        // null.
        return;
    }
    auto set = [&](Face f, std::string path) { m_files[static_cast<int>(f)] = std::move(path); };
    set(Face::Regular,
        FindFont("/usr/share/fonts/truetype/quicksand/Quicksand-Regular.ttf",
                 {"Quicksand-Regular.ttf", "Quicksand[wght].ttf", "Quicksand-VariableFont_wght.ttf"}));
    set(Face::Bold,
        FindFont("/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf", {"Quicksand-Bold.ttf"}));
    set(Face::Emoji, FindFont("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", {"NotoColorEmoji.ttf"}));
    set(Face::Fallback, FindFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", {"DejaVuSans.ttf"}));
    set(Face::FallbackBold,
        FindFont("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", {"DejaVuSans-Bold.ttf"}));
    // The substitutions run in dependency order: Regular must be settled before Bold borrows its
    // file.
    if (m_files[static_cast<int>(Face::Regular)].empty())
    {
        LogWarning("Render: Quicksand not found (package fonts-quicksand); texts use DejaVu Sans");
        set(Face::Regular, File(Face::Fallback));
    }
    if (m_files[static_cast<int>(Face::Bold)].empty())
    {
        // A variable or regular-only install: bold is drawn by FreeType's emboldening.
        set(Face::Bold, File(Face::Regular));
        m_syntheticBold = true;
    }
    if (m_files[static_cast<int>(Face::FallbackBold)].empty()) set(Face::FallbackBold, File(Face::Fallback));
    if (!HasFace(Face::Emoji))
        LogWarning(
            "Render: Noto Color Emoji not found (package fonts-noto-color-emoji); emoji are not drawn");
}

Fonts::~Fonts()
{
    // Members are destroyed only after this body ends, so the fonts have to be closed by hand
    // before TTF_Quit shuts the library down.
    m_instances.clear();
    if (m_ttfReady) TTF_Quit();
}

TTF_Font* Fonts::Get(Face face, int px, int outlinePx)
{
    if (!m_ttfReady || !HasFace(face)) return nullptr;
    // Folding every request onto one size without outline gives the emoji face a single key, and
    // so a single open instance.
    if (face == Face::Emoji) px = kEmojiStrikeSize, outlinePx = 0;
    px = std::max(px, 1);
    InstanceKey key{static_cast<int>(face), px, outlinePx};
    auto it = m_instances.find(key);
    if (it != m_instances.end())
    {
        it->second.lastUse = m_frame;
        return it->second.font.get();
    }
    // Opened before anything is evicted, so a failed open costs no cached instance.
    FontPtr font(TTF_OpenFont(File(face).c_str(), px));
    if (!font)
    {
        if (!m_warned[static_cast<int>(face)])
            LogWarning(Str("Render: cannot open font ", File(face), ": ", TTF_GetError()));
        m_warned[static_cast<int>(face)] = true;
        return nullptr;
    }
    if (m_instances.size() >= kMaxInstances)
    {
        // Fonts handed out in this frame may still be in use by the caller's layout.
        auto oldest = m_instances.end();
        // If every instance is kept open or was used in this frame, nothing is closed and the map
        // grows past kMaxInstances.
        for (auto i = m_instances.begin(); i != m_instances.end(); ++i)
            if (!KeptOpen(std::get<0>(i->first), std::get<1>(i->first)) && i->second.lastUse != m_frame &&
                (oldest == m_instances.end() || i->second.lastUse < oldest->second.lastUse))
                oldest = i;
        if (oldest != m_instances.end()) m_instances.erase(oldest);
    }
    if (face == Face::Bold && m_syntheticBold) TTF_SetFontStyle(font.get(), TTF_STYLE_BOLD);
    if (outlinePx > 0) TTF_SetFontOutline(font.get(), outlinePx);
    TTF_SetFontHinting(font.get(), TTF_HINTING_LIGHT);
    // The map keeps ownership; callers borrow the pointer and should ask again in a later frame,
    // when the instance may have been closed.
    TTF_Font* raw = font.get();
    m_instances[key] = Instance{std::move(font), m_frame};
    return raw;
}

bool Fonts::Provides(Face face, std::uint32_t codepoint)
{
    // The face fills the upper 32 bits and the code point the lower, so equal code points in
    // different faces do not collide.
    std::uint64_t key = (static_cast<std::uint64_t>(face) << 32) | codepoint;
    auto it = m_provides.find(key);
    if (it != m_provides.end()) return it->second;
    TTF_Font* font = Get(face, 32);
    bool yes = font && TTF_GlyphIsProvided32(font, codepoint) != 0;
    // A face that could not be opened is also remembered as lacking the character.
    m_provides[key] = yes;
    return yes;
}

Bitmap Fonts::RenderText(Face face, int px, int outlinePx, const std::string& utf8, Color color)
{
    TTF_Font* font = Get(face, px, outlinePx);
    if (!font || utf8.empty()) return {};
    SurfacePtr surface(TTF_RenderUTF8_Blended(font, utf8.c_str(), ToSdl(color)));
    if (!surface) return {};
    // The copy below reads each pixel as one 32-bit ARGB value, so other layouts are converted
    // first.
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888)
        surface.reset(SDL_ConvertSurfaceFormat(surface.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    if (!surface) return {};
    Bitmap out(surface->w, surface->h);
    SDL_LockSurface(surface.get());
    for (int y = 0; y < surface->h; ++y)
    {
        // Rows are found by pitch, in bytes, because a surface may pad its rows; the bitmap's own
        // rows are packed without gaps.
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(surface->pixels) +
                                                                 static_cast<size_t>(y) * surface->pitch);
        std::copy_n(row, surface->w, &out.pixels[static_cast<size_t>(y) * surface->w]);
    }
    SDL_UnlockSurface(surface.get());
    return out;
}

int Fonts::MeasureText(Face face, int px, const std::string& utf8, int outlinePx)
{
    TTF_Font* font = Get(face, px, outlinePx);
    int w = 0, h = 0;
    if (!font || utf8.empty() || TTF_SizeUTF8(font, utf8.c_str(), &w, &h) != 0) return 0;
    return w;
}

void Fonts::Sweep(std::uint64_t frame)
{
    for (auto it = m_instances.begin(); it != m_instances.end();)
    {
        // The limit is added to lastUse because the counters are unsigned: frame - 600 would wrap
        // in the first 600 frames. A font last used in frame 100 becomes due at frame 701.
        if (!KeptOpen(std::get<0>(it->first), std::get<1>(it->first)) &&
            frame > it->second.lastUse + kUnusedFontFrames)
            it = m_instances.erase(it);
        else
            ++it;
    }
}

} // namespace platform::render
