// What an image shows. Art is made, not imported: emoji glyphs, drawn shapes, or a PNG file.
#pragma once

#include "platform/math/Math.h"

#include <memory>
#include <string>

namespace platform
{

enum class SpriteKind
{
    None,
    Emoji,       // one or more emoji glyphs from the colour emoji font (composed side by side/overlaid)
    Circle,      // filled circle (with optional outline)
    RoundedRect, // rounded rectangle with optional border
    VerticalGradient,
    RadialGradient,
    File, // a PNG under assets/
};

// Immutable description; shared by images. Renderers cache textures by Key().
struct Sprite
{
    SpriteKind kind = SpriteKind::None;
    std::string text; // Emoji: the glyph(s), UTF-8; File: path relative to assets/
    Color fill = Color::White();
    Color fill2 = Color::White(); // gradients: second colour (bottom / edge)
    Color border = Color::Clear();
    float borderWidth = 0.0f;        // canvas units
    float cornerRadius = 0.0f;       // canvas units (RoundedRect)
    Vec2 nativeSize{100.0f, 100.0f}; // canvas units, used by SetNativeSize

    std::string Key() const;

    static std::shared_ptr<const Sprite> Emoji(const std::string& glyphs, float nativeSize = 100.0f);
    static std::shared_ptr<const Sprite> Circle(Color fill, Color border = Color::Clear(),
                                                float borderWidth = 0.0f);
    static std::shared_ptr<const Sprite> RoundedRect(Color fill, float cornerRadius,
                                                     Color border = Color::Clear(), float borderWidth = 0.0f);
    static std::shared_ptr<const Sprite> VerticalGradient(Color top, Color bottom);
    static std::shared_ptr<const Sprite> RadialGradient(Color centre, Color edge);
    static std::shared_ptr<const Sprite> File(const std::string& assetPath, Vec2 nativeSize);
};

using SpriteRef = std::shared_ptr<const Sprite>;

} // namespace platform
