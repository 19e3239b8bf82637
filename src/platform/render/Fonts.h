// The font files the renderer draws with and their open instances per pixel size (internal).
#pragma once

#include "platform/render/Bitmap.h"
#include "platform/render/SdlOwners.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

namespace platform::render
{

enum class Face
{
    Regular,  // Quicksand
    Bold,     // Quicksand Bold (or Regular with synthetic bold)
    Emoji,    // Noto Color Emoji, a bitmap font with one strike
    Fallback, // DejaVu Sans, for symbols the others lack
    FallbackBold,
    Count,
};

// Noto Color Emoji has a single 109 ppem strike whose glyphs are 136 x 128 pixels (128 of ink
// width plus 4-pixel bearings); it is opened at that size and scaled by the renderer.
constexpr int kEmojiStrikeSize = 109;
constexpr int kEmojiGlyphPixels = 128;
constexpr int kEmojiAdvancePixels = 136;

// Owns TTF_Init and every open font. Instances are keyed by face, pixel size and outline width
// and closed when unused for a while.
class Fonts
{
public:
    Fonts();
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    bool Ready() const { return m_ttfReady; }
    bool HasFace(Face face) const { return !m_files[static_cast<int>(face)].empty(); }
    const std::string& File(Face face) const { return m_files[static_cast<int>(face)]; }

    // Null when the face's file is missing or cannot be opened (logged once). The emoji face
    // ignores px: it always has its one strike.
    TTF_Font* Get(Face face, int px, int outlinePx = 0);
    bool Provides(Face face, std::uint32_t codepoint);

    // Renders UTF-8 text with TTF blending into a bitmap (empty on failure).
    Bitmap RenderText(Face face, int px, int outlinePx, const std::string& utf8, Color color);
    // Width of the text in pixels as laid out by the face (with its outline ring when outlinePx > 0).
    int MeasureText(Face face, int px, const std::string& utf8, int outlinePx = 0);

    // Closes instances unused for a few seconds of frames.
    void Sweep(std::uint64_t frame);
    void SetFrame(std::uint64_t frame) { m_frame = frame; }

private:
    struct Instance
    {
        FontPtr font;
        std::uint64_t lastUse = 0;
    };
    using InstanceKey = std::tuple<int, int, int>;

    std::array<std::string, static_cast<size_t>(Face::Count)> m_files;
    bool m_syntheticBold = false;
    bool m_ttfReady = false;
    std::map<InstanceKey, Instance> m_instances;
    std::unordered_map<std::uint64_t, bool> m_provides;
    std::array<bool, static_cast<size_t>(Face::Count)> m_warned{};
    std::uint64_t m_frame = 0;
};

// Splits UTF-8 into code points; invalid bytes decode as U+FFFD.
std::uint32_t NextCodepoint(const std::string& s, size_t& i);

} // namespace platform::render
